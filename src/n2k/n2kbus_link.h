#pragma once
// Ties the NMEA 2000 device list to a session: the list's requests and the
// info window's changes go straight to the link (not through the session's
// send path: nothing is awaited or logged for them), and the session's
// replies and identifications reach the list. The desktop window and the
// command-line tool each create one beside their session and call it from
// their TSessionHost::n2kSentence and n2kReset.

#include <QByteArray>

class TMuxSession;
class TN2KDeviceList;
class TSentence;
class TSessionHost;

class TN2KBusLink
{
public:
    // host hears of a write that found the connection gone.
    TN2KBusLink(TN2KDeviceList &list, TMuxSession &session, TSessionHost &host);
    ~TN2KBusLink();
    TN2KBusLink(const TN2KBusLink &) = delete;
    TN2KBusLink &operator=(const TN2KBusLink &) = delete;

    TN2KDeviceList &list() { return m_list; }

    void n2kSentence(const TSentence &sentence);
    // Every identification clears the list; a device with an NMEA 2000 port
    // is scanned at once.
    void n2kReset(bool scan);
    // One sentence to the bus (framed by the link). Nothing goes out while
    // the link is closed or carries bootloader frames.
    void write(const QByteArray &text);

private:
    TN2KDeviceList &m_list;
    TMuxSession &m_session;
    TSessionHost &m_host;
};
