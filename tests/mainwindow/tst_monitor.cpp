// The traffic monitor against the simulated multiplexer: pause, selection
// and copy across refreshes, scroll-back, find with the source filter,
// decoded sources, time stamps, sent lines, checksum marks, the
// "Sentences" view's counts and rates, and the repaint pace under a flood.

#include "mainwindow/simfixture.h"
#include "mainwindow/viewerlist.h"
#include "mainwindow/viewerpanel.h"
#include "mainwindow/viewersentences.h"
#include "nmea/sentence.h"
#include "session/session.h"
#include "ui/amadvled.h"

#include <QCheckBox>
#include <QClipboard>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QScrollBar>
#include <QSortFilterProxyModel>
#include <QTabWidget>

using Sentences = QList<QByteArray>;

// All tests share one simulated multiplexer and one form, connected over TCP once in initTestCase;
// init resets the viewer's options, find, filter and pause before each test.
class TestMonitor : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void pause();
    void selectionSurvivesRefreshes_data();
    void selectionSurvivesRefreshes();
    void contextMenu();
    void scrollBackStaysPut_data();
    void scrollBackStaysPut();
    void longLinesScrollSideways();
    void findWithSourceFilter_data();
    void findWithSourceFilter();
    void invalidRegexShowsAll();
    void decodedSources();
    void timeStampsAndSentLines();
    void checksumMarks();
    void sentencesCountsAndRates();
    void floodRepaintsEveryOtherBatch();

private:
    const TMainFormUi &ui() const { return m_f.ui(); }
    // The form's viewer panel, which stores the lines and feeds both the list and the "Sentences"
    // table.
    TViewerPanel &panel() { return m_f.form->viewer(); }
    TNmeaViewer *viewer() const { return ui().NmeaViewer; }
    // Sends the lines, then a marker, and waits until the marker has been
    // handled; true when it was.
    bool sendLines(const Sentences &lines);
    // Returns the viewer's plain text split into lines, without the marker lines, each cut before
    // its '*' so checksums are left out; tab-separated columns stay in.
    QStringList shown() const;
    // Lines through the viewer as the dispatcher hands them over, one refresh each.
    void refreshWith(const QByteArray &line);

    // Declaration order makes destruction run form, then simulator, then directory, so the form is
    // gone before the device it is connected to.
    QTemporaryDir m_dir;
    std::unique_ptr<TSimHost> m_sim;
    TFormFixture m_f;
    // Raised for every call to sendLines, so each marker is unique and an earlier marker cannot
    // satisfy a later wait.
    int m_marker = 0;
};

void TestMonitor::initTestCase()
{
    QVERIFY(m_dir.isValid());
    useTemporarySettings(m_dir);
    TSimSettings settings;
    // The simulator's statistics interval becomes one hour (3600 × 1000 = 3,600,000 ms).
    settings.statisticsIntervalMs = 3600 * 1000;
    m_sim = std::make_unique<TSimHost>(settings);
    m_f.create();
    QVERIFY(connectTcp(m_f, *m_sim));
    // Both the TCP connection and the ready state must hold before any test function runs.
    QVERIFY(m_f.waitReady());
}

void TestMonitor::init()
{
    // Every display option is turned off so that each test starts from the same columns, history
    // length and find mode.
    for (QCheckBox *box : {ui().chbNoScroll, ui().chbTAGShow, ui().chbTimeShow, ui().chbSourceShow,
                           ui().chbSentShow, ui().chbLongHistory, ui().chbFindRegex})
        box->setChecked(false);
    ui().cbViewFilter->setCurrentIndex(0);
    ui().edtFind->clear();
    // Pause only when it is on, since click() toggles the button.
    if (ui().btnPause->isChecked()) ui().btnPause->click();
    ui().ViewerTabs->setCurrentWidget(viewer());
    // Clearing is verified, so row numbers in each test start at 0.
    QTest::mouseClick(ui().btnClear, Qt::LeftButton);
    QCOMPARE(viewer()->toPlainText(), QString());
}

