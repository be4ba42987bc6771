#pragma once
// The firmware update as the main window shows it: its message boxes, the
// open dialog on the firmware filter, the progress window, and the controls
// that go off while the update holds the device.

#include "session/firmwareupdate.h"

class TMainForm;
class TProgress;
class TUserDialogs;

class TUpdateWindowView : public TUpdateView
{
public:
    TUpdateWindowView(TMainForm &form, TUserDialogs &dialogs, TProgress &progress);
    ~TUpdateWindowView() override;

    void message(const QString &text) override;
    bool question(const QString &text) override;
    QString chooseFirmwareFile() override;
    void setBusy(bool busy) override;
    void showProgress(const QString &caption, const QString &task) override;
    void progress(const QString &task, int maximum, int position) override;
    void hideProgress() override;

private:
    TMainForm &m_form;
    TUserDialogs &m_dialogs;
    TProgress &m_progress;
    bool m_busy = false;
    bool m_controlsWereEnabled = false;
};
