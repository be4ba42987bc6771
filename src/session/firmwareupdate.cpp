#include "session/firmwareupdate.h"
#include "common/errors.h"
#include "firmware/image.h"
#include "link/comm.h"
#include "nmea/identity.h"
#include "nmea/pklv.h"
#include "session/session.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcUpdate, "tvl.update")

namespace {

const QString EthernetNeedsTcp = QStringLiteral("The Trevalo must be set to TCP mode\rbefore updating");
const QString WiFiNeedsUsb =
    QStringLiteral("The Trevalo firmware cannot be updated via\rWiFi. Connect via USB first before updating");
// The bootloader speaks over the serial port or TCP only; the device must not
// be sent into it over a link that cannot carry its frames.
const QString FramesNeedSerialOrTcp = QStringLiteral("Bootloader: a serial or TCP connection is needed");
const QString OlderImage = QStringLiteral("The version of this firmware file is lower than the version\rof the "
                                          "multiplexer. Do you really want to proceed?");
const QString WrongMuxType = QStringLiteral("Firmware file does not match with the multiplexer type");
const QString NoBootloader = QStringLiteral("Bootloader: Initialisation failed");
const QString NoNewFirmware = QStringLiteral("The firmware update failed");

} // namespace

TFirmwareUpdate::TFirmwareUpdate(TMuxSession &session, TUpdateView &view, QObject *parent)
    : QObject(parent), m_session(session), m_view(view)
{
    connect(&m_session, &TMuxSession::identified, this, [this] {
        // A device that starts although its CRC did not match runs an image
        // that nobody can vouch for.
        if (m_phase == WaitingForFirmware)
            finish(m_failure.isEmpty());
    });
    connect(&m_session, &TMuxSession::timedOut, this, &TFirmwareUpdate::sessionTimedOut);
    connect(&m_session, &TMuxSession::linkClosed, this, &TFirmwareUpdate::linkClosed);
}

bool TFirmwareUpdate::refuseLink()
{
    const LinkKindValue kind = m_session.link().LinkKind;
    if (m_session.HostInterface() == hiEthernet && kind != lkTcp)
        m_view.message(EthernetNeedsTcp);
    else if (m_session.HostInterface() == hiWiFi && kind != lkSerial)
        m_view.message(WiFiNeedsUsb);
    else if (kind != lkSerial && kind != lkTcp)
        m_view.message(FramesNeedSerialOrTcp);
    else
        return false;
    return true;
}

bool TFirmwareUpdate::start(Source source, const QString &file)
{
    // One update at a time; the menu may still offer another while the new
    // firmware is awaited.
    if (isRunning() || !m_session.isOpen() || refuseLink())
        return false;
    m_failure.clear();

    QString path = QLatin1String(EmbeddedFirmwareSource);
    if (source == ChosenFile) {
        path = file.isEmpty() ? m_view.chooseFirmwareFile() : file;
        if (path.isEmpty())
            return false;
    }
    try {
        LoadFirmwareImage(path);
    } catch (const EInOutError &e) {
        m_view.hideProgress();
        m_view.message(e.message());
        return false;
    }
    if (m_session.FirmwareVersion().number() > LoadedFirmware().header().versionNumber() &&
        !m_view.question(OlderImage))
        return false;

    qCInfo(lcUpdate) << "resetting into the bootloader to write" << path;
    m_session.SendSentence(CmdBootloader());
    if (!m_session.isOpen())
        return false; // the write failed and the session has said so
    m_session.startTimeOut(NoBootloader);
    m_session.enterBootloaderWait();
    m_phase = WaitingForBootloader;
    m_view.setBusy(true);
    m_view.showProgress(QStringLiteral("Updating Trevalo Firmware"), QStringLiteral("Starting bootloader..."));
    return true;
}

void TFirmwareUpdate::bootloaderAnnounced(uint8_t muxType, bool updateWaiting)
{
    if (!updateWaiting || m_phase != WaitingForBootloader)
        return;
    m_phase = Programming;
    m_failure.clear();
    QString failure;
    try {
        const TFirmwareImage &image = LoadedFirmware();
        if (!image.header().suitsMuxType(muxType))
            throw EInOutError(WrongMuxType);
        ProgramFirmware(
            m_session.link(), image,
            [this](const QString &task, int maximum, int position) { m_view.progress(task, maximum, position); },
            m_responseTimeoutMs);
    } catch (const EError &e) {
        failure = e.message();
    }
    qCInfo(lcUpdate) << "programming ended:" << (failure.isEmpty() ? QStringLiteral("done") : failure);
    m_view.hideProgress();
    m_failure = failure;
    if (!failure.isEmpty())
        m_view.message(failure);
    m_view.setBusy(false);
    if (!m_session.isOpen()) {
        // The link went away while the pages were written; nothing will
        // answer any more.
        m_session.returnToIdle();
        finish(false);
        return;
    }
    // A failed programming leaves the device in its bootloader; the time-out
    // then says that the update as a whole has failed.
    m_phase = WaitingForFirmware;
    m_session.startTimeOut(NoNewFirmware);
}

void TFirmwareUpdate::bootloaderTimedOut()
{
    if (m_phase != WaitingForBootloader)
        return;
    m_view.hideProgress();
    m_view.setBusy(false);
}

void TFirmwareUpdate::sessionTimedOut()
{
    if (m_phase == WaitingForBootloader || m_phase == WaitingForFirmware)
        finish(false);
}

void TFirmwareUpdate::linkClosed()
{
    if (m_phase != WaitingForBootloader && m_phase != WaitingForFirmware)
        return; // programming notices it at its next frame
    if (m_phase == WaitingForBootloader) {
        m_view.hideProgress();
        m_view.setBusy(false);
    }
    m_session.returnToIdle();
    finish(false);
}

void TFirmwareUpdate::finish(bool success)
{
    m_phase = Idle;
    Q_EMIT finished(success);
}
