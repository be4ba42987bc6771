// The File menu's configuration commands against a simulated multiplexer:
// save the model, load a file and write it whole into the device, a device
// that stops answering, and files dropped on the window.

#include "config/commands.h"
#include "config/inifile.h"
#include "mainwindow/configcontrols.h"
#include "mainwindow/configfilemenu.h"
#include "mainwindow/pagefixture.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QLabel>
#include <QMimeData>

using Shown = TRecordingDialogs::Shown;

namespace {

// The sentences a whole-configuration write of this file sends.
Sentences submitted(const QString &file)
{
    // Builds the model from the file the same way a load does, so the expected sentences follow
    // whatever the loader makes of the file rather than a hand-written list.
    TMuxConfig c;
    c.LoadFromFile(file);
    Sentences out;
    // Steps whose text is empty send nothing and are skipped; every other step is framed by wire()
    // so the list compares directly with what the simulator recorded.
    for (const TCommandStep &step : SubmitAllSteps(c)) {
        if (!step.text.isEmpty())
            out << wire(step.text);
    }
    return out;
}

// A configuration file unlike the factory's, with one entry in each table.
QString writeFile(const QTemporaryDir &dir, const QString &name)
{
    TMuxConfig c;
    // distinctConfiguration sets values unlike the factory's, so a load that wrote nothing, or
    // wrote the defaults, would fail the comparisons made against this file.
    distinctConfiguration(c, true);
    // Exactly one route, one Modbus entry and one mob: loadWritesTheWholeFile expects the device
    // to end with the counts {1, 1, 1}.
    c.AddRoute(QStringLiteral("GPRMC"), 0x01, 2, 0x03, 0, 255);
    c.AddModbus(4, 1000, 240, QStringLiteral("T1"), 'C', 'C', 1, 0, 'I', 'H');
    c.AddMob(QStringLiteral("970123456"), 'V');
    const QString path = dir.filePath(name);
    c.SaveToFile(path, QStringLiteral("test"), QString(), QString(), QString());
    return path;
}

// Files dropped on the window; true when the window took them.
bool drop(TMainForm &form, const QStringList &paths)
{
    // The mime data lives on the stack; sendEvent delivers both events synchronously, so it
    // outlives their handling.
    QMimeData mime;
    QList<QUrl> urls;
    for (const QString &p : paths)
        urls << QUrl::fromLocalFile(p);
    mime.setUrls(urls);
    QDragEnterEvent enter(QPoint(20, 20), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&form, &enter);
    // As with a real drag, the drop is only sent after the window accepts the drag-enter; a
    // refused enter reports false without sending it.
    if (!enter.isAccepted())
        return false;
    QDropEvent dropped(QPointF(20, 20), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&form, &dropped);
    return dropped.isAccepted();
}

// Shortens the simulator's two storage gaps so a whole-configuration write finishes quickly; the
// rest of the model's settings are kept.
TSimSettings quickStores(TSimModel model)
{
    TSimSettings s = simModel(model);
    s.firstEntryGapMs = 50;
    s.quietGapMs = 30;
    return s;
}

QString configFile(const TFormFixture &f)
{
    // Reads the file the File menu holds as the configuration file; the tests use it to see which
    // load or save, if any, took effect.
    return f.form->configControls().fileMenu().fileName();
}

} // namespace

class TestFileMenu : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        // Both temporary directories must exist, and settings are pointed at one of them for the
        // whole run.
        QVERIFY(m_settings.isValid() && m_dir.isValid());
        useTemporarySettings(m_settings);
    }
    void save();
    void defaultExtension_data();
    void defaultExtension();
    void loadWritesTheWholeFile();
    void silentDeviceDuringLoad();
    void droppedFiles();

private:
    QTemporaryDir m_settings;
    QTemporaryDir m_dir;
};

