/*
 * Simulates a whole multiplexer on one connection. Incoming bytes are cut into text lines or, in
 * bootloader mode, into bootloader frames. Each valid sentence is handled here first (version,
 * dump, keep-alive, reset), then by the configuration handler, the NMEA 2000 bus and the auxiliary
 * services, in that order. Source output and answers all leave through the output signal, with
 * answers optionally delayed through a queue that keeps their order. The mode goes Firmware →
 * Restarting → Bootloader on a bare "$PKLVRESET", and back through Restarting to Firmware once the
 * bootloader accepts a CRC; sources are paused across the restart and resumed afterwards.
 */
#include "sim/simdevice.h"
#include "firmware/bootframe.h"
#include "nmea/pklv.h"
#include "nmea/sentence.h"
#include "sim/simauxiliary.h"
#include "sim/simbootloader.h"
#include "sim/simconfig.h"
#include "sim/simlog.h"
#include "sim/simn2kbus.h"
#include "sim/simnmea.h"
#include "sim/simreplay.h"
#include "sim/simtraffic.h"

#include <QDateTime>
#include <QDeadlineTimer>

namespace {
qint64 nowMs() { return QDateTime::currentMSecsSinceEpoch(); }
} // namespace

TSimDevice::TSimDevice(const TSimSettings &settings, QObject *parent)
    : QObject(parent), m_settings(settings), m_firmwareVersion(settings.firmwareVersion),
      m_bus(std::make_unique<TSimN2KBus>()), m_bootloader(std::make_unique<TSimBootloader>())
{
    // The config is set to factory values before the traffic source and handlers that use it are
    // built.
    SimFactoryConfig(m_config, m_settings);
    // The bus stays empty on models without NMEA 2000 or when emptyBus is set.
    if (SimModelHasN2K(m_settings.model) && !m_settings.emptyBus) {
        QList<TSimN2KDevice> devices = TSimN2KBus::defaultDevices();
        if (m_settings.stngConverter)
            devices.append(TSimN2KBus::stngConverter());
        m_bus->setDevices(devices);
    }
    // Runs after the device list is final, so the remembered names belong to the starting wind and
    // GPS devices.
    rememberBusSources();

    // The config handler and auxiliary services share this sink, so their answers pass through the
    // same delay queue and noAnswers check as the device's own answers.
    auto reply = [this](const QByteArray &text) { answer(text); };
    m_traffic = new TSimTraffic(m_config, m_settings.seed, this);
    m_traffic->setSink([this](const QByteArray &bytes) { emitBytes(bytes); });
    m_traffic->setRoom([this] { return room(); });
    m_traffic->setOverflowSink([this](int bits) { sendOverflow(bits); });
    // Devices are looked up by name each time the vessel options are built, so a device that moved
    // is found at its new address.
    m_traffic->setBusSources([this](TSimVessel::Options &o) {
        for (const TSimN2KDevice &d : m_bus->devices()) {
            if (d.name == m_windName)
                o.windAddress = d.address;
            if (d.name == m_gpsName)
                o.gpsAddress = d.address;
        }
    });
    m_replay = new TSimReplay(this);
    m_replay->setSink([this](const QByteArray &bytes) { emitBytes(bytes); });
    m_replay->setRoom([this] { return room(); });
    m_configHandler = new TSimConfigHandler(m_config, m_settings, reply, this);
    m_aux = new TSimAuxiliary(m_settings, *m_traffic, reply, this);

    m_answerTimer.setSingleShot(true);
    connect(&m_answerTimer, &QTimer::timeout, this, &TSimDevice::flushAnswers);
    m_restartTimer.setSingleShot(true);
    // Starting in the bootloader skips the restart delay, and no "$PKLVLDR" is sent until one is
    // asked for.
    if (m_settings.startInBootloader)
        m_mode = Bootloader;
}

TSimDevice::~TSimDevice() = default;

// The wind and GPS sentences of the bus follow their devices when they move.
void TSimDevice::rememberBusSources()
{
    // Keeps the names of the devices at WindSensorAddress and at address 10. If no device matches,
    // the previous name stays.
    for (const TSimN2KDevice &d : m_bus->devices()) {
        if (d.address == TSimN2KBus::WindSensorAddress)
            m_windName = d.name;
        if (d.address == 10)
            m_gpsName = d.name;
    }
}