bool TestMonitor::sendLines(const Sentences &lines)
{
    const QByteArray end = "$GPTXT,END," + QByteArray::number(++m_marker);
    for (const QByteArray &line : lines)
        m_sim->sendSentence(line);
    m_sim->sendSentence(end);
    // Waits until the marker is in the panel's stored lines and no refresh is pending. Checking
    // the store rather than the display lets this work while paused; qWaitFor gives up after its
    // default five seconds and the test then fails on false.
    return QTest::qWaitFor([&] {
        return panel().lines().texts().join().contains(end) && !m_f.session().refreshPending();
    });
}

QStringList TestMonitor::shown() const
{
    QStringList out;
    for (const QString &line :
         viewer()->toPlainText().split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        // Marker lines are dropped so tests compare only the lines they sent.
        if (!line.contains(QLatin1String("GPTXT,END")))
            out << line.left(line.indexOf(QLatin1Char('*')));
    }
    return out;
}

// Bypasses the simulator and the session: the line, given its CR LF ending, goes straight to the
// panel, followed by exactly one refresh, all in this thread.
void TestMonitor::refreshWith(const QByteArray &line)
{
    panel().ShowSentence(TSentence(line + "\r\n"));
    panel().RefreshViewer();
}

void TestMonitor::pause()
{
    // The fake dialogs return logPath, so starting the log writes there without a prompt.
    const QString logPath = m_dir.filePath(QStringLiteral("paused.txt"));
    m_f.dialogs.fileNames = {logPath};
    ui().miStartLog->trigger();
    QVERIFY(sendLines({"$GPGLL,before"}));
    QTRY_COMPARE(shown(), QStringList{"$GPGLL,before"});

    // The lamp's change count, taken before the pause, lets the check after the pause show that
    // reception still changed it while the display stood still.
    const int lampChanges = ui().ldOverflow1->changeCount();
    // Space in the viewer pauses, as the button does.
    QTest::keyClick(viewer(), Qt::Key_Space);
    QVERIFY(ui().btnPause->isChecked());
    QCOMPARE(ui().btnPause->text(), QStringLiteral("Resume"));
    QVERIFY(sendLines({"$GPGLL,1", "$GPGLL,2", "$GPGLL,3", "$PKLVOV,1"}));
    // The display stands still; the counter counts what came meanwhile.
    QCOMPARE(shown(), QStringList{"$GPGLL,before"});
    // Five: the four lines sent while paused plus the marker line sendLines adds.
    QTRY_COMPARE(ui().lblPaused->text(), QStringLiteral("Paused: 5 new lines"));
    // Reception, dispatch and the log go on.
    QVERIFY(ui().ldOverflow1->changeCount() > lampChanges);
    QFile log(logPath);
    QVERIFY(log.open(QIODevice::ReadOnly));
    const QByteArray logged = log.readAll();
    // Each line received while paused must already be in the log file.
    for (const char *line : {"$GPGLL,1", "$GPGLL,2", "$GPGLL,3", "$PKLVOV,1"})
        QVERIFY2(logged.contains(line), line);

    // Resume shows the latest lines, the newest in view.
    ui().btnPause->click();
    QVERIFY(!ui().btnPause->isChecked());
    QCOMPARE(ui().btnPause->text(), QStringLiteral("Pause"));
    QCOMPARE(ui().lblPaused->text(), QString());
    QCOMPARE(shown(),
             (QStringList{"$GPGLL,before", "$GPGLL,1", "$GPGLL,2", "$GPGLL,3", "$PKLVOV,1"}));
    // QTRY because the scroll to the bottom may only settle after a later event.
    QTRY_VERIFY(viewer()->verticalScrollBar()->value() == viewer()->verticalScrollBar()->maximum());
    QVERIFY(viewer()->following());
    // The log is stopped so that no later test keeps writing to this file.
    ui().miStopLog->trigger();
}