void TestFileMenu::save()
{
    TSimHost sim(simModel(TSimModel::UsbN2K));
    sim.run([](TSimDevice &d) { distinctConfiguration(d.config(), true); });
    TFormFixture f;
    f.create();
    // Before a link is up all three entries are off; the object name in the message tells which
    // one failed.
    for (QAction *a : {f.ui().miLoad, f.ui().miSave, f.ui().miSaveAs})
        QVERIFY2(!a->isEnabled(), qPrintable(a->objectName()));
    QVERIFY(connectReady(f, sim));
    for (QAction *a : {f.ui().miLoad, f.ui().miSave, f.ui().miSaveAs})
        QVERIFY2(a->isEnabled(), qPrintable(a->objectName()));

    const QString path = m_dir.filePath(QStringLiteral("saved.ini"));
    // The recording dialogs hand out the queued file names in order, one per file dialog.
    f.dialogs.fileNames = {path};
    f.ui().miSave->trigger();
    // The first Save has no file yet, so it asks with the save filters and the first one selected.
    QCOMPARE(f.dialogs.lastFilters, MainSaveFilters());
    QCOMPARE(f.dialogs.lastFilterIndex, 0);
    QCOMPARE(f.ui().StatusPanels[3]->text(), QStringLiteral("Config file: ") + path);
    const std::optional<IniFile> ini = IniFile::read(path);
    QVERIFY(ini);
    QCOMPARE(ini->readString("Information", "TVL-Config"), QByteArray("Trevalo-3 Configuration Tool V1.0.0"));
    QCOMPARE(ini->readString("Information", "Device"), SimDefaultDeviceName(TSimModel::UsbN2K).toLatin1());
    QCOMPARE(ini->readString("Information", "Firmware Version"), QByteArray("3.10.1"));
    QCOMPARE(ini->readString("Information", "Serial Number"), QByteArray("10234"));
    // The file holds what the device holds, addresses apart (the device
    // assigns those).
    TMuxConfig saved;
    saved.LoadFromFile(path);
    ControlValues fromFile = expectedControls(saved);
    ControlValues fromDevice = deviceControls(sim);
    auto withoutAddresses = [](ControlValues v) {
        // The lambda takes its argument by value, so the filtered copies are compared and both
        // originals stay whole; entries whose control name starts with edtSA are dropped.
        v.removeIf([](const auto &entry) { return entry.first.startsWith(QLatin1String("edtSA")); });
        return v;
    };
    QCOMPARE(withoutAddresses(fromFile), withoutAddresses(fromDevice));

    // Saving again goes to the same file without asking.
    f.dialogs.lastFilterIndex = -5;
    // Removing the file first means its existence afterwards proves that a second write happened.
    QVERIFY(QFile::remove(path));
    f.ui().miSave->trigger();
    QVERIFY(QFile::exists(path));
    QCOMPARE(f.dialogs.lastFilterIndex, -5);

    // Save As asks, keeping the filter the dialog shows; a file that cannot
    // be written is reported.
    const QString other = m_dir.filePath(QStringLiteral("other.ini"));
    // Two queued names: the first Save As takes the first, the second Save As takes the unwritable
    // path.
    f.dialogs.fileNames = {other, QStringLiteral("/nonexistent/folder/x.ini")};
    f.ui().miSaveAs->trigger();
    QCOMPARE(f.dialogs.lastFilterIndex, -1);
    // Save As presets the dialog with the current file and passes -1 instead of a filter index.
    QCOMPARE(f.dialogs.lastPreset, path);
    QVERIFY(QFile::exists(other));
    QCOMPARE(configFile(f), other);
    f.ui().miSaveAs->trigger();
    // Only the message list is checked; the file dialogs are not recorded in it, so the write
    // error is the only entry.
    QCOMPARE(f.dialogs.shown, (QList<Shown>{{"error", "Unable to write to /nonexistent/folder/x.ini"}}));
    // A failed write leaves the page controls enabled.
    QVERIFY(f.form->ControlsEnabled());
}

void TestFileMenu::defaultExtension_data()
{
    // Each row: the menu entry by object name, the name typed in the dialog, the file expected on
    // disk, and the default extension the dialog is told about.
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("written");
    QTest::addColumn<QString>("extension");
    QTest::newRow("Save As, no extension") << "miSaveAs"
                                           << "boat"
                                           << "boat.ini"
                                           << "ini";
    QTest::newRow("Save, no extension") << "miSave"
                                        << "boat"
                                        << "boat.ini"
                                        << "ini";
    QTest::newRow("Save As, own extension") << "miSaveAs"
                                            << "boat.cfg"
                                            << "boat.cfg"
                                            << "ini";
    // Log rows show that log entries add .txt instead of .ini, and keep an extension the user
    // typed.
    QTest::newRow("log, no extension") << "miStartLog"
                                       << "traffic"
                                       << "traffic.txt"
                                       << "txt";
    QTest::newRow("diagnostic log, own extension") << "miTimedLog"
                                                   << "traffic.log"
                                                   << "traffic.log"
                                                   << "txt";
}

void TestFileMenu::defaultExtension()
{
    QFETCH(QString, entry);
    QFETCH(QString, typed);
    QFETCH(QString, written);
    QFETCH(QString, extension);
    TSimHost sim(simModel(TSimModel::Usb));
    TFormFixture f;
    QVERIFY(connectReady(f, sim));
    QTemporaryDir dir;
    // A fresh directory per row, so a file left by an earlier row cannot satisfy the existence
    // checks.
    f.dialogs.fileNames = {dir.filePath(typed)};
    f.form->findChild<QAction *>(entry)->trigger();
    // The dialog is told, so it asks before replacing that file; the name
    // it returns gets it all the same.
    QCOMPARE(f.dialogs.lastExtension, extension);
    QVERIFY(QFile::exists(dir.filePath(written)));
    // A name typed without an extension must not also be created as it was typed.
    QVERIFY(!QFile::exists(dir.filePath(typed)) || typed == written);
    // Only configuration saves change the File menu's file; log rows leave it alone.
    if (extension == QLatin1String("ini"))
        QCOMPARE(configFile(f), dir.filePath(written));
    // Load's filter lists what was saved.
    if (written.endsWith(QLatin1String(".ini")))
        QVERIFY(QDir(dir.path()).entryList({QStringLiteral("*.ini")}).contains(written));
    // Stops the log the log rows started; for the other rows Stop has nothing to end, and no
    // message may appear either way.
    f.ui().miStopLog->trigger();
    QVERIFY(f.dialogs.shown.isEmpty());
}

