#pragma once
// A stream descriptor (a connected TCP socket) that the receive worker reads
// itself. Qt's sockets read the descriptor into their own buffer on every
// notification, so the worker could not leave bytes waiting in the kernel
// for a few milliseconds and take them in one read; with the descriptor in
// hand it decides when to watch and when to read. Unix only.

#include <QObject>
#include <QString>

class QSocketNotifier;

class TFdStream : public QObject
{
    Q_OBJECT
public:
    // Takes ownership of fd and makes it non-blocking.
    explicit TFdStream(int fd, QObject *parent = nullptr);
    ~TFdStream() override;

    // Whether readable() is emitted when bytes are waiting.
    void setWatching(bool on);
    bool watching() const;
    // Bytes read (> 0), 0 when none are waiting now, -1 when the stream has
    // ended (peer closed, or an error; errorString() says which).
    qint64 read(char *data, qint64 maxSize);
    // Writes everything, waiting up to timeoutMs for room; false with
    // errorString() set when it cannot.
    bool writeAll(const QByteArray &bytes, int timeoutMs);
    QString errorString() const { return m_error; }

    // Moves a connected socket's descriptor out of a Qt socket: a duplicate
    // is taken before the socket closes its own (a plain close, which leaves
    // the connection up while another descriptor refers to it). -1 on failure.
    static int duplicate(qintptr descriptor);

Q_SIGNALS:
    void readable();

private:
    void failed(int error);

    int m_fd;
    QSocketNotifier *m_notifier;
    QString m_error;
};
