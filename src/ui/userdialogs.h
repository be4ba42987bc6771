#pragma once
// Every message box, question and file dialog of the program goes through this
// interface, so that tests can answer them without a modal loop.

#include <QString>
#include <QStringList>

class QDialog;
class QWidget;

class TUserDialogs
{
public:
    virtual ~TUserDialogs() = default;

    // Plain message box.
    virtual void information(const QString &text) = 0;
    // Exclamation icon, caption "TVLConfig".
    virtual void warning(const QString &text) = 0;
    // The top-level error display: an error that no handler caught.
    virtual void error(const QString &text) = 0;
    // Yes/No, warning icon, caption "TVLConfig3". true for Yes.
    virtual bool question(const QString &text) = 0;

    // filters: entries like "Log file (*.txt)"; filterIndex selects one.
    // An empty result means the user cancelled.
    // extension: added to a name typed without one (the dialog asks before
    // it replaces that file); callers add it as well, see WithDefaultExtension.
    virtual QString openFileName(const QStringList &filters, int filterIndex) = 0;
    virtual QString saveFileName(const QStringList &filters, int filterIndex, const QString &extension = {}) = 0;
    // The save dialog with a file name filled in; filterIndex -1 leaves the
    // filter the dialog showed last.
    virtual QString saveFileNameAs(const QStringList &filters, int filterIndex, const QString &fileName,
                                   const QString &extension = {})
    {
        (void)fileName;
        return saveFileName(filters, filterIndex, extension);
    }

    // Runs a modal window of our own and returns its result.
    virtual int exec(QDialog &dialog) = 0;
};

// A name typed without an extension gets the default one ("boat" ->
// "boat.ini"); a name with any extension stays as typed.
QString WithDefaultExtension(const QString &fileName, const QString &extension);
inline constexpr char ConfigurationExtension[] = "ini";
inline constexpr char LogExtension[] = "txt";

// The filters of the main window's shared file dialogs.
QStringList MainSaveFilters();
inline constexpr int LogFileFilter = 1;
// The filters of the main window's shared open dialog.
QStringList MainOpenFilters();
inline constexpr int ConfigurationFileFilter = 0;
inline constexpr int FirmwareFileFilter = 1;
