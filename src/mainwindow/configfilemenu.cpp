/*
 * Loads a configuration file into the model and writes it into the device, saves the model to a
 * file, and handles files dropped on the main window. The current file name is tied to the name
 * and serial of the device known when it was set; identifying a different device forgets it and
 * clears the status panel. Loading and dropping an .ini file both end in loadAndSubmit, which sets
 * the name, loads the file, refreshes the window and then submits with the controls off. Drops are
 * accepted in an event filter on the form and worked on from a zero-delay timer.
 */
#include "mainwindow/configfilemenu.h"
#include "common/errors.h"
#include "config/commands.h"
#include "config/muxconfig.h"
#include "link/comm.h"
#include "mainwindow/guard.h"
#include "mainwindow/mainform.h"
#include "mainwindow/mainformui.h"
#include "session/session.h"
#include "ui/userdialogs.h"
#include "ui/version.h"
#include "ui/waitcursor.h"

#include <QAction>
#include <QApplication>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMimeData>
#include <QTimer>
#include <QUrl>

namespace {

// Every way out of a save shows the window's state again.
class TRefreshOnExit
{
public:
    // Scope guard: the window is refreshed when this object is destroyed, including on an early
    // return or an exception.
    explicit TRefreshOnExit(TMainForm &form) : m_form(form) {}
    ~TRefreshOnExit() { m_form.UpdateMainWindow(); }

private:
    TMainForm &m_form;
};

// Filter index for the first save; Save As passes -1 instead.
constexpr int ConfigurationSaveFilter = 0;

} // namespace

TConfigFileMenu::TConfigFileMenu(TMainForm &form, TMuxConfig &config, TMuxSession &session, TUserDialogs &dialogs)
    : QObject(&form), m_form(form), m_config(config), m_session(session), m_dialogs(dialogs)
{
    const TMainFormUi &u = form.ui();
    // Each action is connected to a lambda that calls its member-function pointer inside
    // runGuarded.
    const std::pair<QAction *, void (TConfigFileMenu::*)()> items[] = {
        {u.miLoad, &TConfigFileMenu::miLoadClick},
        {u.miSave, &TConfigFileMenu::miSaveClick},
        {u.miSaveAs, &TConfigFileMenu::miSaveAsClick},
    };
    for (const auto &[action, handler] : items)
        connect(action, &QAction::triggered, this,
                [this, h = handler] { runGuarded(m_dialogs, [this, h] { (this->*h)(); }); });
    // The form's drag and drop events reach eventFilter below.
    form.installEventFilter(this);
    connect(&session, &TMuxSession::identified, this, &TConfigFileMenu::deviceIdentified);
}

namespace {

QString deviceOf(const TMuxSession &session)
{
    // Name and serial are joined with a newline, so a device with the same name but another serial
    // counts as a different device.
    return session.DeviceName() + QLatin1Char('\n') + session.DeviceSerial();
}

} // namespace

void TConfigFileMenu::setFileName(const QString &name)
{
    m_fileName = name;
    m_fileDevice = deviceOf(m_session);
    m_form.ui().StatusPanels[3]->setText(QStringLiteral("Config file: ") + name);
}

void TConfigFileMenu::deviceIdentified()
{
    // With no file name set, or when the same device is identified again, nothing changes.
    if (m_fileName.isEmpty() || deviceOf(m_session) == m_fileDevice)
        return;
    m_fileName.clear();
    m_form.ui().StatusPanels[3]->setText(QStringLiteral("Config file:"));
}

void TConfigFileMenu::miLoadClick()
{
    const QString name = m_dialogs.openFileName(MainOpenFilters(), ConfigurationFileFilter);
    if (name.isEmpty())
        return;
    loadAndSubmit(name);
}

void TConfigFileMenu::loadAndSubmit(const QString &name)
{
    // The name is recorded before the file is read, and it is tied to the device identified at
    // that moment.
    setFileName(name);
    m_config.LoadFromFile(name);
    m_form.UpdateMainWindow();
    SubmitAll();
}

