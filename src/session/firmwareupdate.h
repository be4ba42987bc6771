#pragma once
// The firmware update as both programs run it: the checks before it, the
// reset into the bootloader, the programming inside the handling of
// "$PKLVLDR", and the wait for the new firmware to identify itself.
// Widget-free; what the user sees and answers goes through TUpdateView.
//
//   idle --start()--> waiting for the bootloader (DispatchState 5)
//        --"$PKLVLDR"--> programming (6) --> waiting for the new firmware (6)
//        --"$PKLVVER"--> idle, success
// Every failure ends in idle with DispatchState 0 and the link in line mode.

#include "link/bootloader.h"

#include <QObject>
#include <QString>
#include <cstdint>

class TMuxSession;

class TUpdateView
{
public:
    virtual ~TUpdateView() = default;

    // A plain message.
    virtual void message(const QString &text) = 0;
    // Yes/No with a warning icon; true for Yes.
    virtual bool question(const QString &text) = 0;
    // The open dialog with the firmware filter; empty when cancelled.
    virtual QString chooseFirmwareFile() = 0;
    // While the update holds the device nothing else may start: controls,
    // connection group and "Read Configuration" off, hourglass on; false
    // puts back what was there before.
    virtual void setBusy(bool busy) = 0;
    virtual void showProgress(const QString &caption, const QString &task) = 0;
    virtual void progress(const QString &task, int maximum, int position) = 0;
    virtual void hideProgress() = 0;
};

class TFirmwareUpdate : public QObject
{
    Q_OBJECT
public:
    enum Source { ChosenFile, EmbeddedImage };
    enum Phase { Idle, WaitingForBootloader, Programming, WaitingForFirmware };

    TFirmwareUpdate(TMuxSession &session, TUpdateView &view, QObject *parent = nullptr);

    // The update's entry point (miUpdateFirmwareClick). For ChosenFile an
    // empty file asks the view. True once the reset has gone out; a refusal
    // has been shown through the view (a cancelled dialog shows nothing).
    bool start(Source source, const QString &file = {});

    // From the session's host.
    void bootloaderAnnounced(uint8_t muxType, bool updateWaiting);
    void bootloaderTimedOut();

    // How long each bootloader command may take to answer.
    void setResponseTimeout(int ms) { m_responseTimeoutMs = ms; }
    Phase phase() const { return m_phase; }
    // The message of a programming that failed in this update; empty when it
    // went through.
    const QString &programmingFailure() const { return m_failure; }
    bool isRunning() const { return m_phase != Idle; }

Q_SIGNALS:
    // The update has ended; success once the new firmware has identified
    // itself after a programming that went through. Every message has been
    // shown by then.
    void finished(bool success);

private:
    bool refuseLink();
    void finish(bool success);
    void sessionTimedOut();
    void linkClosed();

    TMuxSession &m_session;
    TUpdateView &m_view;
    Phase m_phase = Idle;
    QString m_failure;
    int m_responseTimeoutMs = BootResponseTimeoutMs;
};