void TSimDevice::setRoomProbe(std::function<qint64()> probe)
{
    m_room = std::move(probe);
}

qint64 TSimDevice::room() const
{
    // Returns -1 when no probe is set.
    return m_room ? m_room() : -1;
}

void TSimDevice::connectionOpened()
{
    m_input.reset();
    m_sinceConnect = 0;
    // Lets both sources resume sending at once, as if the output had just emptied.
    outputDrained();
}

void TSimDevice::connectionClosed()
{
    m_input.reset();
}

void TSimDevice::outputDrained()
{
    m_traffic->drained();
    m_replay->drained();
}

QByteArray TSimDevice::versionReply() const
{
    uint32_t word = SimCapabilityWord(m_settings.model);
    if (m_faults.badCapability)
        word ^= 0xC000; // signature bits no longer 101
    const QByteArray capability =
        m_settings.capabilityField.isEmpty() || m_faults.badCapability ? hexField(word, 4) : m_settings.capabilityField;
    const QString name = m_settings.deviceName.isEmpty() ? SimDefaultDeviceName(m_settings.model) : m_settings.deviceName;
    const QByteArrayList fields = {firmwareVersion().toLatin1(), name.toLatin1(), m_settings.serialNumber.toLatin1(),
                                   capability};
    QByteArray reply = "$PKLVVER";
    // versionFields caps the number of fields; for example, 2 sends only the version and the name.
    for (const QByteArray &field : fields.mid(0, m_settings.versionFields))
        reply += ',' + field;
    return reply;
}

QString TSimDevice::firmwareVersion() const
{
    // The old-version fault holds only until a firmware update has completed.
    if (m_faults.oldFirmware && !m_updated)
        return QString::fromLatin1(SimOldFirmwareVersion);
    return m_firmwareVersion;
}

TSimWiFi TSimDevice::wifi() const
{
    return m_aux->wifi();
}

bool TSimDevice::statisticsRunning() const
{
    return m_aux->statisticsRunning();
}

QList<QByteArray> TSimDevice::receivedSentences() const
{
    QList<QByteArray> out;
    for (const TSimLine &l : m_received) {
        if (l.checksumOk)
            out.append(l.text);
    }
    return out;
}

void TSimDevice::clearReceived()
{
    m_received.clear();
    m_receivedCount = 0;
    m_checksumErrors = 0;
    m_keepAlives = 0;
}

void TSimDevice::emitBytes(const QByteArray &bytes)
{
    Q_EMIT output(bytes);
}

void TSimDevice::answer(const QByteArray &text)
{
    if (m_faults.noAnswers)
        return;
    const QByteArray bytes = SimFrame(text);
    // A zero-delay answer goes out at once only when nothing is queued; otherwise it joins the
    // queue, so answers never overtake earlier ones.
    if (m_faults.ackDelayMs <= 0 && m_pending.isEmpty()) {
        emitBytes(bytes);
        return;
    }
    // The due time is now plus the delay (e.g. 300 ms later). The timer is armed for the head of
    // the queue only when it is idle.
    m_pending.append({nowMs() + qMax(0, m_faults.ackDelayMs), bytes});
    m_pendingBytes += bytes.size();
    if (!m_answerTimer.isActive())
        m_answerTimer.start(int(qMax<qint64>(0, m_pending.first().due - nowMs())));
}

void TSimDevice::flushAnswers()
{
    const qint64 now = nowMs();
    // Sends every answer already due, in order, then rearms the timer for the new head.
    while (!m_pending.isEmpty() && m_pending.first().due <= now) {
        const QByteArray bytes = m_pending.takeFirst().bytes;
        m_pendingBytes -= bytes.size();
        emitBytes(bytes);
    }
    if (!m_pending.isEmpty())
        m_answerTimer.start(int(m_pending.first().due - now));
}

void TSimDevice::sendSentence(const QByteArray &text)
{
    emitBytes(SimFrame(text));
}

void TSimDevice::sendOverflow(int bits)
{
    emitBytes(SimFrame("$PKLVOV," + hexField(uint32_t(bits), 1)));
}

