/*
 * Builds the About dialog in code: the icon, a bold enlarged product name, the version text, two
 * link labels and an OK button, all in a fixed-size layout. OK accepts the dialog. A double-click
 * on the icon shows a notice and closes the dialog with ClearSettingsResult; clearing the settings
 * is left to whoever opened the dialog and reads that result.
 */
#include "ui/aboutbox.h"
#include "ui/pictures.h"
#include "ui/userdialogs.h"
#include "ui/version.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

TAboutBox::TAboutBox(TUserDialogs &dialogs, QWidget *parent) : QDialog(parent), m_dialogs(dialogs)
{
    setObjectName(QStringLiteral("AboutBox"));
    setWindowTitle(QStringLiteral("About"));

    ProgramIcon = new TIconLabel(this);
    ProgramIcon->setObjectName(QStringLiteral("ProgramIcon"));
    ProgramIcon->setPixmap(ProgramPicture(48));

    ProductName = new QLabel(QStringLiteral("TVLConfig3"), this);
    ProductName->setObjectName(QStringLiteral("ProductName"));
    QFont big = ProductName->font();
    big.setBold(true);
    // The name is 1.3 times the label's own point size; a 9-point default font becomes 11.7
    // points.
    big.setPointSizeF(big.pointSizeF() * 1.3);
    ProductName->setFont(big);

    Version = new QLabel(QStringLiteral("Version ") + ProgramVersionText(), this);
    Version->setObjectName(QStringLiteral("Version"));

    lblWebSite = new QLabel(QStringLiteral("<a href=\"https://www.kelvaro.example/\">www.kelvaro.example</a>"), this);
    lblWebSite->setObjectName(QStringLiteral("lblWebSite"));
    lblSupport = new QLabel(
        QStringLiteral("<a href=\"mailto:support@kelvaro.example\">support@kelvaro.example</a>"), this);
    lblSupport->setObjectName(QStringLiteral("lblSupport"));
    // Rich text with external links enabled lets a click hand the link to the desktop's browser or
    // mail program, with no handler in this dialog.
    for (QLabel *link : {lblWebSite, lblSupport}) {
        link->setTextFormat(Qt::RichText);
        link->setTextInteractionFlags(Qt::TextBrowserInteraction);
        link->setOpenExternalLinks(true);
    }

    OKButton = new QPushButton(QStringLiteral("OK"), this);
    OKButton->setObjectName(QStringLiteral("OKButton"));
    // As the default button, OK is pressed by Enter.
    OKButton->setDefault(true);

    auto *text = new QVBoxLayout;
    text->addWidget(ProductName);
    text->addWidget(Version);
    text->addSpacing(8);
    text->addWidget(lblWebSite);
    text->addWidget(lblSupport);
    auto *top = new QHBoxLayout;
    top->addWidget(ProgramIcon, 0, Qt::AlignTop);
    top->addSpacing(12);
    top->addLayout(text, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(OKButton);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addSpacing(8);
    layout->addLayout(buttons);
    // SetFixedSize pins the window to the layout's size hint, so the user cannot resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(OKButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(ProgramIcon, &TIconLabel::doubleClicked, this, &TAboutBox::ProgramIconDblClick);
}

void TAboutBox::ProgramIconDblClick()
{
    m_dialogs.information(QStringLiteral("All TVL-Config3 will settings be cleared\rand TVL-Config3 will terminate"));
    // The notice is modal, so the dialog closes only after the user dismisses it; done(-1) makes
    // exec return that value instead of Accepted or Rejected.
    done(ClearSettingsResult);
}
