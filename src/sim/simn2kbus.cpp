/*
 * Models the devices of a simulated NMEA 2000 bus and answers the host's bus requests on their
 * behalf. defaultDevices builds a device list from chosen rows of a tab-separated resource table,
 * and stngConverter makes one fixed converter device. handle takes a parsed sentence, changes
 * m_devices when a request moves a device or sets its instances, and sends each answer text
 * through the reply sink. moveDevice keeps addresses unique: it settles a contest by comparing
 * NAMEs and sends the loser to the next free address that freeAddressFrom finds.
 */
#include "sim/simn2kbus.h"
#include "common/convert.h"
#include "nmea/pklv.h"
#include "nmea/sentence.h"
#include "sim/simlog.h"
#include "sim/simnmea.h"

#include <QFile>

namespace {

constexpr unsigned PgnAddressClaim = 60928;
constexpr unsigned PgnProductInfo = 126996;
// Addresses 0..251 can be claimed; freeAddressFrom counts modulo MaxClaimable + 1 = 252.
constexpr int MaxClaimable = 251;

// "1300" -> "1.300": the database version field counts thousandths.
QByteArray versionText(const QByteArray &raw)
{
    bool ok = false;
    const int v = raw.toInt(&ok);
    // Text that is not a number passes through, cut to the 5 characters the version field allows.
    if (!ok)
        return raw.left(5);
    // 2100 gives "2" + "." + "100" = "2.100"; 50 gives "0.050", because the thousandths are padded
    // to three digits.
    return QByteArray::number(v / 1000) + '.' + QByteArray::number(v % 1000).rightJustified(3, '0');
}

// The rows of the product table that make the default bus, and their addresses.
struct Pick {
    int row;
    uint8_t address;
};
// The order here is the order of the returned list; a pick whose row lies beyond the table is left
// out.
constexpr Pick DefaultPicks[] = {{12, 3}, {1, 10}, {2, 17}, {0, 24}, {5, 35}, {9, 40}};

// Columns read: 0 manufacturer, 2 product code, 3 model ID, 4 software version, 5 model version, 6
// N2K version, 7 certification level, 8 load equivalency, 9 function; a missing column reads as
// empty text, which becomes 0.
TSimN2KDevice deviceFromRow(const QList<QByteArray> &cols, int row, uint8_t address)
{
    TSimN2KDevice d;
    d.address = address;
    const uint16_t mfr = uint16_t(cols.value(0).toUInt());
    d.productCode = uint16_t(cols.value(2).toUInt());
    d.modelId = cols.value(3);
    d.softwareVersion = cols.value(4);
    d.modelVersion = cols.value(5);
    d.n2kVersion = versionText(cols.value(6));
    d.certificationLevel = uint8_t(cols.value(7).toUInt());
    d.loadEquivalency = uint8_t(cols.value(8).toUInt());
    const uint8_t function = uint8_t(cols.value(9).toUInt());
    // Serial and identity are derived from the row, so each picked row gets its own NAME; row 12
    // gives serial 100417 + 84 * 1... that is 100417 + 95028 = 195445, and identity 0x1A000 + 12 *
    // 0x3F1 = 0x1CF4C.
    d.serialCode = QByteArray::number(100417 + row * 7919);
    // The device class depends on the function: 120 when the function is 130, otherwise 60.
    d.name = SimN2KName(0x1A000u + uint32_t(row) * 0x3F1u, mfr, 0, function, function == 130 ? 120 : 60, 0);
    return d;
}

} // namespace

uint64_t SimN2KName(uint32_t identity, uint16_t manufacturer, uint8_t deviceInstance,
                    uint8_t function, uint8_t deviceClass, uint8_t systemInstance)
{
    // Each field is masked to its width before the shift: identity in bits 0..20, manufacturer
    // 21..31, device instance 32..39, function 40..47, class 49..55, system instance 56..59, the
    // constant 4 in bits 60..62, and bit 63 set; the accessors in TSimN2KDevice read the same
    // positions back.
    return uint64_t(identity & 0x1FFFFF) | uint64_t(manufacturer & 0x7FF) << 21 |
           uint64_t(deviceInstance) << 32 | uint64_t(function) << 40 |
           uint64_t(deviceClass & 0x7F) << 49 | uint64_t(systemInstance & 0x0F) << 56 |
           uint64_t(4) << 60 | uint64_t(1) << 63;
}

