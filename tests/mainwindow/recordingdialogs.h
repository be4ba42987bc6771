/*
 * Stands in for the window's user dialogs in tests by overriding every TUserDialogs entry point
 * with code that returns at once. Messages and questions go through record, which appends to the
 * public shown list and then calls onShown. Questions are answered from the answers queue, falling
 * back to defaultAnswer once it is empty. The three file-name calls all end in openFileName, which
 * remembers the filters and index and pops fileNames, giving an empty string when that queue is
 * used up. A test fills the queues and handlers before the window acts and reads the public fields
 * afterwards.
 */
#pragma once
// Dialogs for tests: messages are recorded, questions and file dialogs are
// answered from queues, own modal windows run a test's handler. Nothing
// blocks in a modal loop.

#include "ui/userdialogs.h"

#include <QDialog>
#include <QList>
#include <QStringList>
#include <functional>

class TRecordingDialogs : public TUserDialogs
{
public:
    struct Shown {
        QString kind; // "information", "warning", "error", "question"
        QString text;
        bool operator==(const Shown &) const = default;
    };

    void information(const QString &text) override { record(QStringLiteral("information"), text); }
    void warning(const QString &text) override { record(QStringLiteral("warning"), text); }
    void error(const QString &text) override { record(QStringLiteral("error"), text); }
    bool question(const QString &text) override
    {
        record(QStringLiteral("question"), text);
        return answers.isEmpty() ? defaultAnswer : answers.takeFirst();
    }
    QString openFileName(const QStringList &filters, int filterIndex) override
    {
        lastFilters = filters;
        lastFilterIndex = filterIndex;
        return fileNames.isEmpty() ? QString() : fileNames.takeFirst();
    }
    QString saveFileName(const QStringList &filters, int filterIndex, const QString &extension = {}) override
    {
        lastExtension = extension;
        return openFileName(filters, filterIndex);
    }
    QString saveFileNameAs(const QStringList &filters, int filterIndex, const QString &fileName,
                           const QString &extension = {}) override
    {
        lastPreset = fileName;
        lastExtension = extension;
        return openFileName(filters, filterIndex);
    }
    // Every modal run is counted; with no onExec set, each dialog is treated as cancelled and
    // returns Rejected.
    int exec(QDialog &dialog) override
    {
        ++modalRuns;
        if (onExec)
            return onExec(dialog);
        return QDialog::Rejected;
    }

    QStringList texts() const
    {
        QStringList out;
        for (const Shown &s : shown)
            out << s.text;
        return out;
    }
    // Empties only the recorded messages; queued answers, file names and the last filters and
    // extension stay.
    void clear() { shown.clear(); }

    QList<Shown> shown;
    QList<bool> answers;
    bool defaultAnswer = false;
    QStringList fileNames;
    QStringList lastFilters;
    int lastFilterIndex = -1;
    QString lastPreset;
    QString lastExtension;
    std::function<int(QDialog &)> onExec;
    // Called as each message is shown, while it would be on the screen.
    std::function<void(const Shown &)> onShown;
    int modalRuns = 0;

private:
    void record(const QString &kind, const QString &text)
    {
        shown.append({kind, text});
        if (onShown)
            onShown(shown.last());
    }
};
