#pragma once
// What the session asks of its owner: the desktop window, the command-line
// tool or a test. Every call comes on the owner's thread; defaults do nothing.

#include <QByteArray>
#include <QList>
#include <QString>
#include <cstdint>

class TSentence;

class TSessionHost
{
public:
    enum MessageKind {
        Information, // plain message box
        Warning,     // exclamation icon, caption "TVLConfig"
        Error,       // the top-level error display
    };

    virtual ~TSessionHost() = default;

    virtual void message(const QString &text, MessageKind kind = Information) = 0;
    // Yes/No with a warning icon, caption "TVLConfig3". true for Yes.
    virtual bool question(const QString &text) = 0;

    // Every received sentence, before the view filter.
    virtual void sentenceReceived(const TSentence &) {}
    // A received sentence that passed the view filter.
    virtual void showSentence(const TSentence &) {}
    // A sentence written to the device: the text as logged, before the link
    // adds its checksum and line end.
    virtual void sentenceSent(const QByteArray &) {}
    // Once after every batch of received lines.
    virtual void refreshViewer() {}
    // Connection, dispatch or configuration state changed.
    virtual void updateWindow() {}
    virtual void setControlsEnabled(bool) {}
    // New capability word: item lists and visibility that depend on it.
    virtual void applyCapabilities() {}
    // Traffic viewer background: normal, or greyed for incompatible firmware.
    virtual void setViewerGreyed(bool) {}
    // The NMEA 2000 source addresses or instances changed.
    virtual void n2kSettingsChanged() {}
    // Every proprietary reply, for the NMEA 2000 device list.
    virtual void n2kSentence(const TSentence &) {}
    // Identification: the device list is to be cleared, and scanned when the
    // device has an NMEA 2000 port.
    virtual void n2kReset(bool scan) { (void)scan; }
    // Lights the overflow lamp of each output whose flag is set; a clear flag
    // leaves its lamp as it is.
    virtual void overflow(bool output1, bool output2) { (void)output1, (void)output2; }
    // Both lamps off (500 ms after the last notice).
    virtual void overflowOff() {}
    // Fields 2 to 7 of a statistics reply, as far as they converted.
    virtual void statistics(const QList<int32_t> &) {}
    // A line went into the traffic log; lines: the log's count so far.
    virtual void logWritten(int32_t lines) { (void)lines; }
    // The user agreed to update incompatible firmware with the built-in image.
    virtual void startAutomaticUpdate() {}
    // "$PKLVLDR" arrived; in dispatch state 5 the update goes on from here.
    virtual void bootloaderAnnounced(uint8_t muxType, bool updateWaiting) { (void)muxType, (void)updateWaiting; }
    // The time-out timer fired while waiting for the bootloader (state 5).
    virtual void bootloaderTimedOut() {}
    // A sentence has been captured into the routing table (dispatch state 1).
    virtual void captureSentence(const TSentence &) {}
    // The link is about to close: a running route capture ends.
    virtual void linkClosing() {}
    // Navigation database entries and WiFi settings replies.
    virtual void navDatabaseEntry(const TSentence &) {}
    virtual void navDatabaseDone() {}
    virtual void wifiSettings(const TSentence &) {}
};
