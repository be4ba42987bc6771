/*
 * Builds a simulated device and its front ends under one context object, which is moved onto a
 * thread of its own when threaded, and sends every public call through call(), which runs the work
 * on that context's thread and waits for it to finish. Each front end is created on first use and
 * takes the output and input baud set so far. setBaud and setInputBaud store the value and pass it
 * to the front ends that already exist. Teardown deletes the network module, the front ends and
 * then the device on that thread, before the thread is stopped.
 */
#include "sim/simhost.h"
#include "sim/simpty.h"
#include "sim/simtcp.h"
#include "sim/simudp.h"

TSimHost::TSimHost(const TSimSettings &settings, bool threaded)
{
    // The context object only fixes which thread the device runs on. It is moved before the thread
    // starts, so nothing made as its child runs anywhere else.
    m_context = new QObject;
    if (threaded) {
        m_thread.setObjectName(QStringLiteral("tvlsim"));
        m_context->moveToThread(&m_thread);
        m_thread.start();
    }
    // The device is a child of the context and is made through call(), so its timers belong to the
    // context's thread.
    call([&] { m_device = new TSimDevice(settings, m_context); });
}

TSimHost::~TSimHost()
{
    // Everything is made and destroyed on the device's thread.
    call([&] {
        // The front ends go before the device: each front end's destructor clears the device's
        // room probe while the device still exists.
        delete m_netModule;
        delete m_tcp;
        delete m_udp;
        delete m_pty;
        delete m_device;
    });
    // When not threaded, the thread was never started, so there is nothing to quit or join.
    if (m_thread.isRunning()) {
        m_thread.quit();
        m_thread.wait();
    }
    delete m_context; // its thread has ended, so any thread may delete it
}

void TSimHost::call(const std::function<void()> &f)
{
    // On the context's own thread f runs directly, since a blocking queued call to that same
    // thread would wait for itself.
    if (QThread::currentThread() == m_context->thread())
        f();
    else
        QMetaObject::invokeMethod(m_context, f, Qt::BlockingQueuedConnection);
}

quint16 TSimHost::listenTcp(quint16 port, const QHostAddress &address)
{
    quint16 result = 0;
    call([&] {
        // The server is made only on the first call; a later call reuses it and calls listen
        // again.
        if (!m_tcp) {
            m_tcp = new TSimTcpServer(m_device);
            m_tcp->setBaud(m_baud);
            m_tcp->setInputBaud(m_inputBaud);
        }
        result = m_tcp->listen(port, address);
    });
    return result;
}

bool TSimHost::startUdp(const QHostAddress &deviceAddress, quint16 devicePort, const QHostAddress &toolAddress,
                        quint16 toolPort)
{
    bool ok = false;
    call([&] {
        if (!m_udp) {
            m_udp = new TSimUdpLink(m_device);
            m_udp->setBaud(m_baud);
            m_udp->setInputBaud(m_inputBaud);
        }
        ok = m_udp->start(deviceAddress, devicePort, toolAddress, toolPort);
    });
    return ok;
}

QString TSimHost::openPty()
{
    QString path;
    call([&] {
        if (!m_pty) {
            m_pty = new TSimPty(m_device);
            m_pty->setBaud(m_baud);
            m_pty->setInputBaud(m_inputBaud);
        }
        path = m_pty->open();
    });
    return path;
}

quint16 TSimHost::startNetModule(quint16 port, const QHostAddress &address)
{
    quint16 result = 0;
    call([&] {
        if (!m_netModule)
            m_netModule = new TSimNetModule(m_device->settings());
        result = m_netModule->start(address, port);
    });
    return result;
}

void TSimHost::setBaud(int bitsPerSecond)
{
    call([&] {
        m_baud = bitsPerSecond;
        // m_baud is kept so that front ends created later start with the same pacing.
        for (TSimFrontEnd *f : {static_cast<TSimFrontEnd *>(m_tcp), static_cast<TSimFrontEnd *>(m_udp),
                                static_cast<TSimFrontEnd *>(m_pty)}) {
            if (f)
                f->setBaud(bitsPerSecond);
        }
    });
}

void TSimHost::setInputBaud(int bitsPerSecond)
{
    call([&] {
        m_inputBaud = bitsPerSecond;
        for (TSimFrontEnd *f : {static_cast<TSimFrontEnd *>(m_tcp), static_cast<TSimFrontEnd *>(m_udp),
                                static_cast<TSimFrontEnd *>(m_pty)}) {
            if (f)
                f->setInputBaud(bitsPerSecond);
        }
    });
}

QList<QByteArray> TSimHost::receivedSentences()
{
    return run([](TSimDevice &d) { return d.receivedSentences(); });
}

int TSimHost::checksumErrors()
{
    return run([](TSimDevice &d) { return d.checksumErrors(); });
}

void TSimHost::setFaults(const TSimFaults &faults)
{
    run([&](TSimDevice &d) { d.setFaults(faults); });
}

TSimFaults TSimHost::faults()
{
    return run([](TSimDevice &d) { return d.faults(); });
}

void TSimHost::sendSentence(const QByteArray &text)
{
    run([&](TSimDevice &d) { d.sendSentence(text); });
}

qint64 TSimHost::peakBacklog()
{
    // With no front end started yet, the result stays 0.
    qint64 peak = 0;
    call([&] {
        for (TSimFrontEnd *f : {static_cast<TSimFrontEnd *>(m_tcp), static_cast<TSimFrontEnd *>(m_udp),
                                static_cast<TSimFrontEnd *>(m_pty)}) {
            if (f)
                peak = qMax(peak, f->peakBacklog());
        }
    });
    return peak;
}
