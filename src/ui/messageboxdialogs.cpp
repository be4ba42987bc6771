/*
 * Implements the user dialogs with QMessageBox and QFileDialog windows parented to m_parent.
 * createBox picks the icon, caption and buttons for each kind, and the four message calls run that
 * box modally and then discard it. The three file calls share fileName, which remembers the last
 * directory and the last save filter between calls, so each dialog opens where the previous one
 * ended.
 */
#include "ui/messageboxdialogs.h"
#include "ui/version.h"

#include <QDialog>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>

QString TMessageBoxDialogs::displayText(const QString &text)
{
    QString shown = text;
    // CRLF is replaced first so it becomes one line break rather than two; lone CRs follow.
    // "a\r\nb\rc" becomes "a\nb\nc".
    shown.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    shown.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return shown;
}

std::unique_ptr<QMessageBox> TMessageBoxDialogs::createBox(Kind kind, const QString &text) const
{
    // Each caption is the whole window title (the program sets no display
    // name for the system to add).
    switch (kind) {
    case WarningBox:
        return std::make_unique<QMessageBox>(QMessageBox::Warning, QStringLiteral("TVLConfig"), displayText(text),
                                             QMessageBox::Ok, m_parent);
    case ErrorBox:
        return std::make_unique<QMessageBox>(QMessageBox::Critical, ApplicationTitle(), displayText(text),
                                             QMessageBox::Ok, m_parent);
    case QuestionBox: {
        auto box = std::make_unique<QMessageBox>(QMessageBox::Warning, QStringLiteral("TVLConfig3"), displayText(text),
                                                 QMessageBox::Yes | QMessageBox::No, m_parent);
        // With No as the default, pressing Enter answers no.
        box->setDefaultButton(QMessageBox::No);
        return box;
    }
    case InformationBox:
    // Any kind not listed falls back to a plain box with no icon.
    default:
        return std::make_unique<QMessageBox>(QMessageBox::NoIcon, ApplicationTitle(), displayText(text),
                                             QMessageBox::Ok, m_parent);
    }
}

void TMessageBoxDialogs::information(const QString &text)
{
    // The box lives only for exec; the unique_ptr deletes it when the statement ends.
    createBox(InformationBox, text)->exec();
}

void TMessageBoxDialogs::warning(const QString &text)
{
    createBox(WarningBox, text)->exec();
}

void TMessageBoxDialogs::error(const QString &text)
{
    createBox(ErrorBox, text)->exec();
}

bool TMessageBoxDialogs::question(const QString &text)
{
    // Only Yes gives true; any other way of closing the box counts as no.
    return createBox(QuestionBox, text)->exec() == QMessageBox::Yes;
}

QString TMessageBoxDialogs::fileName(bool save, const QStringList &filters, int filterIndex, const QString &preset,
                                     const QString &extension)
{
    QFileDialog dialog(m_parent);
    dialog.setDefaultSuffix(extension);
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    dialog.setNameFilters(filters);
    // A valid explicit index wins. Otherwise a save dialog reuses the filter last chosen for
    // saving, if it is still offered; open dialogs do not remember a filter.
    if (filterIndex >= 0 && filterIndex < filters.size())
        dialog.selectNameFilter(filters.at(filterIndex));
    else if (save && filters.contains(m_lastSaveFilter))
        dialog.selectNameFilter(m_lastSaveFilter);
    if (!m_lastDirectory.isEmpty())
        dialog.setDirectory(m_lastDirectory);
    if (!preset.isEmpty())
        dialog.selectFile(preset);
    // Cancelled or nothing selected: an empty string, and the remembered directory and filter stay
    // as they were.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    if (save)
        m_lastSaveFilter = dialog.selectedNameFilter();
    const QString chosen = dialog.selectedFiles().constFirst();
    // The chosen file's absolute directory is where the next dialog opens.
    m_lastDirectory = QFileInfo(chosen).absolutePath();
    return chosen;
}

QString TMessageBoxDialogs::openFileName(const QStringList &filters, int filterIndex)
{
    return fileName(false, filters, filterIndex);
}

QString TMessageBoxDialogs::saveFileName(const QStringList &filters, int filterIndex, const QString &extension)
{
    return fileName(true, filters, filterIndex, {}, extension);
}

QString TMessageBoxDialogs::saveFileNameAs(const QStringList &filters, int filterIndex, const QString &fileName,
                                           const QString &extension)
{
    // The parameter fileName hides the member function, so the call needs this->.
    return this->fileName(true, filters, filterIndex, fileName, extension);
}

int TMessageBoxDialogs::exec(QDialog &dialog)
{
    // Returns the dialog's own result, such as -1 from done(-1) in the About box.
    return dialog.exec();
}
