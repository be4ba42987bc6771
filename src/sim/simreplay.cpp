/*
 * Opens a capture file and hands TSimSource one sentence line at a time, counting each end of file
 * as a pass and rewinding when looping.
 */
#include "sim/simreplay.h"
#include "sim/simlog.h"

TSimReplay::TSimReplay(QObject *parent) : TSimSource(parent) {}

bool TSimReplay::open(const QString &path)
{
    m_file.close();
    m_file.setFileName(path);
    m_passes = 0;
    if (!m_file.open(QIODevice::ReadOnly)) {
        qCWarning(lcSim) << "cannot open capture" << path << m_file.errorString();
        return false;
    }
    return true;
}

bool TSimReplay::nextLine(QByteArray &line)
{
    if (!m_file.isOpen())
        return false;
    // A file without a single sentence must not spin forever when looping.
    bool wrapped = false;
    for (;;) {
        if (m_file.atEnd()) {
            ++m_passes;
            if (!m_loop || wrapped)
                return false;
            m_file.seek(0);
            wrapped = true;
        }
        line = m_file.readLine(4096);
        while (line.endsWith('\n') || line.endsWith('\r'))
            line.chop(1);
        // CR LF is appended, so each line goes out framed for the wire whatever line ending the
        // file used.
        if (!line.isEmpty() && (line[0] == '$' || line[0] == '!' || line[0] == '\\')) {
            line += "\r\n";
            return true;
        }
    }
}
