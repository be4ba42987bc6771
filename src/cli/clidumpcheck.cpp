/*
 * Watches a configuration read on a session. While the read lasts, each reply is run through
 * CheckDumpReply and counted by table, and messages the session raises are recorded against the
 * reply being read instead of being left to the session. The constructor chains onto the host's
 * reply callback and the destructor puts the previous one back. The object must therefore live
 * only around the read and must not outlive the session holder it references.
 */
#include "cli/clidumpcheck.h"
#include "cli/cliio.h"
#include "cli/clisession.h"
#include "config/validate.h"
#include "nmea/identity.h"
#include "nmea/sentence.h"

TDumpCheck::TDumpCheck(TCliSession &cli) : m_cli(cli), m_previousReply(cli.host().onReply)
{
    cli.host().onReply = [this](const TSentence &s) { reply(s); };
    cli.host().onMessage = [this](const QString &text) { return message(text); };
}

TDumpCheck::~TDumpCheck()
{
    m_cli.host().onReply = m_previousReply;
    m_cli.host().onMessage = {};
}

bool TDumpCheck::reading() const
{
    TMuxSession &s = m_cli.session();
    return s.isOpen() && s.DispatchState() == dsConfig;
}

void TDumpCheck::reply(const TSentence &s)
{
    if (m_previousReply)
        m_previousReply(s);
    if (!reading())
        return;
    // The reply comes here before the session reads it; a message of the
    // session while it does belongs to this reply.
    m_current = ShownSentence(s);
    const QStringList found = CheckDumpReply(s, HasN2K(m_cli.session().Capabilities()));
    m_currentReported = !found.isEmpty();
    m_problems += found;
    // An "R" in the second field marks a table entry. Entries are only counted, so problems() can
    // compare the counts with the table limits.
    const bool entry = s.fieldCount() > 1 && s.Fields->at(1) == "R";
    m_routes += entry && s.Kind == rkRTE;
    m_modbus += entry && s.Kind == rkMB;
    m_mobs += entry && s.Kind == rkMOB;
}

bool TDumpCheck::message(const QString &text)
{
    // A lost link and the like are the session's to tell.
    if (!reading())
        return false;
    // Only the first problem of each reply is recorded, whether CheckDumpReply found it or the
    // session raised it. Returning true claims the message.
    if (!m_currentReported) {
        const QString line = OneLine(text);
        m_problems << (line.contains(m_current) ? line : QStringLiteral("%1: %2").arg(m_current, line));
        m_currentReported = true;
    }
    return true;
}

QStringList TDumpCheck::problems() const
{
    QStringList all = m_problems;
    const struct {
        int count;
        int limit;
        const char *what;
    } tables[] = {{m_routes, TMuxConfig::MaxRoutes, "routes"},
                  {m_modbus, TMuxConfig::MaxModbus, "Modbus entries"},
                  {m_mobs, TMuxConfig::MaxMobs, "AIS MOB entries"}};
    for (const auto &t : tables) {
        if (t.count > t.limit) {
            all << QStringLiteral("the multiplexer reported %1 %2; only the first %3 are kept")
                       .arg(t.count).arg(QLatin1String(t.what)).arg(t.limit);
        }
    }
    return all;
}
