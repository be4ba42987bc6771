/*
 * Catches EError and standard exceptions thrown from any event handler, shows their message on the
 * error display if one is set or else on standard error, and reports the event as unhandled.
 */
#include "app/application.h"
#include "common/errors.h"
#include "ui/userdialogs.h"

#include <cstdio>

TApplication::TApplication(int &argc, char **argv) : QApplication(argc, argv) {}

void TApplication::show(const QString &text)
{
    if (m_dialogs)
        m_dialogs->error(text);
    else
        std::fprintf(stderr, "%s\n", qPrintable(text));
}

bool TApplication::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const EError &e) {
        show(e.message());
    } catch (const std::exception &e) {
        show(QString::fromLocal8Bit(e.what()));
    }
    return false;
}
