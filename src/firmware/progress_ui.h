#pragma once
// "Progress": the small window that long operations on the device (the
// firmware update, the network module's reset and IP assignment) show while
// they run on the user-interface thread. It has no border icons and cannot
// be closed by the user; while it is up the rest of the program takes no
// input, so nothing else can start meanwhile.

#include <QDialog>

class QLabel;
class QProgressBar;

class TProgress : public QDialog
{
    Q_OBJECT
public:
    explicit TProgress(QWidget *parent = nullptr);

    // Shows the window centred on its parent with a caption, a task and the
    // bar at 0 (maximum as given), and lets it paint.
    void start(const QString &caption, const QString &task, int maximum = 100);
    void setTask(const QString &task);
    void setBar(int maximum, int position);
    void finish();

    QLabel *lblTask;
    QProgressBar *Bar;

public Q_SLOTS:
    // Escape and the window system's close request do nothing: the
    // operation decides when the window goes.
    void reject() override {}

protected:
    void changeEvent(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
};
