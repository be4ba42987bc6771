#pragma once
// A small lamp in one of two colours, used for the overflow indicators.

#include "ui/ledshape.h"

#include <QColor>
#include <QWidget>

class TAMAdvLed : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(bool LedOn READ ledOn WRITE setLedOn NOTIFY ledStateChanged)
public:
    enum BorderStyle { bsNone, bsSingle, bsLowered, bsRaised };
    static constexpr int RunTimeSize = 13;

    explicit TAMAdvLed(QWidget *parent = nullptr);

    bool ledOn() const { return m_on; }
    // A new value counts as a change, is reported and repainted; the current
    // value is ignored.
    void setLedOn(bool on);
    int changeCount() const { return m_changes; }

    QColor colorOn() const { return m_colorOn; }
    void setColorOn(const QColor &c);
    QColor colorOff() const { return m_colorOff; }
    void setColorOff(const QColor &c);
    TLedType ledType() const { return m_type; }
    void setLedType(TLedType type);
    BorderStyle borderStyle() const { return m_border; }
    // Any border but the first style needs the 3D frame.
    void setBorderStyle(BorderStyle style);
    bool ctl3D() const { return m_ctl3D; }
    // Without the 3D frame there is no border style either.
    void setCtl3D(bool on);

    QSize sizeHint() const override { return {RunTimeSize, RunTimeSize}; }

Q_SIGNALS:
    // OnLedStateChanged: the new state and the number of changes so far.
    void ledStateChanged(TAMAdvLed *sender, bool on, int changes);
    void clicked();
    void mouseDown(QMouseEvent *event);
    void mouseUp(QMouseEvent *event);

protected:
    void paintEvent(QPaintEvent *) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    bool m_on = false;
    int m_changes = 0;
    QColor m_colorOn = Qt::red;
    QColor m_colorOff;
    TLedType m_type = TLedType::ltRound;
    BorderStyle m_border = bsNone;
    bool m_ctl3D = false;
};
