#pragma once
// The application object: the last line of defence that keeps an error from
// travelling through Qt's event loop, showing it on the top-level error
// display instead.

#include <QApplication>

class TUserDialogs;

class TApplication : public QApplication
{
public:
    TApplication(int &argc, char **argv);
    void setErrorDisplay(TUserDialogs *dialogs) { m_dialogs = dialogs; }
    bool notify(QObject *receiver, QEvent *event) override;

private:
    void show(const QString &text);
    TUserDialogs *m_dialogs = nullptr;
};