void TSimDevice::addBusDevice(const TSimN2KDevice &device)
{
    m_bus->devices().append(device);
    if (SimModelHasN2K(m_settings.model))
        answer(TSimN2KBus::claimText(device));
}

void TSimDevice::startTraffic(double rate)
{
    // Outside Firmware the rate is only stored, so resumeSources starts traffic after the restart.
    if (m_mode == Firmware)
        m_traffic->start(rate);
    else
        m_trafficRate = rate;
}

void TSimDevice::stopTraffic()
{
    m_traffic->stop();
    m_trafficRate = -1;
}

bool TSimDevice::startReplay(const QString &path, double rate, bool loop)
{
    if (!m_replay->open(path))
        return false;
    m_replay->setLoop(loop);
    if (m_mode == Firmware)
        m_replay->start(rate);
    else
        m_replayRate = rate;
    return true;
}

void TSimDevice::stopReplay()
{
    m_replay->stop();
    m_replayRate = -1;
}

void TSimDevice::receive(const QByteArray &bytes)
{
    // Bytes that arrive while restarting are dropped.
    if (m_mode == Restarting)
        return; // a restarting device hears nothing
    if (m_mode == Bootloader) {
        auto respond = [this](const QByteArray &data) {
            if (!m_faults.noAnswers)
                emitBytes(EncodeBootFrame(data));
        };
        // Handled byte by byte so that a mode change caused by one frame stops handling of the
        // rest of the buffer.
        for (qsizetype i = 0; i < bytes.size() && m_mode == Bootloader; ++i) {
            const uint8_t b = uint8_t(bytes[i]);
            // A byte belongs to the bootloader while a frame is open, or when it is 0xFE outside a
            // text line; everything else feeds the line reader.
            if (m_bootloader->inFrame() || (b == 0xFE && !m_input.inLine())) {
                if (m_bootloader->feed(b, m_faults, respond))
                    startNewFirmware();
                continue;
            }
            m_lines.clear();
            m_input.feed(bytes.constData() + i, 1, m_lines);
            for (const TSimLine &line : std::as_const(m_lines))
                handleLine(line);
        }
        return;
    }
    // In slices, so that a large read never holds all its lines at once.
    constexpr qsizetype Slice = 4096;
    // For example, 10000 bytes are read as slices of 4096, 4096 and 1808. If a sentence switches
    // the mode away from Firmware, later slices are dropped.
    for (qsizetype from = 0; from < bytes.size() && m_mode == Firmware; from += Slice) {
        m_lines.clear();
        m_input.feed(bytes.constData() + from, qMin(Slice, bytes.size() - from), m_lines);
        for (const TSimLine &line : std::as_const(m_lines))
            handleLine(line);
    }
}

void TSimDevice::handleLine(const TSimLine &line)
{
    ++m_receivedCount;
    m_received.append(line);
    // The pacing of requests (the NMEA 2000 scan) is read from these times.
    m_received.last().receivedMs = QDeadlineTimer::current().deadline();
    // The log keeps only the newest receivedLogCapacity lines.
    if (m_received.size() > m_settings.receivedLogCapacity)
        m_received.removeFirst();
    // Emitted for bad checksums too, but only valid lines are acted on below.
    Q_EMIT lineReceived(line.text, line.checksumOk);
    if (!line.checksumOk) {
        ++m_checksumErrors;
        qCWarning(lcSim) << "ignored, bad or missing checksum:" << line.text;
    } else if (m_mode == Firmware) {
        handleFirmwareSentence(TSentence(line.text + "\r\n", m_config.UniqueID.toLatin1()));
    } else if (m_mode == Bootloader) {
        // The bootloader only tells who it is.
        const QByteArray text = TSimLineInput::withoutTagBlock(line.text);
        if (text.startsWith("$PKLVVER*") || text.startsWith("$PKLVRESET*"))
            answer("$PKLVLDR," + hexField(m_settings.muxType, 2));
    }
    // Counts every line since the connection opened, bad ones included. The equality test fires
    // once per connection, since connectionOpened resets the count.
    if (m_faults.dropAfterSentences > 0 && ++m_sinceConnect == m_faults.dropAfterSentences) {
        qCInfo(lcSim) << "dropping the connection after" << m_sinceConnect << "sentences";
        Q_EMIT dropConnection();
    }
}

