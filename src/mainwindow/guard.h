#pragma once
// Every entry point from an event (slot, timer, handler) runs its work here:
// an error it raises ends that work and reaches the top-level error display,
// never Qt's event loop.

#include "common/errors.h"
#include "ui/userdialogs.h"

#include <QLoggingCategory>
#include <exception>
#include <utility>

Q_DECLARE_LOGGING_CATEGORY(lcGui)

template <typename Work>
void runGuarded(TUserDialogs &dialogs, Work &&work) noexcept
{
    try {
        std::forward<Work>(work)();
    } catch (const EError &e) {
        qCInfo(lcGui) << "error shown:" << e.message();
        dialogs.error(e.message());
    } catch (const std::exception &e) {
        qCWarning(lcGui) << "unexpected error:" << e.what();
        dialogs.error(QString::fromLocal8Bit(e.what()));
    } catch (...) {
        qCWarning(lcGui) << "unknown error";
        dialogs.error(QStringLiteral("Unexpected error"));
    }
}
