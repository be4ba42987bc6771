#pragma once
// The configuration pages driven as a user would against a simulated
// multiplexer, and what each control should show for a device's
// configuration (written out here on its own, not taken from the pages'
// code, so that a test compares two independent readings).

#include "mainwindow/simfixture.h"
#include "nmea/pklv.h"
#include "nmea/sentence.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QTimer>
#include <QVariant>

using Sentences = QList<QByteArray>;
using ControlValues = QList<std::pair<QString, QVariant>>;

// A user's choice in a combo box: the box shows it and reports it chosen.
inline void chooseItem(QComboBox *box, int index)
{
    box->setCurrentIndex(index);
    Q_EMIT box->activated(index);
}

// Types over the field's text, then confirms with Enter.
inline void typeAndEnter(QLineEdit *edit, const QString &text)
{
    edit->selectAll();
    if (text.isEmpty())
        QTest::keyClick(edit, Qt::Key_Backspace);
    else
        QTest::keyClicks(edit, text);
    QTest::keyClick(edit, Qt::Key_Return);
}

// A sentence as the device receives it, with its checksum.
inline QByteArray wire(const QByteArray &text)
{
    return FrameSentence(text).trimmed();
}

template <typename T = QWidget>
T *control(const TFormFixture &f, const QString &name)
{
    return f.form->findChild<T *>(name);
}

inline QColor fieldColour(const QLineEdit *edit)
{
    return edit->palette().color(QPalette::Base);
}

// What every configuration control shows for this device configuration.
inline ControlValues expectedControls(const TMuxConfig &c)
{
    ControlValues v;
    auto put = [&v](const QString &name, const QVariant &value) { v.append({name, value}); };
    const bool seaTalk = c.ModeIn1 == 6 || c.ModeIn1 == 7;
    const int32_t speeds[] = {seaTalk ? 0 : c.BaudIn1, c.BaudIn2, c.BaudIn3, c.BaudIn4Out1};
    const int32_t modes[] = {c.ModeIn1, c.ModeIn2, c.ModeIn3, c.ModeIn4};
    const int32_t priorities[] = {c.PrioIn1, c.PrioIn2, c.PrioIn3, c.PrioIn4};
    const QString talkers[] = {c.TalkID1, c.TalkID2, c.TalkID3, c.TalkID4};
    const int routeBits[] = {0, 1, 2, 3};
    for (int i = 0; i < 4; ++i) {
        const QString n = QString::number(i + 1);
        put(QStringLiteral("cbBaudIn") + n, speeds[i]);
        put(QStringLiteral("cbModeIn") + n, modes[i]);
        put(QStringLiteral("cbPrioIn") + n, priorities[i]);
        put(QStringLiteral("edtTalkID") + n, talkers[i]);
        put(QStringLiteral("chbRouteIn%1Out1").arg(n), TestBit(c.RouteOut1, routeBits[i]));
        put(QStringLiteral("chbRouteIn%1Out2").arg(n), TestBit(c.RouteOut2, routeBits[i]));
    }
    put(QStringLiteral("cbBaudOut1"), c.BaudIn4Out1);
    put(QStringLiteral("cbBaudOut2"), c.BaudOut2);
    put(QStringLiteral("edtTalkIDConv"), QString(c.TalkIDConv));
    put(QStringLiteral("cbPrioN2K"), c.PrioN2K);
    put(QStringLiteral("cbModeOut1"), c.ModeOut1);
    put(QStringLiteral("cbModeOut2"), c.ModeOut2);
    put(QStringLiteral("cbPrioTimeout"), c.PrioTimeout);
    put(QStringLiteral("chbRouteConvOut1"), TestBit(c.RouteOut1, 4));
    put(QStringLiteral("chbRouteConvOut2"), TestBit(c.RouteOut2, 4));
    put(QStringLiteral("chbRouteN2KOut1"), TestBit(c.RouteOut1, 7));
    put(QStringLiteral("chbRouteN2KOut2"), TestBit(c.RouteOut2, 7));

    for (const OptionBit &b : OptionBits)
        put(QLatin1String(b.control), TestBit(c.Options, b.bit));
    for (const OptionBit &b : ConversionBits)
        put(QLatin1String(b.control), TestBit(c.Conversions, b.bit));
    for (const OptionBit &b : N2KOptionBits)
        put(QLatin1String(b.control), TestBit(c.N2KOptions, b.bit));
    put(QStringLiteral("cbTrueWind"), int(TestBit(c.Options, 15)));
    put(QStringLiteral("cbModeFilter"), int(TestBit(c.Options, 0)));
    put(QStringLiteral("cbDepth"), int(TestBit(c.N2KOptions, 10)));
    put(QStringLiteral("cbAttitude"), int(TestBit(c.N2KOptions, 12)));
    put(QStringLiteral("cbTrueHeading"), int(TestBit(c.N2KOptions, 16)));
    put(QStringLiteral("edtUniqueID"), QString(c.UniqueID));

    const char *const rows[] = {"Host", "In1", "In2", "In3", "In4", "Conv"};
    const int32_t functions[] = {c.DevFuncHost, c.DevFuncIn1, c.DevFuncIn2, c.DevFuncIn3, c.DevFuncIn4, c.DevFuncConv};
    const int32_t addresses[] = {c.SAHost, c.SAIn1, c.SAIn2, c.SAIn3, c.SAIn4, c.SAConv};
    const int32_t instances[] = {c.DIHost, c.DIIn1, c.DIIn2, c.DIIn3, c.DIIn4, c.DIConv};
    for (int i = 0; i < 6; ++i) {
        const QString row = QLatin1String(rows[i]);
        put(QStringLiteral("cbDevFunc") + row, functions[i]);
        put(QStringLiteral("edtSA") + row, addresses[i] == 255 ? QStringLiteral("n/a") : QString::number(addresses[i]));
        put(QStringLiteral("edtDI") + row, QString::number(instances[i]));
    }
    return v;
}

