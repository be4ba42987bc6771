#pragma once
// The real dialogs: QMessageBox and QFileDialog, owned by one window.

#include "ui/userdialogs.h"

#include <QPointer>
#include <QWidget>
#include <memory>

class QMessageBox;

class TMessageBoxDialogs : public TUserDialogs
{
public:
    void setParentWidget(QWidget *parent) { m_parent = parent; }

    void information(const QString &text) override;
    void warning(const QString &text) override;
    void error(const QString &text) override;
    bool question(const QString &text) override;
    QString openFileName(const QStringList &filters, int filterIndex) override;
    QString saveFileName(const QStringList &filters, int filterIndex, const QString &extension = {}) override;
    QString saveFileNameAs(const QStringList &filters, int filterIndex, const QString &fileName,
                           const QString &extension = {}) override;
    int exec(QDialog &dialog) override;

    // Texts of the protocol break lines with CR alone; a message box wants LF.
    static QString displayText(const QString &text);

    enum Kind { InformationBox, WarningBox, ErrorBox, QuestionBox };
    // The box each kind of message is shown in, not yet shown.
    std::unique_ptr<QMessageBox> createBox(Kind kind, const QString &text) const;

private:
    QString fileName(bool save, const QStringList &filters, int filterIndex, const QString &preset = {},
                     const QString &extension = {});

    QPointer<QWidget> m_parent;
    // The shared dialogs remember where the user was.
    QString m_lastDirectory;
    QString m_lastSaveFilter;
};
