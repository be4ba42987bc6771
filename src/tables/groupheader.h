#pragma once
// The grids' column header: one line per column caption, and for grids with
// column groups a second line above with each group's caption across its
// columns. Captions of columns the device does not offer are drawn lighter.

#include <QHeaderView>

class TGroupHeader : public QHeaderView
{
    Q_OBJECT
public:
    explicit TGroupHeader(QWidget *parent = nullptr);

    QSize sizeHint() const override;
    bool hasGroups() const;

protected:
    void paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const override;
    void paintEvent(QPaintEvent *event) override;

private:
    int lineHeight() const;
};
