/*
 * Keeps a slot per bus source address, filled from address claims (rkNC) and product information
 * (rkNP). It runs a scan on its timer: StartScan clears and asks for claims, then the timer walks
 * the named slots and asks each for product information, repeating the request up to Repeats
 * times. States run nsClaims, nsAsking and, after a part C, nsNext and back to nsAsking, until no
 * address is left and the state is nsIdle. Requests go out only through the write callback from
 * setLink, and the link check stops a scan. Timing is process-wide and copied into each list as it
 * is built.
 */
#include "n2k/devicelist.h"
#include "common/convert.h"
#include "n2k/manufacturers.h"
#include "nmea/pklv.h"
#include "nmea/sentence.h"

namespace
{

constexpr int VersionLength = 5;
constexpr int TextLength = 32;

// A missing field reads as empty, which each reader treats as "does not read".
QByteArray fieldOrEmpty(const TSentence &s, int i)
{
    return i < s.fieldCount() ? s.Fields->at(i) : QByteArray();
}

QString text(const TSentence &s, int i, int length)
{
    // Trimmed first, then cut to length characters.
    return QString::fromLatin1(fieldOrEmpty(s, i)).trimmed().left(length);
}

// A number field, or `none` when it does not read or does not fit.
template <typename T> T numberOr(const TSentence &s, int i, T none)
{
    int32_t v = 0;
    // Out of range for T gives none: 256 for uint8_t, or any negative value.
    if (!tryStrToInt(fieldOrEmpty(s, i), v) || v < 0 || v > int32_t(std::numeric_limits<T>::max()))
        return none;
    return T(v);
}

} // namespace

bool N2KUsesModelVersion(uint16_t manufacturer, const QString &modelId)
{
    // True only for N2KStngManufacturer and a model ID that is one capital letter, at least one
    // digit, then only spaces, at least four characters in all. "E1234" passes, "E12" is too
    // short, and "EX12" fails.
    if (manufacturer != N2KStngManufacturer || modelId.size() < 4) return false;
    const QChar first = modelId.at(0);
    if (first < QLatin1Char('A') || first > QLatin1Char('Z')) return false;
    qsizetype i = 1;
    while (i < modelId.size() && modelId.at(i) >= QLatin1Char('0') &&
           modelId.at(i) <= QLatin1Char('9'))
        ++i;
    if (i == 1) return false; // no digits after the letter
    for (; i < modelId.size(); ++i) {
        if (modelId.at(i) != QLatin1Char(' ')) return false;
    }
    return true;
}

namespace
{
TN2KDeviceList::Timing &processTiming()
{
    static TN2KDeviceList::Timing timing;
    return timing;
}
} // namespace

void TN2KDeviceList::setDefaultTiming(const Timing &timing)
{
    // The constructor copies the timing, so lists built before this call keep the old one.
    processTiming() = timing;
}

TN2KDeviceList::Timing TN2KDeviceList::defaultTiming()
{
    return processTiming();
}

TN2KDeviceList::TN2KDeviceList(QObject *parent) : QObject(parent), m_timing(processTiming())
{
    connect(&m_timer, &QTimer::timeout, this, &TN2KDeviceList::TimerTick);
}

void TN2KDeviceList::setLink(std::function<void(const QByteArray &)> write,
                             std::function<bool()> linkOpen)
{
    m_write = std::move(write);
    m_linkOpen = std::move(linkOpen);
}

void TN2KDeviceList::send(unsigned pgn, int destination)
{
    if (m_write) m_write(CmdN2KRequest(pgn, unsigned(destination)));
}

void TN2KDeviceList::StartScan()
{
    m_state = nsClaims;
    // The state is set before Clear, so the OnChange it emits already shows nsClaims.
    Clear();
    send(PgnAddressClaim, NoAddress);
    // Devices get repeatMs to answer the claim request before the first tick starts asking.
    m_timer.start(m_timing.repeatMs);
}

void TN2KDeviceList::Clear()
{
    for (TN2KDevice &d : m_devices) {
        // m_found points into these slots, so it is emptied along with them.
        d = TN2KDevice();
        d.Address = NoAddress;
    }
    m_found.clear();
    Q_EMIT OnChange();
}

const TN2KDevice *TN2KDeviceList::FindByName(uint64_t name) const
{
    for (const TN2KDevice *d : m_found) {
        if (d->N2KName == name) return d;
    }
    return nullptr;
}

QString TN2KDeviceList::ModelIdOf(uint64_t name) const
{
    const TN2KDevice *d = FindByName(name);
    return d ? d->ModelID : QString();
}

QString TN2KDeviceList::ManufacturerName(uint16_t code) const
{
    return ManufacturerNames().value(code);
}

int TN2KDeviceList::FirstAddress()
{
    m_scanIndex = 0;
    // Slot 0 is tested here, because NextAddress steps before it tests.
    return m_devices[0].N2KName != 0 ? 0 : NextAddress();
}

int TN2KDeviceList::NextAddress()
{
    // Slots without a name are skipped; past the last slot the result is NoAddress.
    while (m_scanIndex < SlotCount - 1) {
        ++m_scanIndex;
        if (m_devices[size_t(m_scanIndex)].N2KName != 0) return m_scanIndex;
    }
    return NoAddress;
}

