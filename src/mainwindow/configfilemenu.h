#pragma once
// The File menu's configuration commands and files dropped on the window:
// load a configuration file and write it into the device, save the model to
// a file, send the lines of a text file.

#include <QObject>
#include <QString>
#include <QStringList>

class TMainForm;
class TMuxConfig;
class TMuxSession;
class TUserDialogs;

class TConfigFileMenu : public QObject
{
    Q_OBJECT
public:
    // Wires the menu items and takes the window's dropped files.
    TConfigFileMenu(TMainForm &form, TMuxConfig &config, TMuxSession &session, TUserDialogs &dialogs);

    // Handlers, named as on the window.
    void miLoadClick();
    void miSaveClick();
    void miSaveAsClick();
    // Files dropped on the window, in the order given.
    void filesDropped(const QStringList &paths);

    // Writes the whole model into the device. The controls are off while it
    // runs and come back as they were; a silent device ends it with
    // "Multiplexer does not respond".
    void SubmitAll();

    // The current configuration file; empty until one is loaded or saved.
    const QString &fileName() const { return m_fileName; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void setFileName(const QString &name);
    // A file name belongs to the device it was used with; another device's
    // identification forgets it.
    void deviceIdentified();
    void loadAndSubmit(const QString &name);
    void save();
    void sendLines(const QString &path);

    TMainForm &m_form;
    TMuxConfig &m_config;
    TMuxSession &m_session;
    TUserDialogs &m_dialogs;
    QString m_fileName;
    QString m_fileDevice; // name and serial number of that device
};