QList<TSimN2KDevice> TSimN2KBus::defaultDevices()
{
    QFile file(QStringLiteral(":/sim/n2k-devices.tsv"));
    QList<QList<QByteArray>> rows;
    // If the table cannot be opened, rows stays empty and the result is an empty list.
    if (file.open(QIODevice::ReadOnly)) {
        file.readLine(); // column names
        while (!file.atEnd()) {
            const QByteArray line = file.readLine().trimmed();
            // Blank lines are skipped, so pick rows count data lines only, after the header.
            if (!line.isEmpty())
                rows.append(line.split('\t'));
        }
    } else {
        qCWarning(lcSim) << "device table missing from the resources";
    }
    QList<TSimN2KDevice> devices;
    for (const Pick &p : DefaultPicks) {
        if (p.row < rows.size())
            devices.append(deviceFromRow(rows[p.row], p.row, p.address));
    }
    return devices;
}

TSimN2KDevice TSimN2KBus::stngConverter()
{
    TSimN2KDevice d;
    d.address = 50;
    d.productCode = SimStngProductCode;
    d.modelId = "E70001";
    d.softwareVersion = "2.02";
    d.modelVersion = "SeaTalk-STNG Converter";
    d.serialCode = "0150123";
    d.n2kVersion = "1.300";
    d.certificationLevel = 1;
    d.loadEquivalency = 1;
    d.name = SimN2KName(0x0C1D5, SimStngManufacturer, 0, 130, 25, 0);
    return d;
}

int TSimN2KBus::indexOfAddress(int address) const
{
    // This is a linear search; the first device with the address wins.
    for (int i = 0; i < m_devices.size(); ++i) {
        if (m_devices[i].address == address)
            return i;
    }
    return -1;
}

QByteArray TSimN2KBus::claimText(const TSimN2KDevice &d)
{
    // The NAME is written as 16 hex digits and the address in decimal; unlike product information,
    // no TAG block is added.
    return "$PKLVNC,R," + hexField(d.name, 16) + ',' + QByteArray::number(d.address);
}

QList<QByteArray> TSimN2KBus::productInfoTexts(const TSimN2KDevice &d, const QByteArray &uniqueId)
{
    // All three parts carry the same TAG block, which names the device's address.
    const QByteArray tag = SimN2KTag(uniqueId, d.address);
    // Each text is cut to 32 characters and cleared of characters an NMEA field may not hold; the
    // version is first cut to 5.
    auto text = [](const QByteArray &t) { return SimFieldText(t.left(32)); };
    return {
        tag + "$PKLVNP,A," + QByteArray::number(d.address) + ',' + text(d.n2kVersion.left(5)) + ',' +
            QByteArray::number(d.productCode) + ',' + QByteArray::number(d.certificationLevel) + ',' +
            QByteArray::number(d.loadEquivalency),
        tag + "$PKLVNP,B," + text(d.modelId) + ',' + text(d.serialCode),
        tag + "$PKLVNP,C," + text(d.softwareVersion) + ',' + text(d.modelVersion),
    };
}

int TSimN2KBus::freeAddressFrom(int address) const
{
    // Tries up to 252 addresses, starting at address and wrapping, so a start of 252 (one past
    // 251) begins again at 0. It returns 254 only when every claimable address is taken.
    for (int n = 0; n <= MaxClaimable; ++n) {
        const int a = (address + n) % (MaxClaimable + 1);
        if (indexOfAddress(a) < 0)
            return a;
    }
    return 254; // cannot claim: the bus is full
}