void TN2KDeviceList::askCurrent()
{
    // Besides this request, each tick without a part C sends the request again, up to Repeats
    // times.
    m_retries = Repeats;
    send(PgnProductInfo, m_currentAddress);
}

void TN2KDeviceList::TimerTick()
{
    // No link check, a closed link or an idle state stops the timer and forgets the current
    // address.
    if (!m_linkOpen || !m_linkOpen() || m_state == nsIdle) {
        m_timer.stop();
        m_currentAddress = NoAddress;
        m_state = nsIdle; // a closed link ends the scan
    } else if (m_state == nsClaims) {
        m_currentAddress = FirstAddress();
        if (m_currentAddress == NoAddress) {
            m_state = nsIdle;
        } else {
            askCurrent();
            m_timer.setInterval(m_timing.repeatMs);
            m_state = nsAsking;
        }
    } else if (m_state == nsAsking) {
        if (m_retries > 0) {
            --m_retries;
            send(PgnProductInfo, m_currentAddress);
        } else {
            // The retries ran out without a part C, so the scan moves to the next named address.
            m_currentAddress = NextAddress();
            if (m_currentAddress == NoAddress)
                m_state = nsIdle;
            else
                askCurrent();
        }
    } else if (m_state == nsNext) {
        // Reached stepMs after a part C; the next address was already chosen there.
        askCurrent();
        m_timer.setInterval(m_timing.repeatMs);
        m_state = nsAsking;
    }
    // Each branch that ended idle stops the timer here, and each tick reports a change.
    if (m_state == nsIdle) m_timer.stop();
    Q_EMIT OnChange();
}

void TN2KDeviceList::HandleSentence(const TSentence &s)
{
    if (s.Kind == rkNC)
        handleClaim(s);
    else if (s.Kind == rkNP)
        handleProductInfo(s);
}

void TN2KDeviceList::handleClaim(const TSentence &s)
{
    // A claim counts only with "R" in field 1 and a NAME of 16 hex digits in field 2.
    if (fieldOrEmpty(s, 1) != "R" || fieldOrEmpty(s, 2).size() != 16) return;
    int32_t address = 0;
    uint64_t name = 0;
    // A negative address would index outside the slots: ignored like one above 254.
    if (!tryStrToInt(fieldOrEmpty(s, 3), address) || address < 0 || address >= SlotCount) return;
    if (!tryHexToUInt64(fieldOrEmpty(s, 2), name)) return;
    TN2KDevice &slot = m_devices[size_t(address)];
    // The same NAME in the same slot changes nothing and emits no signal.
    if (slot.N2KName == name) return;
    // Only the low 32 bits of the NAME are compared, and only an idle list turns to nsNewDevice.
    if (uint32_t(slot.N2KName) != uint32_t(name) && m_state == nsIdle) m_state = nsNewDevice;
    slot.Address = uint8_t(address);
    slot.N2KName = name;
    Q_EMIT OnChange();
}

void TN2KDeviceList::handleProductInfo(const TSentence &s)
{
    // Product information counts only while a request is out.
    if (m_state != nsAsking) return;
    const QByteArray part = fieldOrEmpty(s, 1);
    // Bounds the source number, so it can index the slots.
    const bool numbered = s.SourceKind == skNumber && s.SourceNumber < SlotCount;
    if (numbered && s.SourceNumber == m_currentAddress) {
        TN2KDevice &d = m_devices[size_t(m_currentAddress)];
        if (part == "A") {
            d.N2KVersion = QString::fromLatin1(fieldOrEmpty(s, 3)).left(VersionLength);
            d.ProductCode = numberOr<uint16_t>(s, 4, N2KProductCodeNone);
            d.CertificationLevel = numberOr<uint8_t>(s, 5, N2KByteNone);
            d.LoadEquivalency = numberOr<uint8_t>(s, 6, N2KByteNone);
        } else if (part == "B") {
            d.ModelID = text(s, 2, TextLength);
            d.SerialCode = text(s, 3, TextLength);
        } else if (part == "C") {
            // Part C ends the wait for this address; the timer is started again below with stepMs,
            // or it stays stopped.
            m_timer.stop();
            d.SoftwareVersion = text(s, 2, TextLength);
            d.ModelVersion = text(s, 3, TextLength);
            // For devices that N2KUsesModelVersion accepts, the model version is shown as the
            // model ID.
            if (N2KUsesModelVersion(N2KManufacturerCode(d.N2KName), d.ModelID))
                d.ModelID = d.ModelVersion;
            m_found.append(&d);
            Q_EMIT OnChange();
        }
    }
    // Past here only part C goes on, moving the scan to the next address.
    if (part != "C") return;
    if (numbered) {
        const TN2KDevice &d = m_devices[s.SourceNumber];
        // The converter notice comes from the NAME's manufacturer code together with the stored
        // product code.
        if (N2KManufacturerCode(d.N2KName) == N2KStngManufacturer &&
            d.ProductCode == N2KStngProductCode)
            Q_EMIT converterNotice();
    }
    m_currentAddress = NextAddress();
    if (m_currentAddress != NoAddress) {
        // The next address is asked stepMs from now, in state nsNext.
        m_timer.start(m_timing.stepMs);
        m_state = nsNext;
    } else {
        m_state = nsIdle;
    }
    Q_EMIT OnChange();
}
