#pragma once
// What a read takes from the device, checked as it arrives: a reply that does
// not read, a value outside its range, a text the reader would not take and a
// table longer than the device holds are problems, collected instead of
// printed, so that the read can refuse to save a configuration that is not
// the device's. Lives as long as the read, no longer than its session.

#include <QString>
#include <QStringList>
#include <functional>

class TCliSession;
class TSentence;

class TDumpCheck
{
public:
    explicit TDumpCheck(TCliSession &cli);
    ~TDumpCheck();
    TDumpCheck(const TDumpCheck &) = delete;
    TDumpCheck &operator=(const TDumpCheck &) = delete;

    // Everything found, in the order it came; the table sizes once the read
    // has ended.
    QStringList problems() const;

private:
    bool reading() const;
    void reply(const TSentence &sentence);
    bool message(const QString &text);

    TCliSession &m_cli;
    std::function<void(const TSentence &)> m_previousReply;
    QStringList m_problems;
    QString m_current; // the reply being handled, as shown
    bool m_currentReported = false;
    int m_routes = 0;
    int m_modbus = 0;
    int m_mobs = 0;
};