void TestFileMenu::loadWritesTheWholeFile()
{
    const QString path = writeFile(m_dir, QStringLiteral("load.ini"));
    TSimHost sim(quickStores(TSimModel::WiFi));
    TFormFixture f;
    QVERIFY(connectReady(f, sim));
    // Clears what the connection sent, so only the load's sentences are compared.
    clearReceived(sim);
    f.dialogs.fileNames = {path};
    f.ui().miLoad->trigger();
    QCOMPARE(f.dialogs.lastFilters, MainOpenFilters());
    QCOMPARE(f.dialogs.lastFilterIndex, 0);
    QCOMPARE(f.ui().StatusPanels[3]->text(), QStringLiteral("Config file: ") + path);
    QVERIFY(f.dialogs.shown.isEmpty());
    // The device must receive exactly the whole-configuration write of the file, in order, with
    // nothing extra.
    QCOMPARE(takeReceived(f, sim), submitted(path));
    QVERIFY(f.form->ControlsEnabled());
    // The wait cursor set during the write must be gone.
    QVERIFY(QApplication::overrideCursor() == nullptr);
    QCOMPARE(differences(f, deviceControls(sim)), QStringList());
    // sim.run executes the lambda against the simulated device and returns its result to the test.
    QCOMPARE(sim.run([](TSimDevice &d) {
                 const TMuxConfig &c = d.config();
                 return QList<qsizetype>{c.Routes.size(), c.ModbusTable.size(), c.Mobs.size()};
             }),
             (QList<qsizetype>{1, 1, 1}));
}

void TestFileMenu::silentDeviceDuringLoad()
{
    const QString path = writeFile(m_dir, QStringLiteral("silent.ini"));
    TSimHost sim(quickStores(TSimModel::Usb));
    TFormFixture f;
    QVERIFY(connectReady(f, sim));
    TSimFaults faults;
    // The device keeps receiving but never answers, so the first step waits until it times out.
    faults.noAnswers = true;
    sim.setFaults(faults);
    clearReceived(sim);
    f.dialogs.fileNames = {path};
    f.ui().miLoad->trigger();
    // The first unanswered step ends the write; the window comes back.
    QCOMPARE(f.dialogs.shown, (QList<Shown>{{"error", "Multiplexer does not respond"}}));
    // first(1): only the first sentence was sent before the write stopped.
    QCOMPARE(takeReceived(f, sim), submitted(path).first(1));
    QVERIFY(f.form->ControlsEnabled());
    QVERIFY(QApplication::overrideCursor() == nullptr);
}

void TestFileMenu::droppedFiles()
{
    const QString ini = writeFile(m_dir, QStringLiteral("dropped.ini"));
    // Same content but an upper-case extension: this one must not be loaded, and neither must the
    // .doc copy.
    const QString upper = writeFile(m_dir, QStringLiteral("IGNORED.INI"));
    const QString text = m_dir.filePath(QStringLiteral("lines.txt"));
    {
        QFile file(text);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The first line has no checksum, the second already carries one.
        file.write("$PKLVCF,C,3,4\r\n$GPTXT,01,01,01,hello*2C\r\n");
    }
    const QString other = m_dir.filePath(QStringLiteral("notes.doc"));
    QVERIFY(QFile::copy(text, other));

    TSimHost sim(quickStores(TSimModel::UsbN2K));
    TFormFixture f;
    f.create();
    // Before a link is up, the drag-enter is refused.
    QVERIFY(!drop(*f.form, {text}));
    QVERIFY(connectReady(f, sim));
    clearReceived(sim);
    // The text file comes before the configuration file in the list, so its lines are sent first,
    // and configFile ends as the lower-case .ini file.
    QVERIFY(drop(*f.form, {text, upper, other, ini}));
    QTRY_COMPARE(configFile(f), ini);
    // The lines go out as they are, each completed with its checksum.
    const Sentences lines{wire("$PKLVCF,C,3,4"), "$GPTXT,01,01,01,hello*2C"};
    // Anything sent for the ignored files would break this exact comparison.
    QCOMPARE(takeReceived(f, sim), lines + submitted(ini));
    QCOMPARE(f.ui().StatusPanels[3]->text(), QStringLiteral("Config file: ") + ini);
    QVERIFY(f.dialogs.shown.isEmpty());
    QVERIFY(f.form->ControlsEnabled());

    // A closed link takes no files.
    f.clickConnect();
    QVERIFY(!drop(*f.form, {upper}));
    // The refused drop leaves the configuration file unchanged.
    QCOMPARE(configFile(f), ini);
}

QTEST_MAIN(TestFileMenu)
#include "tst_filemenu.moc"
