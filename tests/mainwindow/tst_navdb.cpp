// The navigation database window against the simulated multiplexer: the
// request, the entries shown, "$PKLVRDY" ending it, and a device that never
// answers.

#include "mainwindow/simfixture.h"
#include "nmea/navdatabase.h"
#include "nmea/sentence.h"
#include "ui/navdbform.h"

#include <QHeaderView>
#include <QTableWidget>

namespace
{

// An empty string stands in for a missing item, so a blank row compares as a list of empty
// strings.
QStringList row(const QTableWidget *grid, int r)
{
    QStringList texts;
    for (int c = 0; c < grid->columnCount(); ++c) {
        const QTableWidgetItem *item = grid->item(r, c);
        texts << (item ? item->text() : QString());
    }
    return texts;
}

// The entries as the device lists them, read apart by the test itself.
QList<QStringList> deviceEntries(TSimHost &sim)
{
    QList<QStringList> rows;
    const QList<QByteArray> lines =
        sim.run([](TSimDevice &d) { return d.auxiliary().navigationDatabase(); });
    for (const QByteArray &line : lines) {
        QStringList fields = QString::fromLatin1(line).split(QLatin1Char(','));
        // Drops the first two comma-separated fields; for a line a,b,c,d,e the expected row is
        // c,d,e.
        rows << fields.mid(2);
    }
    return rows;
}

} // namespace

class TestNavDB : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // Settings go to a temporary directory, so these runs leave the user's settings alone.
        useTemporarySettings(m_dir);
    }
    void windowLayout();
    void entriesShownUntilReady();
    void deviceNeverAnswers();

private:
    QTemporaryDir m_dir;
};

void TestNavDB::windowLayout()
{
    TNavDBForm form;
    QCOMPARE(form.windowTitle(), QStringLiteral("Navigation Database"));
    QVERIFY(form.windowFlags() & Qt::WindowMinimizeButtonHint);
    const QTableWidget *grid = form.DBGrid;
    QCOMPARE(grid->objectName(), QStringLiteral("DBGrid"));
    QStringList headers;
    QList<int> widths;
    for (int c = 0; c < grid->columnCount(); ++c) {
        headers << grid->horizontalHeaderItem(c)->text();
        widths << grid->columnWidth(c);
    }
    QCOMPARE(headers, (QStringList{"Parameter", "Value", "Source"}));
    QCOMPARE(widths, (QList<int>{100, 100, 70}));
    QCOMPARE(grid->verticalHeader()->defaultSectionSize(), 16);
    QVERIFY(grid->verticalHeader()->isHidden());
    // A new grid has one blank row.
    QCOMPARE(grid->rowCount(), 1);
    form.addEntry({QStringLiteral("SOG"), QStringLiteral("6.2 kn"), QStringLiteral("In 1")});
    form.addEntry({QStringLiteral("Depth"), QStringLiteral("12.0 m"), QStringLiteral("In 3")});
    // The first addEntry fills the blank row instead of adding one, so two entries give two rows.
    QCOMPARE(grid->rowCount(), 2);
    QCOMPARE(row(grid, 1), (QStringList{"Depth", "12.0 m", "In 3"}));
    form.resetGrid();
    QCOMPARE(grid->rowCount(), 1);
    // resetGrid goes back to a single blank row.
    QCOMPARE(row(grid, 0), (QStringList{"", "", ""}));
}

void TestNavDB::entriesShownUntilReady()
{
    TSimHost sim;
    TFormFixture f;
    f.create();
    QVERIFY(connectTcp(f, sim));
    QVERIFY(f.waitReady());
    // A short time-out: a timer left running would report a silent device.
    f.session().setTimeOutInterval(100);
    // Counts the sentences received so far, so the first one after the trigger is the request.
    const qsizetype before = sim.receivedSentences().size();
    f.ui().miShowNavDB->trigger();
    // The request is dispatched as soon as the menu item fires.
    QCOMPARE(f.session().DispatchState(), dsNavDB);
    const TNavDBForm &form = f.form->navDBForm();
    QVERIFY(form.isVisible());
    QVERIFY(!form.isModal());
    // The session returns to idle once the device has finished answering.
    QTRY_COMPARE(f.session().DispatchState(), dsIdle);
    QCOMPARE(sim.receivedSentences().mid(before).first(), QByteArray("$PKLVDB*07"));

    const QList<QStringList> entries = deviceEntries(sim);
    QVERIFY(!entries.isEmpty());
    QCOMPARE(form.DBGrid->rowCount(), entries.size());
    for (int r = 0; r < entries.size(); ++r)
        QCOMPARE(row(form.DBGrid, r), entries.at(r));
    // Waiting past the 100 ms time-out shows no message was raised, so no timer was left running.
    QTest::qWait(250);
    QVERIFY(f.dialogs.shown.isEmpty());
    QVERIFY(f.form->ControlsEnabled());

    // Entries outside the request change nothing.
    sim.sendSentence("$PKLVDB,R,Depth,99.0 m,In 3");
    QTest::qWait(100);
    QCOMPARE(form.DBGrid->rowCount(), entries.size());
}

void TestNavDB::deviceNeverAnswers()
{
    TSimHost sim;
    TFormFixture f;
    f.create();
    QVERIFY(connectTcp(f, sim));
    QVERIFY(f.waitReady());
    TSimFaults silent;
    silent.noAnswers = true;
    // The simulator stops answering after the connection is ready.
    sim.setFaults(silent);
    f.session().setTimeOutInterval(200);
    f.ui().miShowNavDB->trigger();
    QCOMPARE(f.session().DispatchState(), dsNavDB);
    QCOMPARE(f.session().TimeOutMessage(), QStringLiteral("Multiplexer does not respond"));
    // Exactly one message, and only after the 200 ms time-out has passed.
    QTRY_COMPARE(f.dialogs.texts(), QStringList{QStringLiteral("Multiplexer does not respond")});
    QCOMPARE(f.session().DispatchState(), dsIdle);
    // The grid keeps its single blank row, the connection stays open, and the controls are enabled
    // again.
    QCOMPARE(f.form->navDBForm().DBGrid->rowCount(), 1);
    QVERIFY(f.session().isOpen());
    QVERIFY(f.form->ControlsEnabled());
}

QTEST_MAIN(TestNavDB)
#include "tst_navdb.moc"
