/*
 * Builds the grid's cell editors and reports back to TBaseGrid: every editor is registered with
 * editorOpened as it is made, a drop-down choice goes to editorChosen, and the keys that end an
 * edit are caught in eventFilter and passed to editorKey. Because setModelData does nothing, the
 * model changes only through the grid's calls. Painting only removes the selection and focus
 * states the model does not want shown.
 */
#include "tables/griddelegate.h"
#include "tables/basegrid.h"
#include "tables/tablemodel.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>

TGridDelegate::TGridDelegate(TBaseGrid &grid) : QStyledItemDelegate(&grid), m_grid(grid) {}

QWidget *TGridDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &,
                                     const QModelIndex &index) const
{
    // A column with items to choose from gets a drop-down list; every other column gets a line
    // edit.
    const QStringList items = index.data(TTableModel::ComboItemsRole).toStringList();
    if (!items.isEmpty()) {
        auto *box = new QComboBox(parent);
        box->addItems(items);
        box->setObjectName(QStringLiteral("GridChoice"));
        QComboBox *const sender = box;
        // The list reports its own pointer, so the grid can close exactly this editor.
        connect(box, &QComboBox::activated, &m_grid,
                [this, sender](int item) { m_grid.editorChosen(sender, item); });
        m_grid.editorOpened(box);
        return box;
    }
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(QStringLiteral("GridEditor"));
    edit->setFrame(false);
    edit->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    const QString mask = index.data(TTableModel::EditMaskRole).toString();
    if (!mask.isEmpty()) edit->setInputMask(mask);
    m_grid.editorOpened(edit);
    return edit;
}

void TGridDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    if (auto *box = qobject_cast<QComboBox *>(editor)) {
        // The model's ChosenItemRole gives the list position of the stored value.
        box->setCurrentIndex(index.data(TTableModel::ChosenItemRole).toInt());
    } else if (auto *edit = qobject_cast<QLineEdit *>(editor)) {
        edit->setText(index.data(Qt::EditRole).toString());
        // Everything is selected, so the first key typed replaces the old value.
        edit->selectAll();
    }
}

void TGridDelegate::updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                                         const QModelIndex &) const
{
    if (auto *box = qobject_cast<QComboBox *>(editor)) {
        // The list hangs from the cell's top-left corner at its own width.
        const QSize hint = box->sizeHint();
        // Raised by one pixel to cover the cell border and kept at least 120 pixels wide, so short
        // cells still show readable items.
        box->setGeometry(QRect(option.rect.topLeft() - QPoint(1, 1),
                               QSize(std::max(hint.width(), 120), hint.height())));
        return;
    }
    editor->setGeometry(option.rect);
}

void TGridDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const
{
    QStyleOptionViewItem opt(option);
    // Only the columns that say so show the selection; check boxes never.
    if (!index.data(TTableModel::HighlightRole).toBool())
        opt.state &= ~(QStyle::State_Selected | QStyle::State_HasFocus);
    // The focus rectangle is never drawn, whatever the role says.
    opt.state &= ~QStyle::State_HasFocus;
    QStyledItemDelegate::paint(painter, opt, index);
}

bool TGridDelegate::eventFilter(QObject *object, QEvent *event)
{
    auto *editor = qobject_cast<QWidget *>(object);
    if (editor && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        // A drop-down list keeps its own keys; Escape closes it.
        if (qobject_cast<QComboBox *>(editor) && key != Qt::Key_Escape)
            return QStyledItemDelegate::eventFilter(object, event);
        // These keys are consumed, so Qt's own commit or close on Return and Escape never runs;
        // the grid closes the editor itself.
        switch (key) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_Escape:
            m_grid.editorKey(editor, key);
            return true;
        default:
            break;
        }
    }
    return QStyledItemDelegate::eventFilter(object, event);
}
