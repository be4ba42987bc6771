/*
 * Passes the session's events to callbacks a command may set; an unset callback makes the event do
 * nothing. Messages are the exception: when no callback takes one, it goes to standard error and
 * is counted. Questions are only logged and answered No.
 */
#include "cli/clihost.h"
#include "cli/cliio.h"
#include "cli/clilog.h"
#include "nmea/sentence.h"

void TCliHost::message(const QString &text, MessageKind)
{
    if (onMessage && onMessage(text))
        return;
    // Counts only messages actually printed, not those a callback took.
    ++m_messages;
    m_io.error(text);
}

bool TCliHost::question(const QString &text)
{
    qCInfo(lcCli) << "answered No:" << OneLine(text);
    return false;
}

void TCliHost::showSentence(const TSentence &sentence)
{
    if (sentence.Kind != rkSTAT && onShown)
        onShown(sentence);
}

void TCliHost::refreshViewer()
{
    if (onBatch)
        onBatch();
}

void TCliHost::n2kSentence(const TSentence &sentence)
{
    if (onReply)
        onReply(sentence);
}

void TCliHost::n2kReset(bool scan)
{
    if (onN2KReset)
        onN2KReset(scan);
}

void TCliHost::bootloaderAnnounced(uint8_t muxType, bool updateWaiting)
{
    if (onBootloader)
        onBootloader(muxType, updateWaiting);
}

void TCliHost::bootloaderTimedOut()
{
    if (onBootloaderTimeOut)
        onBootloaderTimeOut();
}
