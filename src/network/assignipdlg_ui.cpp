/*
 * A dialog that assigns an IP address to a network module by its MAC address. OK checks both texts
 * with CheckAssignIP, broadcasts the resulting message through a TXPort, then hides the controls
 * and runs a progress bar while the module restarts, and finally accepts. The TXPort is made on
 * each show and released in done, so it lives only while the dialog is open. The show and OK
 * handlers run through runGuarded with the dialog services.
 */
#include "network/assignipdlg_ui.h"
#include "firmware/progress_ui.h"
#include "mainwindow/guard.h"
#include "network/modulesettings.h"
#include "network/xport_link.h"
#include "ui/waitcursor.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace
{
// The loop below runs 20 pauses of ModuleStepMs, steps 0 to 19, taking the bar from empty to full.
constexpr int AssignSteps = 19;
}

TAssignIPDlg::TAssignIPDlg(TUserDialogs &dialogs, TProgress &progress, QWidget *parent)
    : QDialog(parent), m_dialogs(dialogs), m_progress(progress)
{
    setObjectName(QStringLiteral("AssignIPDlg"));
    setWindowTitle(QStringLiteral("Assign IP Address"));
    lblMAC = new QLabel(QStringLiteral("MAC Address:"), this);
    edtMAC = new QLineEdit(this);
    edtMAC->setObjectName(QStringLiteral("edtMAC"));
    lblIP = new QLabel(QStringLiteral("IP Address:"), this);
    edtIP = new QLineEdit(this);
    edtIP->setObjectName(QStringLiteral("edtIP"));
    btnOK = new QPushButton(QStringLiteral("OK"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));

    auto *grid = new QGridLayout(this);
    grid->addWidget(lblMAC, 0, 0);
    grid->addWidget(edtMAC, 0, 1);
    grid->addWidget(lblIP, 1, 0);
    grid->addWidget(edtIP, 1, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    grid->addLayout(buttons, 2, 0, 1, 2);
    edtMAC->setMinimumWidth(160);

    connect(btnOK, &QPushButton::clicked, this,
            [this] { runGuarded(m_dialogs, [this] { btnOKClick(); }); });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

TAssignIPDlg::~TAssignIPDlg() = default;

void TAssignIPDlg::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    runGuarded(m_dialogs, [this] { FormShow(); });
}

void TAssignIPDlg::FormShow()
{
    m_xport = std::make_unique<TXPort>();
    (edtMAC->text().isEmpty() ? edtMAC : edtIP)->setFocus();
    edtIP->clear();
}

void TAssignIPDlg::btnOKClick()
{
    const TAssignIPCheck check = CheckAssignIP(edtMAC->text(), edtIP->text());
    if (!check.valid()) {
        (check.invalid == TAssignIPCheck::MAC ? edtMAC : edtIP)->setFocus();
        m_dialogs.information(QLatin1String(NetModuleText::InvalidAssignment));
        return;
    }
    // A TXPort is made here too, since btnOKClick can run without a show having made one.
    if (!m_xport) m_xport = std::make_unique<TXPort>();
    TWaitCursor cursor;
    m_xport->SendBroadcast(check.message);
    // The module restarts with its new address meanwhile.
    setControlsVisible(false);
    m_progress.start(QStringLiteral("Assigning IP Address..."), QString(), AssignSteps);
    for (int step = 0; step <= AssignSteps; ++step) {
        m_progress.setBar(AssignSteps, step);
        TXPort::Pause(ModuleStepMs());
    }
    setControlsVisible(true);
    m_progress.finish();
    // The cursor is restored before accept closes the dialog.
    cursor.restore();
    accept();
}

void TAssignIPDlg::setControlsVisible(bool visible)
{
    for (QWidget *w :
         std::initializer_list<QWidget *>{lblMAC, edtMAC, lblIP, edtIP, btnOK, btnCancel})
        w->setVisible(visible);
}

void TAssignIPDlg::done(int result)
{
    // The TXPort is released on every close, by OK, Cancel or otherwise.
    m_xport.reset();
    QDialog::done(result);
}
