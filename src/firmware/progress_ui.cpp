/*
 * A modal progress window for device operations that run on the user-interface thread. start shows
 * it, centres it on the owner and lets it paint; setTask and setBar update it between steps;
 * finish hides it. Close requests are ignored, and the window takes back the focus it loses.
 */
#include "firmware/progress_ui.h"
#include "ui/windowplace.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QProgressBar>
#include <QTimer>
#include <QVBoxLayout>

// CustomizeWindowHint with only the title hint gives a title bar without close, minimise or
// maximise buttons.
TProgress::TProgress(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("Progress"));
    setWindowTitle(QStringLiteral("Progress"));
    setWindowModality(Qt::ApplicationModal);

    lblTask = new QLabel(this);
    lblTask->setObjectName(QStringLiteral("lblTask"));
    Bar = new QProgressBar(this);
    Bar->setObjectName(QStringLiteral("Bar"));
    Bar->setTextVisible(false);
    Bar->setRange(0, 100);
    Bar->setValue(0);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(lblTask);
    layout->addWidget(Bar);
    setFixedSize(320, 80);
}

void TProgress::start(const QString &caption, const QString &task, int maximum)
{
    setWindowTitle(caption);
    lblTask->setText(task);
    Bar->setRange(0, maximum);
    Bar->setValue(0);
    show();
    // Centred once shown, when the frame around it is known, and on the
    // owner's screen even when the owner is partly off it.
    if (QWidget *owner = parentWidget()) {
        QRect frame = frameGeometry();
        frame.moveCenter(owner->frameGeometry().center());
        PlaceOnScreen(this, frame.topLeft(), owner);
    }
    raise();
    activateWindow();
    // Lets the window paint now, because the caller goes straight on with work that blocks this
    // thread.
    QCoreApplication::processEvents();
}

void TProgress::setTask(const QString &task)
{
    // An equal text is not set again, so repeated calls with the same task do nothing.
    if (lblTask->text() != task)
        lblTask->setText(task);
}

void TProgress::setBar(int maximum, int position)
{
    if (Bar->maximum() != maximum)
        Bar->setRange(0, maximum);
    Bar->setValue(position);
}

void TProgress::finish()
{
    hide();
}

void TProgress::changeEvent(QEvent *event)
{
    QDialog::changeEvent(event);
    // Take the focus back, unless a message box of the operation is up.
    if (event->type() == QEvent::ActivationChange && isVisible() && !isActiveWindow()) {
        QTimer::singleShot(0, this, [this] {
            QWidget *modal = QApplication::activeModalWidget();
            // Checked again when the timer fires, since the state may have changed meanwhile;
            // another modal window, such as an operation's message box, keeps the focus.
            if (isVisible() && !isActiveWindow() && (modal == nullptr || modal == this))
                activateWindow();
        });
    }
}

void TProgress::closeEvent(QCloseEvent *event)
{
    event->ignore();
}
