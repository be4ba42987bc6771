#pragma once
// Reading tests/data/netmodule: the settings a golden line names, and the
// messages of an operation.

#include "network/modulesettings.h"
#include "support/golden.h"
#include "support/goldenbytes.h"

#include <QList>

// "ip=.. mask=.. gateway=.. port=.. protocol=tcp|udp-broadcast|udp-directed dest=.."
inline bool goldenSettings(const QByteArray &text, TModuleSettings &s)
{
    for (const auto &[name, value] : parseAssignments(text)) {
        const QString v = QString::fromLatin1(value);
        if (name == "ip")
            s.ip = v;
        else if (name == "mask")
            s.mask = v;
        else if (name == "gateway")
            s.gateway = v;
        else if (name == "port")
            s.port = v;
        else if (name == "dest")
            s.destination = v;
        else if (name == "protocol" &&
                 (value == "tcp" || value == "udp-broadcast" || value == "udp-directed")) {
            s.udp = value != "tcp";
            s.directed = value == "udp-directed";
        } else
            return false;
    }
    return true;
}

// One message of an operation: sent by the tool or by the module.
struct GoldenMessage {
    bool fromTool = true;
    QByteArray bytes;
};

// The "> ", "< " and "+ " lines of an operation block.
inline QList<GoldenMessage> goldenConversation(const GoldenBlock &block, bool *ok)
{
    QList<GoldenMessage> messages;
    *ok = true;
    for (const GoldenLine &line : block.lines) {
        bool good = true;
        const QByteArray bytes = parseGoldenBytes(line.rest, &good);
        if (line.keyword == ">" || line.keyword == "<")
            messages.append({line.keyword == ">", bytes});
        else if (line.keyword == "+" && !messages.isEmpty())
            messages.last().bytes += bytes;
        else
            continue;
        *ok = *ok && good;
    }
    return messages;
}