void TestMonitor::selectionSurvivesRefreshes_data()
{
    QTest::addColumn<bool>("longHistory");
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("last");
    // The newest line of the 101 reaches the top after 100 more.
    QTest::newRow("101 lines, the newest") << false << 100 << 100;
    QTest::newRow("10,000 lines, three in the middle") << true << 3 << 5;
}

void TestMonitor::selectionSurvivesRefreshes()
{
    QFETCH(bool, longHistory);
    QFETCH(int, first);
    QFETCH(int, last);
    ui().chbLongHistory->setChecked(longHistory);
    for (int i = 0; i <= 100; ++i)
        refreshWith("$GPXDR,A," + QByteArray::number(i));
    QItemSelectionModel *selection = viewer()->selectionModel();
    // Selects whole rows from first to last, replacing any earlier selection.
    selection->select(
        QItemSelection(viewer()->model()->index(first, 0), viewer()->model()->index(last, 0)),
        QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    QStringList expected;
    for (int i = first; i <= last; ++i)
        expected << QStringLiteral("$GPXDR,A,%1").arg(i);

    for (int i = 101; i <= 200; ++i)
        refreshWith("$GPXDR,A," + QByteArray::number(i));
    QCOMPARE(viewer()->selectedText(), expected.join(QLatin1Char('\n')));
    // Clearing first keeps an earlier clipboard content from passing the comparison.
    QApplication::clipboard()->clear();
    QTest::keyClick(viewer(), Qt::Key_C, Qt::ControlModifier);
    // The copy adds a trailing newline after the last line, which selectedText() does not have.
    QCOMPARE(QApplication::clipboard()->text(),
             expected.join(QLatin1Char('\n')) + QLatin1Char('\n'));
}

void TestMonitor::contextMenu()
{
    ui().chbTimeShow->setChecked(true);
    for (const char *line : {"$GPXDR,A,1", "$GPXDR,A,2", "$GPXDR,A,3"})
        refreshWith(line);
    // The test owns the returned menu and deletes it at the end of the function.
    std::unique_ptr<QMenu> menu(viewer()->createContextMenu());
    QAction *copy = menu->findChild<QAction *>(QStringLiteral("miViewerCopy"));
    QAction *copyAll = menu->findChild<QAction *>(QStringLiteral("miViewerCopyAll"));
    QAction *save = menu->findChild<QAction *>(QStringLiteral("miViewerSave"));
    QVERIFY(copy && copyAll && save);
    QCOMPARE(copy->text(), QStringLiteral("&Copy"));
    QCOMPARE(copyAll->text(), QStringLiteral("Copy &all"));
    QCOMPARE(save->text(), QStringLiteral("&Save visible lines as..."));
    QVERIFY(!copy->isEnabled()); // nothing selected

    // The columns in view go along, separated by a tab.
    copyAll->trigger();
    // With the time column shown, each copied line is its time stamp, a tab and the sentence; all
    // three lines go along, not only a selection.
    const QStringList copied =
        QApplication::clipboard()->text().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QCOMPARE(copied.size(), 3);
    QVERIFY2(QRegularExpression(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d\\.\\d\\d\\d\t\\$GPXDR,A,3$"))
                 .match(copied.last())
                 .hasMatch(),
             qPrintable(copied.last()));

    // Saved lines end with CR LF; a name without extension gets ".txt".
    ui().chbTimeShow->setChecked(false);
    // The find narrows the visible lines to "$GPXDR,A,2", and the save writes only those visible
    // lines, without the time column.
    ui().edtFind->setText(QStringLiteral("A,2"));
    // The name "visible" has no extension, so the file must end up as "visible.txt" and the dialog
    // must have been offered "txt".
    m_f.dialogs.fileNames = {m_dir.filePath(QStringLiteral("visible"))};
    save->trigger();
    QCOMPARE(m_f.dialogs.lastExtension, QStringLiteral("txt"));
    QFile file(m_dir.filePath(QStringLiteral("visible.txt")));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("$GPXDR,A,2\r\n"));
    // No message box may have come up while saving.
    QVERIFY(m_f.dialogs.shown.isEmpty());
}

void TestMonitor::scrollBackStaysPut_data()
{
    QTest::addColumn<bool>("longHistory");
    QTest::addColumn<int>("lines");
    // With 101 lines the oldest leave above the ones in view.
    QTest::newRow("101 lines") << false << 101;
    // The long history keeps 300 lines, far more than fit in view.
    QTest::newRow("10,000 lines") << true << 300;
}

void TestMonitor::scrollBackStaysPut()
{
    QFETCH(bool, longHistory);
    QFETCH(int, lines);
    ui().chbLongHistory->setChecked(longHistory);
    for (int i = 0; i < lines; ++i)
        refreshWith("$GPXDR,B," + QByteArray::number(i));
    QScrollBar *bar = viewer()->verticalScrollBar();
    // A maximum above 60 leaves room to scroll up to 40; the view starts at the bottom, following
    // the stream.
    QTRY_VERIFY(bar->maximum() > 60 && bar->value() == bar->maximum());

    // Moving the bar by hand stops the view from following.
    bar->setValue(40); // as the user's wheel or drag does
    QVERIFY(!viewer()->following());
    // Lets pending layout and scroll events run, then reads the row drawn at the top-left corner
    // of the viewport.
    const auto topLine = [this] {
        QApplication::processEvents();
        return viewer()->indexAt(QPoint(2, 2)).data().toString();
    };
    const QString top = topLine();
    QCOMPARE(top, QStringLiteral("$GPXDR,B,40"));
    // Thirty more lines arrive; whether older lines drop off the front or not, the same line has
    // to stay on top and following stays off.
    for (int i = 0; i < 30; ++i)
        refreshWith("$GPXDR,B,new" + QByteArray::number(i));
    QCOMPARE(topLine(), top);
    QVERIFY(!viewer()->following());

    // End returns to the stream, which it follows again.
    QTest::keyClick(viewer(), Qt::Key_End);
    QVERIFY(viewer()->following());
    refreshWith("$GPXDR,B,last");
    QTRY_COMPARE(bar->value(), bar->maximum());
    const QRect last =
        viewer()->visualRect(viewer()->model()->index(viewer()->model()->rowCount() - 1, 0));
    // The newest row must lie wholly inside the viewport, not just be scrolled near it.
    QVERIFY(last.top() >= 0 && last.bottom() <= viewer()->viewport()->height());
}

void TestMonitor::longLinesScrollSideways()
{
    QScrollBar *bar = viewer()->horizontalScrollBar();
    refreshWith("$GPXDR,C,1");
    // A short line leaves nothing to scroll sideways.
    QTRY_COMPARE(bar->maximum(), 0);
    // Cut off nowhere: a line wider than the view scrolls sideways.
    refreshWith("$GPTXT," + QByteArray(200, 'A'));
    QTRY_VERIFY(bar->maximum() > 0);
    QTest::mouseClick(ui().btnClear, Qt::LeftButton);
    // Clearing the lines takes the sideways range back to 0.
    QTRY_COMPARE(bar->maximum(), 0);
}

void TestMonitor::findWithSourceFilter_data()
{
    // filter is the text of an entry in cbViewFilter; find and regex set the find box; expected is
    // the stripped lines left after both.
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QString>("find");
    QTest::addColumn<bool>("regex");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("text") << "All"
                          << "GGA" << false
                          << QStringList{"$GPGGA,in1", "$GPGGA,in2", "$GPGGA,none"};
    // The match ignores case: "gga,IN" matches "in1" and "in2", while "$GPGGA,none" has "GGA,no"
    // and drops out.
    QTest::newRow("text, any case") << "All"
                                    << "gga,IN" << false << QStringList{"$GPGGA,in1", "$GPGGA,in2"};
    // "Input 1" keeps lines from input 1 and lines without a source block; find then drops the RMC
    // line.
    QTest::newRow("text and source") << "Input 1"
                                     << "GGA" << false << QStringList{"$GPGGA,in1", "$GPGGA,none"};
    QTest::newRow("regex") << "All"
                           << "^!AIVDM" << true << QStringList{"!AIVDM,n2k"};
    QTest::newRow("regex and source")
        << "NMEA 2000"
        << "^!AIVDM|GGA" << true << QStringList{"!AIVDM,n2k", "$GPGGA,none"};
    // The find sees each line with its checksum, which shown() strips afterwards, so all five
    // lines match.
    QTest::newRow("regex on the checksum")
        << "All"
        << "\\*[0-9A-F]{2}$" << true
        << QStringList{"$GPGGA,in1", "$GPRMC,in1", "$GPGGA,in2", "!AIVDM,n2k", "$GPGGA,none"};
    QTest::newRow("no match") << "All"
                              << "XYZ" << false << QStringList{};
}

void TestMonitor::findWithSourceFilter()
{
    QFETCH(QString, filter);
    QFETCH(QString, find);
    QFETCH(bool, regex);
    QFETCH(QStringList, expected);
    ui().cbViewFilter->setCurrentText(filter);
    ui().chbFindRegex->setChecked(regex);
    ui().edtFind->setText(find);
    QVERIFY(sendLines({"\\s:TVL3SIM-1*00\\$GPGGA,in1", "\\s:TVL3SIM-1*00\\$GPRMC,in1",
                       "\\s:TVL3SIM-2*00\\$GPGGA,in2", "\\s:TVL3SIM#11*00\\!AIVDM,n2k",
                       "$GPGGA,none"}));
    QTRY_COMPARE(shown(), expected);
    // Clearing the box shows every line that passed the source filter.
    ui().edtFind->clear();
    // At least as many lines as before, since only the source filter still applies.
    QVERIFY(shown().size() >= expected.size());
    // With a valid or empty find, the box is back on the application's usual background.
    QCOMPARE(ui().edtFind->palette().color(QPalette::Base),
             QApplication::palette(ui().edtFind).color(QPalette::Base));
}

void TestMonitor::invalidRegexShowsAll()
{
    QVERIFY(sendLines({"$GPGGA,1", "$GPRMC,1"}));
    ui().chbFindRegex->setChecked(true);
    // "GGA(" has an unclosed group, so the filter is ignored: every line shows, the box is tinted
    // and its tooltip gives the reason.
    ui().edtFind->setText(QStringLiteral("GGA("));
    QCOMPARE(shown(), (QStringList{"$GPGGA,1", "$GPRMC,1"}));
    QVERIFY(ui().edtFind->palette().color(QPalette::Base) !=
            QApplication::palette(ui().edtFind).color(QPalette::Base));
    QVERIFY(ui().edtFind->toolTip().startsWith(QStringLiteral("Not a regular expression: ")));
    // A valid pattern filters again at once.
    ui().edtFind->setText(QStringLiteral("GGA"));
    QCOMPARE(shown(), QStringList{"$GPGGA,1"});
}

void TestMonitor::decodedSources()
{
    ui().chbSourceShow->setChecked(true);
    // Turning on "Source" must show the source column.
    QVERIFY(!viewer()->isColumnHidden(TViewerModel::SourceColumn));
    QVERIFY(sendLines({"\\s:TVL3SIM-0*00\\$PKLVXX,host", "\\s:TVL3SIM-1*00\\$GPGLL,in1",
                       "\\s:TVL3SIM-4*00\\!AIVDM,in4", "\\s:TVL3SIM-5*00\\$HCHDT,conv",
                       "\\s:TVL3SIM#11*00\\$WIMWV,n2k", "$GPTXT,plain"}));
    QTRY_COMPARE(shown(),
                 (QStringList{"Host\t$PKLVXX,host", "In 1\t$GPGLL,in1", "In 4\t!AIVDM,in4",
                              "Conv\t$HCHDT,conv", "N2K 0x11\t$WIMWV,n2k", "\t$GPTXT,plain"}));
    // The raw block stays at hand: in the tip, and in the line with "TAG Blocks".
    QCOMPARE(
        viewer()->model()->index(1, TViewerModel::SourceColumn).data(Qt::ToolTipRole).toString(),
        QStringLiteral("\\s:TVL3SIM-1*00\\"));
    ui().chbSourceShow->setChecked(false);
    ui().chbTAGShow->setChecked(true);
    QVERIFY(sendLines({"\\s:TVL3SIM-1*00\\$GPGLL,raw"}));
    // With "TAG Blocks" on and "Source" off, the raw block appears in the line's own text.
    QTRY_VERIFY(shown().contains(QStringLiteral("\\s:TVL3SIM-1")));
}

void TestMonitor::timeStampsAndSentLines()
{
    // Without "Sent" a command does not show.
    m_f.ui().cbSentence->setEditText(QStringLiteral("$GPTXT,hidden"));
    // Sent while "Sent" is off; the later check makes sure this command never shows up.
    QTest::mouseClick(ui().btnSend, Qt::LeftButton);
    ui().chbSentShow->setChecked(true);
    ui().chbTimeShow->setChecked(true);
    const QTime before = QTime::currentTime();
    // Typed without '$' or checksum; the line shown has the '$' added and ends in the checksum
    // "*69".
    m_f.ui().cbSentence->setEditText(QStringLiteral("PKLVCF,A"));
    QTest::mouseClick(ui().btnSend, Qt::LeftButton);
    QTRY_VERIFY(viewer()->toPlainText().contains(QStringLiteral("$PKLVCF,A*69")));
    QVERIFY(!viewer()->toPlainText().contains(QStringLiteral("hidden")));
    const int row = viewer()->model()->rowCount() - 1;
    const QModelIndex line = viewer()->model()->index(row, TViewerModel::LineColumn);
    QCOMPARE(line.data().toString(), QStringLiteral("$PKLVCF,A*69"));
    // Sent lines are drawn in blue, RGB (0, 0, 192).
    QCOMPARE(line.data(Qt::ForegroundRole).value<QColor>(), QColor(0, 0, 192));
    const QTime stamp =
        QTime::fromString(viewer()->model()->index(row, TViewerModel::TimeColumn).data().toString(),
                          QStringLiteral("hh:mm:ss.zzz"));
    QVERIFY(stamp.isValid());
    // The stamp must be within five seconds of the time read before sending.
    QVERIFY2(std::abs(before.msecsTo(stamp)) < 5000, qPrintable(stamp.toString()));
    QVERIFY(!viewer()->isColumnHidden(TViewerModel::TimeColumn));
    QVERIFY(!viewer()->isHeaderHidden());
    ui().chbTimeShow->setChecked(false);
    QVERIFY(viewer()->isColumnHidden(TViewerModel::TimeColumn));
    // Hiding the time column hides the header too.
    QVERIFY(viewer()->isHeaderHidden());
}

void TestMonitor::checksumMarks()
{
    // A good line, a wrong checksum (its own is 04), none at all: all three
    // shown, two marked.
    // Checksum by python3 (XOR of the characters between "$" and "*").
    m_sim->run([](TSimDevice &d) {
        Q_EMIT d.output("$GPTXT,good*60\r\n$GPTXT,bad*00\r\n$GPTXT,none\r\n");
    });
    // Sends only a marker, which the wait relies on to come after the raw output emitted above.
    QVERIFY(sendLines({}));
    QTRY_COMPARE(shown(), (QStringList{"$GPTXT,good", "$GPTXT,bad", "$GPTXT,none"}));
    const QColor marked(192, 0, 0);
    QAbstractItemModel *model = viewer()->model();
    // The good line has no foreground colour; the wrong and the missing checksum are both drawn in
    // red, RGB (192, 0, 0).
    QVERIFY(!model->index(0, TViewerModel::LineColumn).data(Qt::ForegroundRole).isValid());
    QCOMPARE(model->index(1, TViewerModel::LineColumn).data(Qt::ForegroundRole).value<QColor>(),
             marked);
    QCOMPARE(model->index(2, TViewerModel::LineColumn).data(Qt::ForegroundRole).value<QColor>(),
             marked);
    QCOMPARE(model->index(1, TViewerModel::LineColumn).data(Qt::ToolTipRole).toString(),
             QStringLiteral("Wrong checksum"));
    // Publishing now brings the table up to date without waiting for the next interval; the lines
    // carry no source block, so the row is looked up with an empty source.
    panel().publishStats();
    TSentenceStats &stats = panel().stats();
    const int row = stats.rowOf("GPTXT", {});
    QVERIFY(row >= 0);
    // Both the wrong and the missing checksum count as errors, 2 in all.
    QCOMPARE(stats.entry(row).errors, 2);
}

void TestMonitor::sentencesCountsAndRates()
{
    // A capture replayed at 20 lines a second: RMC at 10/s, depth and wind
    // at 5/s each, from three sources.
    const QString capture = m_dir.filePath(QStringLiteral("rates.nmea"));
    {
        QFile file(capture);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // Checksums by python3 (XOR of the characters between "$" and "*").
        file.write("\\s:TVL3SIM-1*00\\$GPRMC,1*56\r\n\\s:TVL3SIM-3*00\\$SDDBT,1*58\r\n"
                   "\\s:TVL3SIM-1*00\\$GPRMC,2*55\r\n\\s:TVL3SIM#11*00\\$WIMWV,1*4F\r\n");
    }
    ui().ViewerTabs->setCurrentWidget(ui().SentencesView);
    TSentenceStats &stats = panel().stats();
    int publishes = 0;
    // Every dataChanged from the table counts as one publish.
    connect(&stats, &QAbstractItemModel::dataChanged, this, [&publishes] { ++publishes; });
    QElapsedTimer clock;
    clock.start();
    // The replay runs for 2500 ms at 20 lines a second, about 50 lines, to give the rates time to
    // settle.
    QVERIFY(m_sim->run([&](TSimDevice &d) { return d.startReplay(capture, 20, true); }));
    QTest::qWait(2500);
    const qint64 elapsed = clock.elapsed();
    // The view shows the table at most four times a second.
    QVERIFY2(publishes <= 1 + elapsed / TViewerPanel::StatsIntervalMs,
             QByteArray::number(publishes));
    QVERIFY(publishes >= 2);

    // These must equal the sources the panel derives from the blocks "-1", "-3" and "#11";
    // otherwise rowOf finds no row.
    const TLineSource in1{skChannel, 1, 255}, in3{skChannel, 3, 255}, n2k{skNumber, 0, 0x11};
    QSortFilterProxyModel *proxy = ui().SentencesView->proxy();
    // A missing row yields an empty string, so its comparison fails instead of reading row -1.
    const auto cell = [&](const QByteArray &key, const TLineSource &source, int column) {
        const int row = stats.rowOf(key, source);
        return row < 0 ? QString() : stats.index(row, column).data().toString();
    };
    QCOMPARE(cell("GPRMC", in1, TSentenceStats::SourceColumn), QStringLiteral("In 1"));
    QCOMPARE(cell("SDDBT", in3, TSentenceStats::SourceColumn), QStringLiteral("In 3"));
    QCOMPARE(cell("WIMWV", n2k, TSentenceStats::SourceColumn), QStringLiteral("N2K 0x11"));
    const double rmc = cell("GPRMC", in1, TSentenceStats::RateColumn).toDouble();
    const double dbt = cell("SDDBT", in3, TSentenceStats::RateColumn).toDouble();
    // Each rate must lie within one line a second of 10 and 5.
    QVERIFY2(std::abs(rmc - 10.0) <= 1.0, qPrintable(QString::number(rmc)));
    QVERIFY2(std::abs(dbt - 5.0) <= 1.0, qPrintable(QString::number(dbt)));
    QVERIFY(cell("GPRMC", in1, TSentenceStats::LastLineColumn)
                .startsWith(QStringLiteral("\\s:TVL3SIM-1*00\\$GPRMC,")));
    QCOMPARE(cell("GPRMC", in1, TSentenceStats::ErrorsColumn), QStringLiteral("0"));

    // Once the device stops, every line it sent has been counted.
    const qint64 sent = m_sim->run([](TSimDevice &d) {
        d.stopReplay();
        return d.replay().linesSent();
    });
    // The marker makes sure every replayed line has been handled before the counts are read.
    QVERIFY(sendLines({}));
    panel().publishStats();
    // The capture's lines in turn: RMC, DBT, RMC, MWV.
    QCOMPARE(cell("GPRMC", in1, TSentenceStats::CountColumn).toLongLong(), (sent + 1) / 2);
    QCOMPARE(cell("SDDBT", in3, TSentenceStats::CountColumn).toLongLong(), (sent + 2) / 4);
    QCOMPARE(cell("WIMWV", n2k, TSentenceStats::CountColumn).toLongLong(), sent / 4);

    // Sorting by count puts RMC first.
    ui().SentencesView->sortByColumn(TSentenceStats::CountColumn, Qt::DescendingOrder);
    QCOMPARE(proxy->index(0, TSentenceStats::SentenceColumn).data().toString(),
             QStringLiteral("GPRMC"));
    // The sort by sentence name is put back for the tests that follow.
    ui().SentencesView->sortByColumn(TSentenceStats::SentenceColumn, Qt::AscendingOrder);
}

void TestMonitor::floodRepaintsEveryOtherBatch()
{
    // The number of whole rows the viewport shows at the default row height.
    const int rows = viewer()->viewport()->height() / viewer()->verticalHeader()->defaultSectionSize();
    QVERIFY(rows > 1);
    int n = 0;
    auto batch = [&](int count) {
        for (int i = 0; i < count; ++i)
            panel().ShowSentence(TSentence("$GPXDR,A," + QByteArray::number(++n) + "\r\n"));
        panel().RefreshViewer();
    };
    // value() returns an empty string when nothing is shown, instead of reading index -1.
    auto newest = [&] { return shown().value(shown().size() - 1); };
    const auto numbered = [](int i) { return QStringLiteral("$GPXDR,A,%1").arg(i); };

    // Fewer lines than rows: each batch shows at once.
    batch(1);
    QCOMPARE(newest(), numbered(n));
    batch(1);
    QCOMPARE(newest(), numbered(n));
    // A batch that fills the rows shows; the next one right after it waits
    // for the repaint after next...
    QElapsedTimer clock;
    clock.start();
    // A batch as large as the view shows at once; the next one right after it is held back.
    batch(rows);
    QCOMPARE(newest(), numbered(n));
    const int shownBefore = n;
    batch(rows);
    // (A machine that stalled this thread between the two has let the time pass.)
    if (clock.elapsed() < TViewerPanel::FloodRepaintMs / 2) QCOMPARE(newest(), numbered(shownBefore));
    // ...and shows without another batch when none comes.
    QTRY_COMPARE_WITH_TIMEOUT(newest(), numbered(n),
                              TViewerPanel::FloodRepaintMs + TMuxSession::RefreshMs + 1000);
    // Pause and resume show everything at once.
    batch(rows);
    // Pausing and resuming at once has to show the latest batch immediately, without waiting for
    // the repaint.
    ui().btnPause->click();
    ui().btnPause->click();
    QCOMPARE(newest(), numbered(n));
}

QTEST_MAIN(TestMonitor)
#include "tst_monitor.moc"
