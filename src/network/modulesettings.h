#pragma once
// The network module's settings as the network settings dialog and the
// command line edit them: the texts of the controls, read from and written
// into the 124-byte setup record, with the checks both apply. Also the IP
// assignment's checks and the steps that verify a module after a write.

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <functional>
#include <optional>

namespace NetModuleText
{
inline constexpr char CannotConnect[] = "Cannot connect to Trevalo";
inline constexpr char InvalidAssignment[] = "Invalid MAC or IP address entered";
inline constexpr char InvalidSettings[] = "Invalid IP address, network mask or port number entered";
inline constexpr char NotVerified[] = "Unable to verify network settings!";
inline constexpr char NotFound[] = "No Trevalo-3E found";
inline constexpr char ResetQuestion[] =
    "This restores the factory default network settings.\rDo you really want to proceed?";
} // namespace NetModuleText

struct TModuleSettings {
    QString ip = QStringLiteral("0.0.0.0");
    QString mask = QStringLiteral("0.0.0.0");
    QString gateway = QStringLiteral("0.0.0.0");
    QString port = QStringLiteral("10110");
    bool udp = false;
    bool directed = false; // UDP mode "Directed", else "Broadcast"
    QString destination = QStringLiteral("0.0.0.0");
    bool operator==(const TModuleSettings &) const = default;
};

// The settings a record holds. The UDP mode and destination are taken from
// the record only for UDP; for TCP they keep their values from `base`.
TModuleSettings ReadModuleSettings(const QByteArray &record, const TModuleSettings &base = {});

// The record with the settings written into it (other bytes carried from
// `record`); nothing when a text does not parse, the mask is not contiguous
// or the host part of a set IP address is all zeros or all ones.
std::optional<QByteArray> BuildModuleRecord(const TModuleSettings &settings,
                                            const QByteArray &record);

// Where the module is looked for after a write: the new address when it was
// edited and is not 0.0.0.0, else the address it was written at.
QString VerificationAddress(bool ipEdited, const QString &newIp, const QString &moduleAddress);

// After a write the module may restart: 20 steps, the first ten only wait,
// from step 11 on each tries a connection until one succeeds.
inline constexpr int VerifySteps = 20;
inline constexpr int FirstProbeStep = 11;
struct TVerifyHooks {
    std::function<void(int)> step; // the bar shows step n; events may run
    std::function<void()> wait;    // the pause of a waiting step
    std::function<bool()> probe;   // one connection attempt
};
bool RunVerification(const TVerifyHooks &hooks);

// The IP assignment's checks of the MAC and IP texts.
struct TAssignIPCheck {
    enum Field { None, MAC, IP };
    Field invalid = None; // the edit that takes the focus
    QByteArray message;   // the 20 bytes, when valid
    bool valid() const { return invalid == None; }
};
TAssignIPCheck CheckAssignIP(const QString &mac, const QString &ip);

// Where the module tools send and listen. Tests and demos set
// TVL_BROADCAST_ADDRESS to 127.0.0.1; TVL_NETMODULE_PORT moves the module's
// port and TVL_NETMODULE_STEP_MS shortens the waits between progress steps.
QString ModuleBroadcastAddress();
uint16_t ModulePort();
int ModuleStepMs();
