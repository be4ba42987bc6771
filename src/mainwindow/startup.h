#pragma once
// Puts the command-line choices into the window.

#include "link/portchoices.h"
#include "mainwindow/startoptions.h"

class TMainForm;

// Organisation, name and version of the program, before any window. No
// display name: the system would add it to every window title, so that a
// message captioned "TVLConfig3" would read "TVLConfig3 - TVL-Config3".
void SetApplicationIdentity();

// The serial ports to offer: the system's, plus the one named on the command line.
QList<TSerialPortEntry> StartSerialPorts(const TStartOptions &options);
// Sets address, port and choice as a user would. Returns the error text when
// the choice does not exist.
std::optional<QString> ApplyStartOptions(TMainForm &form, const TStartOptions &options);