void TSimDevice::handleFirmwareSentence(const TSentence &s)
{
    // Sentences without fields get no answer.
    if (!s.hasFields())
        return; // the host's own traffic goes to the outputs; nothing to answer
    const QByteArray &address = s.Fields->at(0);
    const QByteArray form = s.fieldCount() > 1 ? s.Fields->at(1) : QByteArray();
    if (address == "$PKLVVER") {
        answer(versionReply());
    } else if (address == "$PKLVCFQ") {
        for (const QByteArray &text : m_configHandler->dump())
            answer(text);
        // The dump's closing "$PKLVRDY" is added here, since dump itself leaves it out.
        answer("$PKLVRDY");
    } else if (address == "$PKLVCF" && form == "A") {
        ++m_keepAlives;
    } else if (address == "$PKLVRESET") {
        // A bare "$PKLVRESET" restarts into the bootloader. With field "1" it restores factory
        // settings without restarting or answering; other forms are ignored.
        if (s.fieldCount() == 1) {
            enterBootloader();
        } else if (form == "1") {
            qCInfo(lcSim) << "factory settings restored";
            SimFactoryConfig(m_config, m_settings);
        }
    } else if (m_configHandler->handle(s)) {
    } else if (SimModelHasN2K(m_settings.model) &&
               m_bus->handle(s, m_config.UniqueID.toLatin1(), [this](const QByteArray &t) { answer(t); })) {
    } else if (m_aux->handle(s)) {
    } else {
        qCDebug(lcSim) << "not understood:" << s.Text;
    }
}

void TSimDevice::setMode(Mode mode)
{
    if (m_mode == mode)
        return;
    m_mode = mode;
    Q_EMIT modeChanged(mode);
}

void TSimDevice::pauseSources()
{
    // The rates of running sources are kept for resumeSources, with -1 meaning not running.
    // Statistics are stopped here but are not restarted by resumeSources.
    m_trafficRate = m_traffic->isRunning() ? m_traffic->rate() : -1;
    m_replayRate = m_replay->isRunning() ? m_replay->rate() : -1;
    m_traffic->stop();
    m_replay->stop();
    m_aux->stopStatistics();
}

void TSimDevice::resumeSources()
{
    if (m_trafficRate >= 0)
        m_traffic->start(m_trafficRate);
    if (m_replayRate >= 0)
        m_replay->start(m_replayRate);
    m_trafficRate = m_replayRate = -1;
}

void TSimDevice::enterBootloader()
{
    if (m_faults.noBootloader) {
        qCInfo(lcSim) << "restart into the bootloader refused (fault)";
        return;
    }
    qCInfo(lcSim) << "restarting into the bootloader";
    pauseSources();
    setMode(Restarting);
    // Removes any earlier timeout lambda, so only one restart action runs when the timer fires.
    m_restartTimer.disconnect(this);
    connect(&m_restartTimer, &QTimer::timeout, this, [this] {
        // Resetting the line reader and bootloader means the bootloader starts with no partial
        // line and an erased image.
        m_input.reset();
        m_bootloader->reset();
        setMode(Bootloader);
        answer("$PKLVLDR," + hexField(m_settings.muxType, 2));
    });
    m_restartTimer.start(m_settings.restartDelayMs);
}

void TSimDevice::startNewFirmware()
{
    qCInfo(lcSim) << "programmed" << m_bootloader->programmedPages() << "pages; starting firmware"
                  << m_settings.updatedFirmwareVersion;
    setMode(Restarting);
    m_restartTimer.disconnect(this);
    connect(&m_restartTimer, &QTimer::timeout, this, [this] {
        m_input.reset();
        // Set before versionReply runs, so the old-firmware fault no longer applies to the answer.
        m_updated = true;
        m_firmwareVersion = m_settings.updatedFirmwareVersion;
        setMode(Firmware);
        if (!m_faults.silentNewFirmware)
            answer(versionReply());
        // Sources resume only after the version answer has been sent.
        resumeSources();
    });
    m_restartTimer.start(m_settings.restartDelayMs);
}
