// tvlconfig3: the desktop program.

#include "app/application.h"
#include "mainwindow/guard.h"
#include "mainwindow/mainform.h"
#include "mainwindow/startup.h"
#include "ui/messageboxdialogs.h"

#include <QTimer>
#include <cstdio>

int main(int argc, char **argv)
{
    TApplication app(argc, argv);
    SetApplicationIdentity();

    TStartOptions options;
    bool helpOrVersion = false;
    // Parsing returns text only for help, version or a mistake. Help and version go to standard
    // output with exit status 0, and mistakes go to standard error with status 2.
    if (const auto text = ParseStartOptions(QCoreApplication::arguments(), options, &helpOrVersion)) {
        std::fprintf(helpOrVersion ? stdout : stderr, "%s\n", qPrintable(*text));
        return helpOrVersion ? 0 : 2;
    }

    TMessageBoxDialogs dialogs;
    TMainForm form(dialogs, StartSerialPorts(options));
    dialogs.setParentWidget(&form);
    app.setErrorDisplay(&dialogs);
    if (const auto error = ApplyStartOptions(form, options)) {
        std::fprintf(stderr, "%s\n", qPrintable(*error));
        return 2;
    }
    form.show();
    if (options.connect)
        QTimer::singleShot(0, &form, [&] { runGuarded(dialogs, [&] { form.btnConnectClick(); }); });
    const int result = app.exec();
    // The dialogs are declared after app, so they are destroyed first. Clearing the display here
    // makes a late error fall back to standard error instead of reaching a destroyed object.
    app.setErrorDisplay(nullptr);
    return result;
}
