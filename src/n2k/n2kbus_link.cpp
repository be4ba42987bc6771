/*
 * Forwards between the device list and a session: the list's requests go out through write, its
 * open test asks the session, and replies and identifications from the session reach the list.
 */
#include "n2k/n2kbus_link.h"
#include "common/errors.h"
#include "link/comm.h"
#include "n2k/devicelist.h"
#include "session/session.h"
#include "session/sessionhost.h"

TN2KBusLink::TN2KBusLink(TN2KDeviceList &list, TMuxSession &session, TSessionHost &host)
    : m_list(list), m_session(session), m_host(host)
{
    m_list.setLink([this](const QByteArray &text) { write(text); },
                   [this] { return m_session.isOpen(); });
}

TN2KBusLink::~TN2KBusLink()
{
    // The list's callbacks capture this, so they are removed before the link goes away.
    m_list.setLink({}, {});
}

void TN2KBusLink::n2kSentence(const TSentence &sentence)
{
    m_list.HandleSentence(sentence);
}

void TN2KBusLink::n2kReset(bool scan)
{
    m_list.Clear();
    if (scan) m_list.StartScan();
}

void TN2KBusLink::write(const QByteArray &text)
{
    TComm &link = m_session.link();
    // Bootloader frame mode and a closed link drop the text without a word.
    if (!m_session.isOpen() || link.frameMode()) return;
    try {
        // On a lost socket the session is disconnected and the host shows a message.
        link.Write(text);
    } catch (const ESocketError &) {
        // The same end as for any other write that finds the peer gone; the
        // scan stops at its next tick.
        m_session.disconnectLink();
        m_host.message(QStringLiteral("TCP Connection lost"));
    }
}