// The device with the lower NAME keeps a contested address; the other one
// claims the next free address, as the address claim procedure has it.
void TSimN2KBus::moveDevice(int index, int address, const Sink &reply)
{
    const int holder = indexOfAddress(address);
    // A device that asks for its own address only repeats its claim.
    if (holder == index) {
        reply(claimText(m_devices[index]));
        return;
    }
    if (holder < 0) {
        m_devices[index].address = uint8_t(address);
        reply(claimText(m_devices[index]));
        return;
    }
    // The lower NAME wins; when the NAMEs are equal, the moving device wins.
    int winner = index, loser = holder;
    if (m_devices[holder].name < m_devices[index].name)
        std::swap(winner, loser);
    // The loser is set to 255 before the search, which frees its old address for the search; the
    // winner is placed first, so the contested address counts as taken. Example: the device at 10
    // has the lower NAME and the device at 17 asks for 10; it loses, leaves 17 and takes 11, the
    // first free address after 10.
    m_devices[loser].address = 255; // off the bus while it looks for an address
    m_devices[winner].address = uint8_t(address);
    m_devices[loser].address = uint8_t(freeAddressFrom(address + 1));
    reply(claimText(m_devices[winner]));
    reply(claimText(m_devices[loser]));
}

bool TSimN2KBus::handle(const TSentence &s, const QByteArray &uniqueId, const Sink &reply)
{
    // A sentence without fields is not a bus request.
    if (!s.hasFields())
        return false;
    const QByteArray &address = s.Fields->at(0);
    int32_t a = 0, b = 0, c = 0;
    if (address == "$PKLVNR") {
        // A malformed request is still consumed (it returns true) but gets no answer. Field 1 is
        // the PGN and field 2 the destination; destination 255 addresses every device.
        if (s.fieldCount() < 3 || !tryStrToInt(s.Fields->at(1), a) || !tryStrToInt(s.Fields->at(2), b))
            return true;
        for (const TSimN2KDevice &d : std::as_const(m_devices)) {
            if (b != 255 && d.address != b)
                continue;
            if (unsigned(a) == PgnAddressClaim) {
                reply(claimText(d));
            } else if (unsigned(a) == PgnProductInfo && d.answersProductInfo) {
                // productInfoParts is clamped to 0..3, so 1 sends only part A and 0 sends nothing.
                for (const QByteArray &t : productInfoTexts(d, uniqueId).first(qBound(0, d.productInfoParts, 3)))
                    reply(t);
            }
        }
        return true;
    }
    if (address == "$PKLVNC") {
        // Only the command form "C" is acted on; any other $PKLVNC, such as a claim report "R", is
        // consumed silently.
        if (s.fieldCount() < 4 || s.Fields->at(1) != "C")
            return address == "$PKLVNC";
        uint64_t name = 0;
        // The NAME must be exactly 16 hex digits and the new address 0..251; a NAME that no device
        // has gets no answer.
        if (s.Fields->at(2).size() != 16 || !tryHexToUInt64(s.Fields->at(2), name) ||
            !tryStrToInt(s.Fields->at(3), a) || a < 0 || a > MaxClaimable)
            return true;
        for (int i = 0; i < m_devices.size(); ++i) {
            if (m_devices[i].name == name) {
                moveDevice(i, a, reply);
                break;
            }
        }
        return true;
    }
    if (address == "$PKLVNI") {
        // Fields: device address, device instance 0..255, system instance 0..15; an unknown
        // address gets no answer.
        if (s.fieldCount() < 4 || !tryStrToInt(s.Fields->at(1), a) || !tryStrToInt(s.Fields->at(2), b) ||
            !tryStrToInt(s.Fields->at(3), c) || b < 0 || b > 255 || c < 0 || c > 15)
            return true;
        const int i = indexOfAddress(a);
        if (i < 0)
            return true;
        uint64_t &name = m_devices[i].name;
        // Byte 4 of the NAME takes the device instance and bits 56..59 the system instance, and
        // all other bits are kept; for example, 2 and 1 set byte 4 to 0x02 and bits 56..59 to 1.
        name = (name & ~(uint64_t(0xFF) << 32)) | uint64_t(b) << 32;
        name = (name & ~(uint64_t(0x0F) << 56)) | uint64_t(c) << 56;
        // The device claims again, so the host sees its changed NAME.
        reply(claimText(m_devices[i]));
        return true;
    }
    return false;
}
