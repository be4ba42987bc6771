#pragma once
// The device's configuration: settings commands with their R echo, the
// configuration dump and the table stores.
//
// A "C" command is taken field by field: a field that does not convert or
// lies outside its range keeps the value held before, and the R echo always
// tells what the device now holds. A table store is "DELETE" (answered by
// "$PKLVRDY" for the routing and Modbus tables), then entries without answers,
// then, once the entries stop for a quiet gap, one more "$PKLVRDY".

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QTimer>
#include <functional>

class TMuxConfig;
class TSentence;
struct TSimSettings;

// Factory configuration of a device with these settings.
void SimFactoryConfig(TMuxConfig &config, const TSimSettings &settings);

class TSimConfigHandler : public QObject
{
    Q_OBJECT
public:
    using Sink = std::function<void(const QByteArray &text)>;

    TSimConfigHandler(TMuxConfig &config, const TSimSettings &settings, Sink reply,
                      QObject *parent = nullptr);

    // Acts on a configuration command ("$PKLVCF,C" ... "$PKLVMOB,C");
    // false when the sentence is none.
    bool handle(const TSentence &sentence);
    // Every setting's R reply, then every table entry; "$PKLVRDY" not included.
    QList<QByteArray> dump() const;
    // The R reply of one settings address ("$PKLVSP", ...); empty when unknown.
    QByteArray settingReply(const QByteArray &address) const;
    // Whether a table store waits for its closing "$PKLVRDY".
    bool storeOpen() const { return m_gap.isActive(); }

private:
    bool handleSetting(const TSentence &sentence);
    bool handleTable(const TSentence &sentence);
    void openGap(int ms);

    TMuxConfig &m_config;
    const TSimSettings &m_settings;
    Sink m_reply;
    QTimer m_gap;
};
