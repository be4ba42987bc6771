/*
 * Builds and reads the network module's byte messages and setup-record fields. Queries,
 * assignments and writes share one layout: three leading bytes, then a code in byte 3. FoundEntry
 * turns a discovery reply into the text line that FoundEntryIP and FoundEntryMAC later split
 * apart. The Record helpers write addresses first octet first and 16-bit words low byte first.
 */
#include "network/moduleformat.h"

using namespace NetModule;

QByteArray ModuleQuery(uint8_t code)
{
    QByteArray m(ShortSize, '\0');
    m[3] = char(code);
    return m;
}

uint8_t MessageCode(const QByteArray &message)
{
    return message.size() > 3 ? uint8_t(message.at(3)) : 0;
}

QString FoundEntry(const QString &sender, const QByteArray &datagram)
{
    // Only a 30-byte datagram with code F7 produces an entry; any other datagram gives an empty
    // string.
    if (datagram.size() != DiscoveryReplySize || MessageCode(datagram) != DiscoveryReply) return {};
    QString mac;
    for (int i = 24; i < 30; ++i) {
        if (i > 24) mac += QLatin1Char('-');
        // Each MAC byte becomes two uppercase hex digits, so 0x0a shows as "0A"; joined by dashes
        // the MAC is always 17 characters, the length FoundEntryMAC takes.
        mac += QStringLiteral("%1").arg(uint8_t(datagram.at(i)), 2, 16, QLatin1Char('0')).toUpper();
    }
    return sender + QStringLiteral("  (") + mac + QLatin1Char(')');
}

QString FoundEntryIP(const QString &entry)
{
    const qsizetype blank = entry.indexOf(QLatin1Char(' '));
    return blank < 0 ? entry : entry.left(blank);
}

QString FoundEntryMAC(const QString &entry)
{
    const qsizetype open = entry.indexOf(QLatin1Char('('));
    return open < 0 ? QString() : entry.mid(open + 1, 17);
}

QByteArray IpAssignmentMessage(uint8_t mac5, uint8_t mac6, uint32_t address)
{
    QByteArray m(IpAssignmentSize, '\0');
    m[3] = char(IpAssignment);
    m.replace(4, 8, "IP-SETUP");
    m[14] = char(mac5);
    m[15] = char(mac6);
    SetRecordAddress(m, 16, address);
    return m;
}

QByteArray SetupWriteMessage(const QByteArray &record, bool restart)
{
    // left followed by leftJustified makes the result exactly 124 bytes: longer records are cut
    // and shorter ones padded with zeros.
    QByteArray m = record.left(SetupRecordSize).leftJustified(SetupRecordSize, '\0');
    m[0] = m[1] = m[2] = 0;
    m[3] = char(restart ? SetupWriteRestart : SetupWrite);
    return m;
}

QByteArray OptionWriteMessage(const QByteArray &optionRecord)
{
    QByteArray m = optionRecord.left(OptionRecordSize).leftJustified(OptionRecordSize, '\0');
    m[1] = 1;
    m[3] = char(OptionWrite);
    // Example: flags 0x25 become (0x25 & ~0x20) | 0x80 = 0x85.
    m[OptionFlagsAt] = char((uint8_t(m.at(OptionFlagsAt)) & ~0x20) | 0x80);
    return m;
}

QByteArray FactoryBlockMessage()
{
    QByteArray m(OptionRecordSize, '\0');
    m[1] = 1;
    m[3] = char(FactoryBlock);
    m[5] = 6;
    m[6] = 1;
    return m;
}

QByteArray FactorySetupRecord()
{
    QByteArray r(SetupRecordSize, '\0');
    r[3] = char(SetupWriteRestart);
    r[11] = '-';
    r[20] = 'L';
    r[21] = 0x0B;
    r[22] = 0x02;
    SetRecordWord(r, LocalPortAt, 10110);
    SetRecordWord(r, RemotePortAt, 10110);
    SetRecordAddress(r, RemoteIpAt, 0xFFFFFFFFu);
    r[ProtocolAt] = char(0xCC);
    r[UdpFlagAt] = 1;
    r[36] = 0x0D;
    r[37] = 0x0A;
    r[38] = char(0xF7);
    r[UdpCharAt] = '0';
    return r;
}

uint32_t RecordAddress(const QByteArray &record, int at)
{
    uint32_t a = 0;
    for (int i = 0; i < 4; ++i)
        a = a << 8 | uint8_t(record.at(at + i));
    return a;
}

void SetRecordAddress(QByteArray &record, int at, uint32_t address)
{
    for (int i = 0; i < 4; ++i)
        record[at + i] = char((address >> (24 - 8 * i)) & 0xFF);
}

uint16_t RecordWord(const QByteArray &record, int at)
{
    // Low byte first: bytes 7E 27 read as 0x277E = 10110.
    return uint16_t(uint8_t(record.at(at)) | uint8_t(record.at(at + 1)) << 8);
}

void SetRecordWord(QByteArray &record, int at, uint16_t value)
{
    record[at] = char(value & 0xFF);
    record[at + 1] = char(value >> 8);
}
