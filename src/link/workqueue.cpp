#include "link/workqueue.h"

#if defined(Q_OS_UNIX)

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>
#if defined(__linux__)
#include <sys/eventfd.h>
#endif

TWorkQueue::TWorkQueue()
{
#if defined(__linux__)
    m_readFd = m_writeFd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
#else
    int fds[2];
    if (::pipe(fds) == 0) {
        for (int fd : fds) {
            ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
            ::fcntl(fd, F_SETFD, FD_CLOEXEC);
        }
        m_readFd = fds[0];
        m_writeFd = fds[1];
    }
#endif
}

TWorkQueue::~TWorkQueue()
{
    if (m_writeFd >= 0 && m_writeFd != m_readFd) ::close(m_writeFd);
    if (m_readFd >= 0) ::close(m_readFd);
}

void TWorkQueue::push(TItem item)
{
    // Under m_lock. Only the first closure of a batch needs to wake the
    // worker: it takes all that wait at once.
    const bool wake = m_items.empty();
    m_items.push_back(std::move(item));
    if (!wake) return;
#if defined(__linux__)
    const quint64 one = 1;
    ssize_t n;
    do {
        n = ::write(m_writeFd, &one, sizeof one);
    } while (n < 0 && errno == EINTR);
#else
    const char one = 1;
    ssize_t n;
    do {
        n = ::write(m_writeFd, &one, 1);
    } while (n < 0 && errno == EINTR);
#endif
}

void TWorkQueue::post(std::function<void()> f)
{
    QMutexLocker locker(&m_lock);
    if (!m_closed) push({std::move(f), nullptr});
}

void TWorkQueue::call(const std::function<void()> &f)
{
    bool done = false;
    QMutexLocker locker(&m_lock);
    if (m_closed) return;
    push({f, &done});
    while (!done)
        m_ran.wait(&m_lock);
}

void TWorkQueue::clearSignal()
{
    char drain[64];
    while (::read(m_readFd, drain, sizeof drain) > 0) {
    }
}

void TWorkQueue::runQueued()
{
    // The signal is cleared before the list is taken: a closure pushed in
    // between finds the list empty again and signals anew.
    clearSignal();
    std::vector<TItem> items;
    {
        QMutexLocker locker(&m_lock);
        items.swap(m_items);
    }
    if (items.empty()) return;
    for (TItem &item : items)
        item.work();
    QMutexLocker locker(&m_lock);
    for (TItem &item : items) {
        if (item.done) *item.done = true;
    }
    m_ran.wakeAll();
}

void TWorkQueue::close()
{
    QMutexLocker locker(&m_lock);
    m_closed = true;
    // Closures being run now are marked by runQueued(); those still waiting
    // are dropped, and whoever waits on them goes on.
    for (TItem &item : m_items) {
        if (item.done) *item.done = true;
    }
    m_items.clear();
    m_ran.wakeAll();
}

#endif // Q_OS_UNIX
