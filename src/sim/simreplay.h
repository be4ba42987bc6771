#pragma once
// Replays a recorded capture file line by line, byte for byte as recorded
// (a garbled line stays garbled). Only lines that start with "$", "!" or a
// backslash are sent; comments and other text are skipped. The file is read
// as it goes, so a capture of any size costs no memory.

#include "sim/simsource.h"

#include <QFile>
#include <QString>

class TSimReplay : public TSimSource
{
    Q_OBJECT
public:
    explicit TSimReplay(QObject *parent = nullptr);

    // False when the file cannot be opened.
    bool open(const QString &path);
    void setLoop(bool loop) { m_loop = loop; }
    bool loops() const { return m_loop; }
    QString path() const { return m_file.fileName(); }
    int passes() const { return m_passes; }

protected:
    bool nextLine(QByteArray &line) override;

private:
    QFile m_file;
    bool m_loop = false;
    int m_passes = 0;
};
