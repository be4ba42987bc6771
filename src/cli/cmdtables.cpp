// tvlctl routes|modbus|mobs show, routes capture: the tables as the window's
// grids show them, and route capture through the session's capture state.

#include "cli/cliargs.h"
#include "cli/clicommands.h"
#include "cli/clifiles.h"
#include "cli/cliinterrupt.h"
#include "cli/cliio.h"
#include "cli/clisession.h"
#include "config/inifile.h"
#include "config/layouts.h"
#include "config/tablecells.h"
#include "n2k/devicelist.h"
#include "n2k/n2kbus_link.h"
#include "nmea/identity.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>
#include <functional>
#include <memory>

namespace
{

// The captions and each row run in parallel: cell i of a row belongs to caption i. formatted
// depends on this when it pairs cells with captions and cell widths with column i + 1.
struct TTableText {
    QStringList captions;
    QList<QList<QJsonValue>> rows; // a string, a bool (check box) or null (empty)
};

// Without a group, or for the device column, the bare caption is used; otherwise the group comes
// first, so group "A" and caption "B" give "A B".
QString caption(const TGridColumn &c)
{
    if (c.group.isEmpty() || c.caption == QLatin1String("Device")) return c.caption;
    return c.group + QLatin1Char(' ') + c.caption;
}

// A check box that does not apply becomes null. In text output that shows as an empty cell,
// because a null's toString() is empty.
QJsonValue checkValue(const std::optional<bool> &check)
{
    return check ? QJsonValue(*check) : QJsonValue(QJsonValue::Null);
}

// Empty text becomes null, so JSON output writes null instead of "".
QJsonValue textValue(const QString &text)
{
    return text.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(text);
}

// A column whose grid width is zero for these features is hidden in the window, so it is left out
// of the captions and of every row alike. Both loops test the width in the same way, which keeps
// cells and captions aligned.
TTableText routeTable(const TMuxConfig &c, uint8_t features)
{
    TTableText t;
    for (int col = rcRow + 1; col < RouteColumnCount; ++col) {
        if (RouteGridColumn(col, features).width > 0)
            t.captions << caption(RouteGridColumn(col, features));
    }
    for (const TRoute &r : c.Routes) {
        QList<QJsonValue> row;
        for (int col = rcRow + 1; col < RouteColumnCount; ++col) {
            const TGridColumn g = RouteGridColumn(col, features);
            if (g.width == 0) continue;
            // Check columns give a bool or null. The device column gives the NAME as 16 upper-case
            // hexadecimal digits, so 0x1A2B becomes "0000000000001A2B", and a zero source gives
            // null. Every other column takes the grid's own text, with an empty third argument.
            if (g.kind == TCellKind::Check)
                row << checkValue(RouteCheck(r, col, features));
            else if (col == rcDevice)
                // Without the device list the NAME itself says which device.
                row << textValue(
                    r.N2KSource
                        ? QStringLiteral("%1").arg(r.N2KSource, 16, 16, QLatin1Char('0')).toUpper()
                        : QString());
            else
                row << textValue(RouteCellText(r, col, {}));
        }
        t.rows << row;
    }
    return t;
}

// Every column after mcRow is shown, and mcR is the only check box.
TTableText modbusTable(const TMuxConfig &c)
{
    TTableText t;
    for (int col = mcRow + 1; col < ModbusColumnCount; ++col)
        t.captions << caption(ModbusGridColumn(col));
    for (const TModbus &m : c.ModbusTable) {
        QList<QJsonValue> row;
        for (int col = mcRow + 1; col < ModbusColumnCount; ++col) {
            if (col == mcR)
                row << checkValue(ModbusCheck(m, col));
            else
                row << textValue(ModbusCellText(m, col));
        }
        t.rows << row;
    }
    return t;
}

// The alarm cell is always a bool, so it is never empty and shows as x or -.
TTableText mobTable(const TMuxConfig &c)
{
    TTableText t{{QStringLiteral("MMSI"), QStringLiteral("AL")}, {}};
    for (const TMob &m : c.Mobs)
        t.rows << QList<QJsonValue>{textValue(MobCellText(m, ocMmsi)), QJsonValue(MobAlarmOn(m))};
    return t;
}

// JSON output is an array of objects keyed by caption. Text output is columns padded to the widest
// cell, with checks shown as "x" or "-".
QByteArray formatted(const TTableText &t, bool json)
{
    if (json) {
        QJsonArray rows;
        for (const QList<QJsonValue> &cells : t.rows) {
            QJsonObject row;
            for (qsizetype i = 0; i < cells.size(); ++i)
                row.insert(t.captions.at(i), cells.at(i));
            rows.append(row);
        }
        return QJsonDocument(rows).toJson(QJsonDocument::Indented);
    }
    auto cellText = [](const QJsonValue &v) {
        if (v.isBool()) return v.toBool() ? QStringLiteral("x") : QStringLiteral("-");
        return v.toString();
    };
    QList<int> widths;
    // Column 0 is the row number "#", starting two characters wide. Column i + 1 starts at the
    // width of caption i and grows to its widest cell.
    widths << 2;
    for (const QString &c : t.captions)
        widths << int(c.size());
    for (const QList<QJsonValue> &cells : t.rows) {
        for (qsizetype i = 0; i < cells.size(); ++i)
            widths[i + 1] = std::max(widths[i + 1], int(cellText(cells.at(i)).size()));
    }
    // Each cell is padded to its column width and cells are joined by two spaces. With widths
    // {2,4} and cells "1","ab" this gives "1   ab  ", which trimmed() cuts to "1   ab".
    auto line = [&](const QStringList &cells) {
        QString out;
        for (qsizetype i = 0; i < cells.size(); ++i)
            out += cells.at(i).leftJustified(widths.at(i)) +
                   (i + 1 < cells.size() ? QStringLiteral("  ") : QString());
        return out.trimmed() + QLatin1Char('\n');
    };
    // The header puts "#" over the row numbers, and rows are numbered from 1.
    QString text = line(QStringList{QStringLiteral("#")} + t.captions);
    for (qsizetype r = 0; r < t.rows.size(); ++r) {
        QStringList cells{QString::number(r + 1)};
        for (const QJsonValue &v : t.rows.at(r))
            cells << cellText(v);
        text += line(cells);
    }
    return text.toUtf8();
}

// The "Routing" section of the model, in the file's own format, put into
// the existing content in place of its routing section.
QByteArray routingSection(const TMuxConfig &c, const QByteArray &existing)
{
    // The whole model is saved with no existing content and empty information strings, and only
    // its routing entries are taken. The old routing section is removed first, so with R01 to R05
    // in the file and three routes in the model, only R01 to R03 remain. Every other section of
    // the existing content is kept.
    const IniFile full(c.SaveToBytes({}, {}, {}, {}, {}));
    IniFile out(existing);
    out.removeSection(FileSecRouting);
    for (const auto &[key, value] : full.entries(FileSecRouting))
        out.writeString(FileSecRouting, key, value);
    return out.toBytes();
}

// The NMEA 2000 device list beside a capture, as the window keeps one: the
// scan that the identification starts learns the bus's address claims before
// the configuration is read, so that a route captured from a bus address
// carries its device's NAME. The scan's requests are written without any
// wait and its timer shares the capture's event loop: the capture is never
// held up by it.
class TCaptureDevices
{
public:
    // m_list is declared before m_bus, so it is built first and is ready when m_bus receives it.
    // The handler that was set before keeps running, and each reply goes to it first and then to
    // the bus link.
    explicit TCaptureDevices(TCliSession &cli)
        : m_cli(cli), m_bus(m_list, cli.session(), cli.host()), m_previousReply(cli.host().onReply)
    {
        cli.host().onReply = [this](const TSentence &s) {
            if (m_previousReply) m_previousReply(s);
            m_bus.n2kSentence(s);
        };
        cli.host().onN2KReset = [this](bool scan) { m_bus.n2kReset(scan); };
        // An address at or beyond SlotCount gives 0.
        cli.config().n2kNameLookup = [this](uint8_t address) -> uint64_t {
            return address < TN2KDeviceList::SlotCount ? m_list.Device(address).N2KName : 0;
        };
    }
    // The handlers capture this, so they are taken off the session again here. This runs before
    // cli is destroyed, because in RunTables devices is declared after cli.
    ~TCaptureDevices()
    {
        m_cli.config().n2kNameLookup = nullptr;
        m_cli.host().onN2KReset = nullptr;
        m_cli.host().onReply = m_previousReply;
    }
    TCaptureDevices(const TCaptureDevices &) = delete;
    TCaptureDevices &operator=(const TCaptureDevices &) = delete;

private:
    TCliSession &m_cli;
    TN2KDeviceList m_list;
    TN2KBusLink m_bus;
    std::function<void(const TSentence &)> m_previousReply;
};

} // namespace

