#pragma once
// "Statistics": the multiplexer's load figures as six vertical bars, shown
// while the statistics stream runs. It has no close box; the Tools menu
// hides it.

#include <QList>
#include <QWidget>
#include <cstdint>

class QProgressBar;

class TStats : public QWidget
{
    Q_OBJECT
public:
    explicit TStats(QWidget *parent = nullptr);

    // Fields 2 to 7 of a "$PKLVSTAT,R" reply in order; a shorter list sets
    // the bars it reaches.
    void setValues(const QList<int32_t> &fields);
    void resetBars();

    QProgressBar *pbDBUse;
    QProgressBar *pbCanRX;
    QProgressBar *pbCanTX;
    QProgressBar *pbQOut1;
    QProgressBar *pbQOut2;
    QProgressBar *pbProcTime;

protected:
    void paintEvent(QPaintEvent *) override;
    void showEvent(QShowEvent *) override;
    void closeEvent(QCloseEvent *event) override;

private:
    QProgressBar *makeBar(const char *name, int maximum);
    void placeBars();
};
