/*
 * Translates between the dialog's settings texts and the 124-byte setup record, checks the IP
 * assignment's input, and runs the post-write verification loop through caller-supplied hooks.
 * ReadModuleSettings and BuildModuleRecord work in opposite directions over the same record
 * offsets. The environment readers let the broadcast address, port and step delay be overridden.
 */
#include "network/modulesettings.h"
#include "common/convert.h"
#include "network/ipv4.h"
#include "network/moduleformat.h"

using namespace NetModule;

TModuleSettings ReadModuleSettings(const QByteArray &record, const TModuleSettings &base)
{
    // Padding to 124 bytes lets a short record be read without going past its end; missing bytes
    // read as zero.
    const QByteArray r = record.leftJustified(SetupRecordSize, '\0');
    TModuleSettings s = base;
    s.ip = FormatIPv4(RecordAddress(r, IpAt));
    // More host bits than an address has show as no mask at all.
    s.mask = FormatIPv4(MaskOfLength(32 - int(uint8_t(r.at(HostBitsAt)))));
    s.gateway = FormatIPv4(RecordAddress(r, GatewayAt));
    s.port = QString::number(RecordWord(r, LocalPortAt));
    // UDP is recognised by bits 2 and 3 of the protocol byte both being set: 0xCC has them, 0xC0
    // does not.
    s.udp = (uint8_t(r.at(ProtocolAt)) & 0x0C) == 0x0C;
    if (s.udp) {
        const uint32_t remote = RecordAddress(r, RemoteIpAt);
        s.directed = remote != 0xFFFFFFFFu;
        if (s.directed) s.destination = FormatIPv4(remote);
    }
    return s;
}

std::optional<QByteArray> BuildModuleRecord(const TModuleSettings &s, const QByteArray &record)
{
    QByteArray r = record.left(SetupRecordSize).leftJustified(SetupRecordSize, '\0');
    const auto ip = ParseIPv4(s.ip);
    const auto mask = ParseIPv4(s.mask);
    const auto gateway = ParseIPv4(s.gateway);
    int32_t port = 0;
    // The port only has to parse as an integer; a value beyond 16 bits keeps just its low bits
    // below, e.g. 75646 is written as 10110.
    if (!ip || !mask || !gateway || !tryStrToInt(s.port.toLatin1(), port)) return std::nullopt;
    const auto length = ContiguousMaskLength(*mask);
    if (!length) return std::nullopt;
    SetRecordAddress(r, IpAt, *ip);
    r[HostBitsAt] = char(32 - *length);
    SetRecordAddress(r, GatewayAt, *gateway);
    SetRecordWord(r, LocalPortAt, uint16_t(port & 0xFFFF));
    SetRecordWord(r, RemotePortAt, uint16_t(port & 0xFFFF));
    if (s.udp) {
        uint32_t remote = 0xFFFFFFFFu;
        if (s.directed) {
            const auto destination = ParseIPv4(s.destination);
            if (!destination) return std::nullopt;
            remote = *destination;
        }
        SetRecordAddress(r, RemoteIpAt, remote);
        r[ProtocolAt] = char(0xCC);
        r[UdpFlagAt] = 1;
        r[UdpCharAt] = '0';
    } else {
        SetRecordAddress(r, RemoteIpAt, 0);
        r[ProtocolAt] = char(0xC0);
        r[UdpFlagAt] = 0;
        r[UdpCharAt] = 0;
    }
    if (*ip != 0) {
        const uint32_t hostMask = ~*mask;
        const uint32_t host = *ip & hostMask;
        if (host == 0 || host == hostMask) return std::nullopt;
    }
    return r;
}

QString VerificationAddress(bool ipEdited, const QString &newIp, const QString &moduleAddress)
{
    const auto ip = ParseIPv4(newIp);
    return ipEdited && ip && *ip != 0 ? newIp : moduleAddress;
}

bool RunVerification(const TVerifyHooks &hooks)
{
    // Steps 1 to 10 only pause; steps 11 to 20 each probe once and stop at the first success, so
    // at most ten probes run.
    for (int n = 1; n <= VerifySteps; ++n) {
        hooks.step(n);
        if (n < FirstProbeStep)
            hooks.wait();
        else if (hooks.probe())
            return true;
    }
    return false;
}

namespace
{

int hexDigit(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9') return u - '0';
    if (u >= 'A' && u <= 'F') return u - 'A' + 10;
    if (u >= 'a' && u <= 'f') return u - 'a' + 10;
    return -1;
}

// The byte of the two characters at `at` (counting from 0); -1 for none.
int hexByte(const QString &text, int at)
{
    const int high = hexDigit(text.at(at)), low = hexDigit(text.at(at + 1));
    return high < 0 || low < 0 ? -1 : high * 16 + low;
}

} // namespace

TAssignIPCheck CheckAssignIP(const QString &mac, const QString &ip)
{
    TAssignIPCheck check;
    // Only the dash positions of "XX-XX-XX-XX-XX-XX" are checked here; below, just the last two
    // bytes' hex digits are parsed, and the first four bytes never are.
    bool separators = mac.size() == 17;
    for (int at : {2, 5, 8, 11, 14})
        separators = separators && mac.at(at) == QLatin1Char('-');
    if (!separators) {
        check.invalid = TAssignIPCheck::MAC;
        return check;
    }
    // From here on the IP edit takes the focus, whichever text is at fault.
    check.invalid = TAssignIPCheck::IP;
    const auto address = ParseIPv4(ip);
    if (!address) return check;
    const uint32_t first = *address >> 24, last = *address & 0xFF;
    if (*address != 0 && (first < 1 || first > 254 || last < 1 || last > 254)) return check;
    const int mac5 = hexByte(mac, 12), mac6 = hexByte(mac, 15);
    if (mac5 < 0 || mac6 < 0) return check;
    check.invalid = TAssignIPCheck::None;
    check.message = IpAssignmentMessage(uint8_t(mac5), uint8_t(mac6), *address);
    return check;
}

QString ModuleBroadcastAddress()
{
    const QString set = qEnvironmentVariable("TVL_BROADCAST_ADDRESS");
    return set.isEmpty() ? QStringLiteral("255.255.255.255") : set;
}

uint16_t ModulePort()
{
    bool ok = false;
    const int port = qEnvironmentVariableIntValue("TVL_NETMODULE_PORT", &ok);
    // An unset, unparsable or out-of-range value falls back to NetModule::Port, 30718.
    return ok && port > 0 && port <= 0xFFFF ? uint16_t(port) : NetModule::Port;
}

int ModuleStepMs()
{
    bool ok = false;
    const int ms = qEnvironmentVariableIntValue("TVL_NETMODULE_STEP_MS", &ok);
    return ok && ms >= 0 ? ms : 500;
}
