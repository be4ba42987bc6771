#pragma once
// Files of the command line. An input file is read exactly once, into memory,
// before anything is connected: a pipe (`/dev/stdin`, `<(...)`) or a FIFO
// gives its content only once. An output file is written in one of two ways:
// a regular file is replaced whole once the new content is complete, keeping
// the sections of other programs; anything else (a FIFO, a terminal, a
// character device) is written as a stream and never read.

#include <QByteArray>
#include <QString>

class TCliIo;

// "-" stands for standard input or standard output.
bool IsStandardStream(const QString &path);

struct TCliInput {
    QByteArray data;
    QString error;       // the reason when the file could not be read; empty when it was
    bool opened = false; // the file opened (the error is one of reading it)
    bool ok() const { return error.isEmpty(); }
};

// Reads the whole file, at most `limit` bytes. Beyond the limit the data is
// cut there when `cutAtLimit`, else the read fails.
TCliInput ReadInputOnce(const QString &path, qint64 limit, bool cutAtLimit = false);

// Bytes already read, behind a file name of their own, for code that loads a
// file by name: nothing on disk, so nothing stays behind however the run
// ends. path() is empty where the system offers no such file.
class TMemoryFile
{
public:
    explicit TMemoryFile(const QByteArray &data);
    ~TMemoryFile();
    TMemoryFile(const TMemoryFile &) = delete;
    TMemoryFile &operator=(const TMemoryFile &) = delete;
    QString path() const;

private:
    int m_fd = -1;
};

// The target of a command's file output ("-" or empty: standard output).
class TCliOutput
{
public:
    // An existing file larger than this is not read to keep its sections.
    static constexpr qint64 KeepLimit = 1024 * 1024;

    TCliOutput(const QString &path, TCliIo &io);

    // Before connecting, what can be known without the content: the folder,
    // and the content of an existing regular file. ECliFailure otherwise.
    void prepare();
    // The existing regular file's content (empty otherwise).
    const QByteArray &existing() const { return m_existing; }
    // Writes the content; ECliFailure "Unable to write to FILE: reason".
    void write(const QByteArray &content);

private:
    enum Kind { StandardOutput, Regular, Stream };
    [[noreturn]] void fail(const QString &reason) const;
    void writeRegular(const QByteArray &content);
    void writeStream(const QByteArray &content);

    QString m_path;
    QString m_target; // a regular file's path with its links resolved
    TCliIo &m_io;
    Kind m_kind = StandardOutput;
    QByteArray m_existing;
};
