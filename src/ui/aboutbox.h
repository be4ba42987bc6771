#pragma once
// "About": program name and version, the maker's links, and the hidden way
// out that clears the stored settings (double-click on the program icon,
// result -1).

#include <QDialog>
#include <QLabel>

class TUserDialogs;

// The program icon of the About window; reports double-clicks.
class TIconLabel : public QLabel
{
    Q_OBJECT
public:
    using QLabel::QLabel;
Q_SIGNALS:
    void doubleClicked();

protected:
    void mouseDoubleClickEvent(QMouseEvent *) override { Q_EMIT doubleClicked(); }
};

class TAboutBox : public QDialog
{
    Q_OBJECT
public:
    static constexpr int ClearSettingsResult = -1;

    TAboutBox(TUserDialogs &dialogs, QWidget *parent = nullptr);

    QLabel *ProductName;
    QLabel *Version;
    TIconLabel *ProgramIcon;
    QLabel *lblWebSite;
    QLabel *lblSupport;
    QPushButton *OKButton;

private:
    void ProgramIconDblClick();

    TUserDialogs &m_dialogs;
};