// The controls that differ from what the device holds, as "name: shown /
// expected"; empty when the page shows the device.
inline QStringList differences(const TFormFixture &f, const ControlValues &expected)
{
    QStringList out;
    for (const auto &[name, value] : expected) {
        QObject *o = f.form->findChild<QObject *>(name);
        QVariant shown;
        QVariant want = value;
        if (auto *box = qobject_cast<QComboBox *>(o)) {
            shown = box->currentIndex();
            if (want.toInt() < 0 || want.toInt() >= box->count())
                want = -1; // outside the list: no selection
        } else if (auto *check = qobject_cast<QCheckBox *>(o)) {
            shown = check->isChecked();
        } else if (auto *edit = qobject_cast<QLineEdit *>(o)) {
            shown = edit->text();
        } else {
            out << name + QStringLiteral(": no such control");
            continue;
        }
        if (shown != want)
            out << QStringLiteral("%1: %2 / %3").arg(name, shown.toString(), want.toString());
    }
    return out;
}

inline ControlValues deviceControls(TSimHost &sim)
{
    return sim.run([](TSimDevice &d) { return expectedControls(d.config()); });
}

// The reply kind a change waited for: the wait is watched from inside its
// own event loop.
inline ReplyKind awaitedDuring(TMuxSession &session, const std::function<void()> &action)
{
    ReplyKind seen = rkNone;
    QTimer probe;
    probe.setInterval(0);
    QObject::connect(&probe, &QTimer::timeout, [&] {
        if (!seen)
            seen = session.AwaitedKind();
    });
    probe.start();
    action();
    probe.stop();
    return seen;
}

// Connected and every control filled from the device.
inline bool connectReady(TFormFixture &f, TSimHost &sim)
{
    if (!f.form)
        f.create();
    return connectTcp(f, sim) && f.waitReady();
}

inline void clearReceived(TSimHost &sim)
{
    sim.run([](TSimDevice &d) { d.clearReceived(); });
}

// Takes what the device has received so far (keep-alives left out) and
// empties its list: a marker sent now arrives after everything sent before.
inline Sentences takeReceived(TFormFixture &f, TSimHost &sim)
{
    const QByteArray marker = wire("$TVTXT,marker");
    f.session().SendSentence(marker);
    Sentences got;
    const bool arrived = QTest::qWaitFor([&] {
        got = receivedWithoutKeepAlives(sim);
        return got.contains(marker);
    });
    if (!arrived)
        return {"the marker did not arrive"};
    clearReceived(sim);
    got.removeAll(marker);
    return got;
}

// A configuration unlike the factory's in every control, for a device of
// this kind.
inline void distinctConfiguration(TMuxConfig &c, bool n2k)
{
    c.BaudIn1 = 1, c.BaudIn2 = 2, c.BaudIn3 = 3, c.BaudIn4Out1 = 4, c.BaudOut2 = 5;
    c.PrioTimeout = 2;
    c.TalkID1 = "GP", c.TalkID2 = "HC", c.TalkID3 = QString(), c.TalkID4 = "AI", c.TalkIDConv = "YX";
    c.UniqueID = "SIMBOAT";
    c.RouteOut1 = 0x95, c.ModeOut1 = 2, c.RouteOut2 = 0x0A, c.ModeOut2 = 1;
    c.ModeIn1 = 2, c.ModeIn2 = 1, c.ModeIn3 = 4, c.ModeIn4 = 3;
    c.PrioIn1 = 4, c.PrioIn2 = 3, c.PrioIn3 = 2, c.PrioIn4 = 1;
    c.PrioN2K = n2k ? 5 : 0;
    c.Options = 0x00019831; // blocking, no pinning, TAG blocks, ignore divisor, AIS to GNSS, SOG, variation
    c.Conversions = 0x0A55;
    c.N2KOptions = n2k ? 0x80015635u : 0x1401u;
    c.DevFuncHost = 3, c.DevFuncIn1 = 4, c.DevFuncIn2 = 5, c.DevFuncIn3 = 6, c.DevFuncIn4 = 7, c.DevFuncConv = 8;
    if (n2k)
        c.SAHost = 40, c.SAIn1 = 41, c.SAIn2 = 255, c.SAIn3 = 43, c.SAIn4 = 44, c.SAConv = 45;
    c.DIHost = 1, c.DIIn1 = 2, c.DIIn2 = 3, c.DIIn3 = 4, c.DIIn4 = 5, c.DIConv = 200;
}