void RunTables(const TCliRequest &r, TCliIo &io)
{
    const bool capture = r.tableAction == TCliRequest::Capture;
    TCliOutput output(r.file, io);
    if (capture) output.prepare();

    TCliSession cli(io);
    std::unique_ptr<TCaptureDevices> devices;
    // Installed before open, so the scan the identification starts already reaches the device
    // list.
    if (capture) devices = std::make_unique<TCaptureDevices>(cli);
    cli.open(*r.connection);
    cli.waitConfigurationRead();
    TMuxSession &s = cli.session();
    // The show path closes first and then formats the configuration that cli kept from the read.
    if (!capture) {
        cli.close();
        const TMuxConfig &c = cli.config();
        TTableText table;
        if (r.command == TCliRequest::Routes)
            table = routeTable(
                c, RouteFeaturesOf(HasN2K(s.Capabilities()), s.HostInterface() == hiWiFi, c));
        else if (r.command == TCliRequest::Modbus)
            table = modbusTable(c);
        else
            table = mobTable(c);
        io.out().write(formatted(table, r.json));
        return;
    }

    // The capture ends when the single-shot timer fires, for example after 2500 ms when seconds is
    // 2.5. It can also end early on an interrupt, but only if watch() succeeds.
    s.setCapturing(true);
    QTimer end;
    end.setSingleShot(true);
    QObject::connect(&end, &QTimer::timeout, &cli, [&cli] { cli.stop(); });
    end.start(int(r.seconds * 1000));
    if (io.interrupt && io.interrupt->watch())
        QObject::connect(io.interrupt, &TCliInterrupt::requested, &cli, [&cli] { cli.stop(); });
    cli.runUntilStopped();
    // Capturing is switched off and the link closed before the routing section goes into the
    // output file.
    s.setCapturing(false);
    cli.close();
    output.write(routingSection(cli.config(), output.existing()));
}
