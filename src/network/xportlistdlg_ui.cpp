/*
 * Shows the modules a discovery found and acts on the chosen one. showEvent defers FormShow by a
 * zero timer so the window is painted first. FormShow makes a fresh TXPort and runs Search, which
 * fills the list, or hides it to reveal the not-found label. The reset and change-IP buttons run
 * through runGuarded, and both end with a new search so the list shows the module's new state.
 * done drops the port, so each opening starts with a new one.
 */
#include "network/xportlistdlg_ui.h"
#include "firmware/progress_ui.h"
#include "mainwindow/guard.h"
#include "network/assignipdlg_ui.h"
#include "network/moduleformat.h"
#include "network/modulesettings.h"
#include "network/xport_link.h"
#include "ui/waitcursor.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace
{
// Progress bar steps while the module restarts after a factory reset; each step lasts
// ModuleStepMs().
constexpr int ResetSteps = 20;
}

TXPortListDlg::TXPortListDlg(TUserDialogs &dialogs, TAssignIPDlg &assign, TProgress &progress,
                             QWidget *parent)
    : QDialog(parent), m_dialogs(dialogs), m_assign(assign), m_progress(progress)
{
    setObjectName(QStringLiteral("XPortListDlg"));
    setWindowTitle(QStringLiteral("Search results"));
    lblMessage = new QLabel(QStringLiteral("Select a Trevalo-3E:"), this);
    lblMessage->setObjectName(QStringLiteral("lblMessage"));
    lblNotFound = new QLabel(QStringLiteral("No Trevalo-3E found"), this);
    lblNotFound->setObjectName(QStringLiteral("lblNotFound"));
    lblNotFound->setAlignment(Qt::AlignCenter);
    lbxIPList = new QListWidget(this);
    lbxIPList->setObjectName(QStringLiteral("lbxIPList"));
    btnOK = new QPushButton(QStringLiteral("OK"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnReset = new QPushButton(QStringLiteral("Factory Reset"), this);
    btnReset->setObjectName(QStringLiteral("btnReset"));
    btnChangeIP = new QPushButton(QStringLiteral("Change IP Addres"), this);
    btnChangeIP->setObjectName(QStringLiteral("btnChangeIP"));

    // The list lies over the "not found" label: hiding it uncovers the label.
    auto *grid = new QGridLayout(this);
    grid->addWidget(lblMessage, 0, 0);
    grid->addWidget(lblNotFound, 1, 0);
    grid->addWidget(lbxIPList, 1, 0);
    auto *buttons = new QVBoxLayout;
    for (QPushButton *b : {btnOK, btnCancel, btnReset, btnChangeIP})
        buttons->addWidget(b);
    buttons->addStretch();
    grid->addLayout(buttons, 0, 1, 2, 1);
    lbxIPList->setMinimumWidth(260);

    const auto guarded = [this](auto handler) {
        // handler is a member function pointer, and each click runs it inside runGuarded with
        // m_dialogs. OK and Cancel are connected directly because they only close the window.
        return [this, handler] { runGuarded(m_dialogs, [this, handler] { (this->*handler)(); }); };
    };
    connect(lbxIPList, &QListWidget::itemSelectionChanged, this, &TXPortListDlg::selectionChanged);
    // A double-click goes through OK's click, so it does nothing while OK is disabled.
    connect(lbxIPList, &QListWidget::itemDoubleClicked, btnOK, &QPushButton::click);
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnReset, &QPushButton::clicked, this, guarded(&TXPortListDlg::btnResetClick));
    connect(btnChangeIP, &QPushButton::clicked, this, guarded(&TXPortListDlg::btnChangeIPClick));
}

TXPortListDlg::~TXPortListDlg() = default;

void TXPortListDlg::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Searched once the window is on the screen, so that it shows meanwhile.
    m_searching = true;
    QTimer::singleShot(0, this, [this] { runGuarded(m_dialogs, [this] { FormShow(); }); });
}

void TXPortListDlg::FormShow()
{
    // Each showing replaces the port, so its timing and broadcast settings come fresh from the
    // defaults.
    m_xport = std::make_unique<TXPort>();
    Search();
}

void TXPortListDlg::Search()
{
    m_searching = true;
    // Done resets m_searching on every exit, including an exception thrown out of TXPort::Search.
    struct Done {
        bool &flag;
        ~Done() { flag = false; }
    } done{m_searching};
    TWaitCursor cursor;
    lbxIPList->clear();
    // FormShow normally made the port already; this covers a Search called without one.
    if (!m_xport) m_xport = std::make_unique<TXPort>();
    if (m_xport->Search() > 0) {
        lbxIPList->addItems(m_xport->found());
        lbxIPList->show();
    } else {
        lbxIPList->hide();
    }
    cursor.restore();
    // clear() dropped the selection, so the buttons that need one stay disabled until
    // selectionChanged enables them.
    for (QPushButton *b : {btnOK, btnReset, btnChangeIP})
        b->setEnabled(false);
}

void TXPortListDlg::selectionChanged()
{
    // A current item can remain after the selection is cleared, so both must hold; the actions use
    // currentItem.
    const bool selected =
        lbxIPList->currentItem() != nullptr && !lbxIPList->selectedItems().isEmpty();
    for (QPushButton *b : {btnOK, btnReset, btnChangeIP})
        b->setEnabled(selected);
}

QString TXPortListDlg::selectedIP() const
{
    const QListWidgetItem *item = lbxIPList->currentItem();
    // The entry text is split back into its parts; with no current item, both getters give an
    // empty string.
    return item ? FoundEntryIP(item->text()) : QString();
}

QString TXPortListDlg::selectedMAC() const
{
    const QListWidgetItem *item = lbxIPList->currentItem();
    return item ? FoundEntryMAC(item->text()) : QString();
}

void TXPortListDlg::btnResetClick()
{
    // Declining returns before any connection is made.
    if (!m_dialogs.question(QLatin1String(NetModuleText::ResetQuestion))) return;
    TWaitCursor cursor;
    if (!m_xport) m_xport = std::make_unique<TXPort>();
    // A false result shows CannotConnect; an ESocketError from FactoryReset leaves this method
    // instead.
    if (!m_xport->FactoryReset(selectedIP())) {
        cursor.restore();
        m_dialogs.information(QLatin1String(NetModuleText::CannotConnect));
        return;
    }
    // The module restarts with its factory settings meanwhile.
    m_progress.start(QStringLiteral("Restoring Default Network Settings..."), QString(),
                     ResetSteps);
    // step runs from 0 to ResetSteps inclusive, so the bar starts empty and ends full after 21
    // pauses of ModuleStepMs() each.
    for (int step = 0; step <= ResetSteps; ++step) {
        m_progress.setBar(ResetSteps, step);
        TXPort::Pause(ModuleStepMs());
    }
    m_progress.finish();
    // The new search lists the module as it now answers, or not at all if it has not come back
    // yet.
    Search();
}

void TXPortListDlg::btnChangeIPClick()
{
    // The assignment dialog gets the MAC of the current entry; only an accepted assignment starts
    // a new search.
    m_assign.edtMAC->setText(selectedMAC());
    if (m_dialogs.exec(m_assign) == QDialog::Accepted) Search();
}

void TXPortListDlg::done(int result)
{
    // Releasing the port closes its sockets while the window is closed; FormShow makes a new one
    // on the next showing.
    m_xport.reset();
    QDialog::done(result);
}
