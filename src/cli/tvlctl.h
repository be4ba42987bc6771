#pragma once
// tvlctl as a function: arguments in, exit status out, output through io.

#include <QStringList>

class TCliIo;
struct TCliRequest;

// arguments without the program name.
int RunTvlctl(const QStringList &arguments, TCliIo &io);
int RunTvlctl(const TCliRequest &request, TCliIo &io);
