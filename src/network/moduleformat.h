#pragma once
// The byte messages of the Ethernet model's network module (UDP and TCP port
// 30718). Every message starts with three zero bytes; byte 3 is its code.
// Multi-byte numbers are little-endian, addresses first octet first.
//
//   discovery query      4 bytes  00 00 00 F6                      UDP broadcast
//   discovery reply     30 bytes  00 00 00 F7 ... MAC in 24..29    UDP, from the module
//   IP assignment       20 bytes  00 00 00 FC "IP-SETUP" 00 00 m5 m6 a1 a2 a3 a4
//   setup query          4 bytes  00 00 00 F8                      TCP
//   setup record       124 bytes  code F9 read, FA or FD written   TCP
//   setup acknowledge    4 bytes  00 00 00 FB
//   option query         4 bytes  00 00 00 E3; record D3, written C3, acknowledged B3
//   factory block      130 bytes  code C7, acknowledged B7
//
// Setup record bytes the tool uses (all others are carried unchanged):
//   4..7    IP address (0.0.0.0: none)       10      host bits (32 - mask length)
//   16..19  gateway                          24..25  local port
//   26..27  remote port (= local port)       28..31  remote IP: FF FF FF FF UDP broadcast,
//   32      protocol: CC UDP, C0 TCP                 a host for directed UDP, 0 for TCP
//   33      1 UDP, 0 TCP                     39      "0" UDP, 0 TCP

#include <QByteArray>
#include <QString>
#include <cstdint>

namespace NetModule
{
inline constexpr uint16_t Port = 30718;
inline constexpr int ShortSize = 4;
inline constexpr int DiscoveryReplySize = 30;
inline constexpr int IpAssignmentSize = 20;
inline constexpr int SetupRecordSize = 124;
inline constexpr int OptionRecordSize = 130;

enum Code : uint8_t {
    DiscoveryQuery = 0xF6,
    DiscoveryReply = 0xF7,
    IpAssignment = 0xFC,
    SetupQuery = 0xF8,
    SetupRecord = 0xF9,
    SetupWrite = 0xFA,
    SetupWriteRestart = 0xFD,
    SetupAck = 0xFB,
    OptionQuery = 0xE3,
    OptionRecord = 0xD3,
    OptionWrite = 0xC3,
    OptionAck = 0xB3,
    FactoryBlock = 0xC7,
    FactoryAck = 0xB7,
};

// Record offsets.
inline constexpr int IpAt = 4;
inline constexpr int HostBitsAt = 10;
inline constexpr int GatewayAt = 16;
inline constexpr int LocalPortAt = 24;
inline constexpr int RemotePortAt = 26;
inline constexpr int RemoteIpAt = 28;
inline constexpr int ProtocolAt = 32;
inline constexpr int UdpFlagAt = 33;
inline constexpr int UdpCharAt = 39;
inline constexpr int OptionFlagsAt = 120;
} // namespace NetModule

// 00 00 00 code: the discovery, setup and option queries.
QByteArray ModuleQuery(uint8_t code);
// Byte 3 of a message; 0 when it is shorter.
uint8_t MessageCode(const QByteArray &message);

// A found list entry for a datagram as the search reads it (at most 30
// bytes): "<sender>  (XX-XX-XX-XX-XX-XX)" with the MAC of bytes 24..29; empty
// when the datagram is no discovery reply.
QString FoundEntry(const QString &sender, const QByteArray &datagram);
// The IP address of an entry (the text before the first blank) and its MAC
// (the 17 characters after the "(").
QString FoundEntryIP(const QString &entry);
QString FoundEntryMAC(const QString &entry);

// The 20-byte "IP-SETUP" message for the module whose MAC ends in mac5, mac6.
QByteArray IpAssignmentMessage(uint8_t mac5, uint8_t mac6, uint32_t address);

// A setup record ready to send: bytes 0..2 zero, byte 3 FD with restart,
// else FA. A shorter record is padded with zeros to 124 bytes.
QByteArray SetupWriteMessage(const QByteArray &record, bool restart);
// The option record as the factory reset sends it back: byte 1 = 1, code C3,
// in byte 120 bit 5 cleared and bit 7 set.
QByteArray OptionWriteMessage(const QByteArray &optionRecord);
// The 130-byte factory block.
QByteArray FactoryBlockMessage();
// The setup record the factory reset writes: no IP address, UDP broadcasts
// on port 10110.
QByteArray FactorySetupRecord();

// Little-endian and address fields of a record.
uint32_t RecordAddress(const QByteArray &record, int at);
void SetRecordAddress(QByteArray &record, int at, uint32_t address);
uint16_t RecordWord(const QByteArray &record, int at);
void SetRecordWord(QByteArray &record, int at, uint16_t value);