void TConfigFileMenu::SubmitAll()
{
    // A device that was never identified (monitoring only, old firmware)
    // keeps its controls off after the write as before it.
    const bool wasEnabled = m_form.ControlsEnabled();
    m_form.SetControlsEnabled(false);
    {
        TWaitCursor cursor;
        try {
            m_session.runSteps(SubmitAllSteps(m_config));
        } catch (const ETimeOut &e) {
            // The normal cursor is shown again before the error dialog opens; the guard itself
            // still ends at the close of the block.
            cursor.restore();
            m_dialogs.error(e.message());
        }
    }
    // Controls come back only if they were on before and the link is still open, so a link that
    // closed during the write leaves them off.
    m_form.SetControlsEnabled(wasEnabled && m_session.isOpen());
}

void TConfigFileMenu::miSaveClick()
{
    TRefreshOnExit refresh(m_form);
    // Only the first save asks for a name; an empty result means the dialog was cancelled, and the
    // name stays unset.
    if (m_fileName.isEmpty()) {
        const QString ini = QLatin1String(ConfigurationExtension);
        const QString name = WithDefaultExtension(
            m_dialogs.saveFileName(MainSaveFilters(), ConfigurationSaveFilter, ini), ini);
        if (name.isEmpty())
            return;
        setFileName(name);
    }
    save();
}

void TConfigFileMenu::miSaveAsClick()
{
    TRefreshOnExit refresh(m_form);
    const QString ini = QLatin1String(ConfigurationExtension);
    // Save As always asks, starting from the current name; cancelling keeps the old name.
    const QString name = WithDefaultExtension(m_dialogs.saveFileNameAs(MainSaveFilters(), -1, m_fileName, ini), ini);
    if (name.isEmpty())
        return;
    setFileName(name);
    save();
}

void TConfigFileMenu::save()
{
    // The file's header records the tool's version and the device's name, version text and serial
    // as the session knows them now.
    m_config.SaveToFile(m_fileName, QStringLiteral("Trevalo-3 Configuration Tool V") + ProgramVersionText(),
                        m_session.DeviceName(), m_session.VersionText(), m_session.DeviceSerial());
}

void TConfigFileMenu::filesDropped(const QStringList &paths)
{
    for (const QString &path : paths) {
        const QString suffix = QFileInfo(path).suffix();
        // The suffix test is case-sensitive, so "INI" or "TXT" files are skipped, as are files
        // with any other suffix.
        if (suffix == QLatin1String("ini")) {
            // Unlike miLoadClick, the routes, Modbus and MOB entries are emptied before the file
            // is loaded.
            m_config.ClearRoutes();
            m_config.ClearModbus();
            m_config.ClearMobs();
            loadAndSubmit(path);
        } else if (suffix == QLatin1String("txt")) {
            sendLines(path);
        }
    }
}

void TConfigFileMenu::sendLines(const QString &path)
{
    QFile file(path);
    // The exception leaves filesDropped, so any files dropped after this one are not worked on.
    if (!file.open(QIODevice::ReadOnly))
        throw EInOutError(QStringLiteral("Unable to read %1").arg(path));
    while (!file.atEnd()) {
        QByteArray line = file.readLine();
        // LF, CRLF and stray CR endings are all stripped; every line, even an empty one, is
        // written.
        while (line.endsWith('\n') || line.endsWith('\r'))
            line.chop(1);
        m_session.link().Write(line);
    }
}

bool TConfigFileMenu::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != &m_form)
        return false;
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        auto *drag = static_cast<QDragMoveEvent *>(event);
        // The action is accepted only when the form takes drops and the data carries URLs, but the
        // event is consumed either way.
        if (m_form.acceptDrops() && drag->mimeData()->hasUrls())
            drag->acceptProposedAction();
        return true;
    }
    case QEvent::Drop: {
        auto *drop = static_cast<QDropEvent *>(event);
        if (!m_form.acceptDrops() || !drop->mimeData()->hasUrls())
            return true;
        QStringList paths;
        const QList<QUrl> urls = drop->mimeData()->urls();
        for (const QUrl &url : urls) {
            // URLs that are not local files are skipped.
            if (url.isLocalFile())
                paths << url.toLocalFile();
        }
        drop->acceptProposedAction();
        // The files are worked on once the drop has ended: loading one
        // waits for the device, which must not hold up the drag's source.
        QTimer::singleShot(0, this, [this, paths] { runGuarded(m_dialogs, [this, &paths] { filesDropped(paths); }); });
        return true;
    }
    default:
        return false;
    }
}
