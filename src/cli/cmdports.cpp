/*
 * Prints each port caption of a new link, one per line.
 */
#include "cli/clicommands.h"
#include "cli/cliio.h"
#include "link/comm.h"

void RunPorts(TCliIo &io)
{
    const TComm link;
    for (const QString &caption : link.PortCaptions)
        io.out().write(caption.toLocal8Bit() + '\n');
}
