#pragma once
// The traffic viewer's line view. It follows the end of the stream until the
// user scrolls up; then the lines in view stay where they are while new ones
// arrive and old ones leave, until the user scrolls back to the bottom or
// presses End. Ctrl+C copies the selected lines; the context menu offers
// Copy, Copy all and Save visible lines as... A table rather than a tree:
// rows leaving the top of a long history cost it nothing but the rows.

#include <QTableView>

class QMenu;
class TViewerModel;

class TNmeaViewer : public QTableView
{
    Q_OBJECT
public:
    explicit TNmeaViewer(QWidget *parent = nullptr);

    void setLineModel(TViewerModel *model);
    TViewerModel *lineModel() const { return m_model; }
    // Repaints that went the direct way so far (for tests).
    quint64 plainPaints() const { return m_plainPaints; }

    // The column headings show with the time or source column only.
    void setHeaderHidden(bool hidden);
    bool isHeaderHidden() const;

    bool following() const { return m_follow; }
    // Back to the newest line, following the stream again.
    void followEnd();

    // The shown lines (the columns in view, separated by tabs), one a line.
    QString toPlainText() const;
    QString selectedText() const;
    void copySelection() const;
    void copyAll() const;

    // The context menu, built for the current selection; the caller owns it.
    QMenu *createContextMenu();

Q_SIGNALS:
    void saveRequested();
    void pauseRequested();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    void fitLineColumn();
    bool paintPlainRows(const QRect &area);
    QList<int> shownColumns() const;
    QString textOfRows(const QList<int> &rows) const;
    void rowsDroppedAtTop(int count);
    void scrolled(int value);
    void rangeChanged(int minimum, int maximum);
    void setFollow(bool follow);

    TViewerModel *m_model = nullptr;
    bool m_follow = true;
    bool m_scrolling = false; // our own scroll bar changes
    qsizetype m_fittedLongest = -1;
    quint64 m_plainPaints = 0;
};
