// The window on real screen sizes: two screens side by side, 1600 x 1000
// and 1024 x 768. The window fits the small one with every control within
// reach, and the auxiliary windows open fully on the screen that shows it.

#include "firmware/progress_ui.h"
#include "mainwindow/formfixture.h"
#include "ui/stats.h"

#include <QAction>
#include <QFile>
#include <QScreen>
#include <QScrollArea>
#include <QTabWidget>

namespace
{

QScreen *screenNamed(const QString &name)
{
    for (QScreen *screen : QGuiApplication::screens()) {
        if (screen->name() == name) return screen;
    }
    return nullptr;
}

// Puts the window on a screen at a place, its frame taken into account.
void placeWindow(QWidget *window, QScreen *screen, const QPoint &offset, const QSize &size)
{
    window->windowHandle()->setScreen(screen);
    window->resize(size);
    window->move(screen->geometry().topLeft() + offset);
    QCoreApplication::processEvents();
}

bool within(const QRect &inner, const QRect &outer)
{
    return outer.contains(inner.topLeft()) && outer.contains(inner.bottomRight());
}

// A named control of the window that the user can bring into view: in the
// window as it is, or once the scroll area around it has scrolled to it.
bool reachable(QWidget *control, QWidget *central)
{
    for (QWidget *w = control->parentWidget(); w && w != central; w = w->parentWidget()) {
        if (auto *area = qobject_cast<QScrollArea *>(w)) {
            area->ensureWidgetVisible(control, 0, 0);
            const QRect shown(control->mapTo(area->viewport(), QPoint(0, 0)), control->size());
            const QRect view = area->viewport()->rect();
            return control->width() <= view.width() && control->height() <= view.height()
                       ? within(shown, view)
                       : view.intersects(shown);
        }
    }
    return within(QRect(control->mapTo(central, QPoint(0, 0)), control->size()), central->rect());
}

} // namespace

class TestScreens : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void screensAsConfigured();
    void fitsTheSmallScreen();
    void statisticsOnTheScreen_data();
    void statisticsOnTheScreen();
    void progressOnTheScreen();

private:
    QTemporaryDir m_dir;
    TFormFixture m_f;
};

void TestScreens::initTestCase()
{
    QVERIFY(m_dir.isValid());
    useTemporarySettings(m_dir);
    m_f.create();
}

void TestScreens::screensAsConfigured()
{
    QVERIFY(screenNamed(QStringLiteral("Wide")));
    QVERIFY(screenNamed(QStringLiteral("Small")));
    QCOMPARE(screenNamed(QStringLiteral("Small"))->availableGeometry().size(), QSize(1024, 768));
}

void TestScreens::fitsTheSmallScreen()
{
    QScreen *small = screenNamed(QStringLiteral("Small"));
    TMainForm *form = m_f.form.get();
    // Room for a title bar and a task bar.
    const QSize room = small->availableGeometry().size() - QSize(16, 64);
    const QSize least = form->minimumSizeHint();
    QVERIFY2(least.width() <= room.width() && least.height() <= room.height(),
             qPrintable(QStringLiteral("%1 x %2").arg(least.width()).arg(least.height())));
    placeWindow(form, small, QPoint(0, 0), room);
    QCOMPARE(form->screen(), small);
    QVERIFY(within(form->frameGeometry(), small->availableGeometry()));

    // Every page in turn: each named control is within reach.
    QWidget *central = form->centralWidget();
    QTabWidget *pages = m_f.ui().PageControl;
    QStringList unreachable;
    for (int page = 0; page < pages->count(); ++page) {
        pages->setTabVisible(page, true);
        pages->setCurrentIndex(page);
        QCoreApplication::processEvents();
        const auto controls = central->findChildren<QWidget *>(
            QRegularExpression(QStringLiteral("^(cb|chb|edt|btn|lbl|lb|gb|ld)[A-Z0-9]")));
        for (QWidget *control : controls) {
            if (control->isVisible() && !reachable(control, central))
                unreachable << control->objectName();
        }
    }
    unreachable.removeDuplicates();
    QCOMPARE(unreachable, QStringList());
    pages->setCurrentIndex(0);
}

void TestScreens::statisticsOnTheScreen_data()
{
    QTest::addColumn<QString>("screen");
    QTest::addColumn<QPoint>("offset");
    // The window's right edge near the screen's: the statistics would
    // start beyond it.
    QTest::newRow("1600 x 1000, at the right") << "Wide" << QPoint(560, 40);
    QTest::newRow("1024 x 768, filled") << "Small" << QPoint(0, 0);
}

void TestScreens::statisticsOnTheScreen()
{
    QFETCH(QString, screen);
    QFETCH(QPoint, offset);
    QScreen *shown = screenNamed(screen);
    TMainForm *form = m_f.form.get();
    placeWindow(form, shown, offset, QSize(1008, 700));
    QCOMPARE(form->screen(), shown);
    // Statistics are asked of a connected device; the window is what counts here.
    TStats &stats = form->stats();
    m_f.ui().miStats->setEnabled(true);
    m_f.ui().miStats->trigger();
    QVERIFY(stats.isVisible());
    QVERIFY2(within(stats.frameGeometry(), shown->availableGeometry()),
             qPrintable(QStringLiteral("%1,%2 %3 x %4")
                            .arg(stats.frameGeometry().x())
                            .arg(stats.frameGeometry().y())
                            .arg(stats.frameGeometry().width())
                            .arg(stats.frameGeometry().height())));
    m_f.ui().miStats->trigger();
    QVERIFY(!stats.isVisible());
}

void TestScreens::progressOnTheScreen()
{
    // A window pushed half off the left of its screen: the progress window
    // centred on it would start off the screen.
    QScreen *wide = screenNamed(QStringLiteral("Wide"));
    TMainForm *form = m_f.form.get();
    placeWindow(form, wide, QPoint(-900, 100), QSize(1008, 700));
    TProgress &progress = form->progress();
    progress.start(QStringLiteral("Updating Trevalo Firmware"),
                   QStringLiteral("Starting bootloader..."));
    QVERIFY(within(progress.frameGeometry(), wide->availableGeometry()));
    progress.finish();
}

int main(int argc, char **argv)
{
    // Two screens of the offscreen platform, as a file it reads at start.
    QTemporaryDir dir;
    const QString config = dir.filePath(QStringLiteral("screens.json"));
    QFile file(config);
    if (!file.open(QIODevice::WriteOnly)) return 1;
    file.write(R"({"screens": [
        {"name": "Wide", "x": 0, "y": 0, "width": 1600, "height": 1000, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1},
        {"name": "Small", "x": 1600, "y": 0, "width": 1024, "height": 768, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}
    ], "windowFrameMargins": true})");
    file.close();
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + config.toLocal8Bit());
    QApplication app(argc, argv);
    TestScreens test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_screens.moc"
