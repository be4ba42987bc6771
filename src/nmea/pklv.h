#pragma once
// The multiplexer's host protocol: value lists, option word bits, and the
// commands that carry no configuration model values.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>

class TSentence;

// Value lists: the index is what goes over the wire and into the model.
QStringList SpeedItems();
QStringList PrioTimeoutItems();
// input: 1..4; withN2K adds "SeaTalk-STNG" to input 1.
QStringList InputModeItems(int input, bool withN2K);
QStringList HostDataItems();
QStringList PriorityItems(bool withN2K);
QStringList PriorityN2KItems();
QStringList DeviceFunctionItems();

// Input mode indexes with a meaning of their own.
inline constexpr int ModePlainText = 5;
inline constexpr int ModeSeaTalk = 6;
inline constexpr int ModeSeaTalkSTNG = 7;
inline constexpr int ModeVEDirect = 8;

// Default-route source mask bits.
enum RouteSourceBit { rsIn1 = 0, rsIn2 = 1, rsIn3 = 2, rsIn4 = 3, rsConv = 4, rsN2K = 7 };

// One bit of an option word and the control that shows it.
struct OptionBit {
    int bit;
    const char *caption; // empty for bits shown by a combo box or by nothing
    const char *control; // object name of the control; empty when none
};

// Option word ($PKLVOP) bits.
enum OptionBitNo {
    obBlockUnrouted = 0,
    obSeaTalkInput = 1,
    obRawSeaTalk = 2,
    obCheckGpsStatus = 3,
    obNoPinning = 4,
    obTagBlocks = 5,
    obNmeaV15 = 6,
    obModbus = 7,
    obModbusDiagnostics = 8,
    obAisMobAlarm = 9,
    obSeaTalkDepthM = 10,
    obIgnoreDivisor = 11,
    obAisToGnss = 12,
    obTrueWindSog = 15,
    obIntVariation = 16,
};
// N2K option word ($PKLVNO) bits shown by combo boxes.
enum N2KOptionBitNo { nbDepthDBT = 10, nbGnss10Hz = 11, nbAttitudePFEC = 12, nbTrueHeadingTHS = 16,
                      nbUnknownPGNs = 30, nbAllPGNs = 31 };

extern const QList<OptionBit> OptionBits;     // check boxes of the option word
extern const QList<OptionBit> ConversionBits; // check boxes of the conversion word
extern const QList<OptionBit> N2KOptionBits;  // check boxes of the NMEA 2000 option word

// "Parameter error in sentence:\r<fields>", fields joined by commas, a field
// holding a blank, comma or double quote put in double quotes.
QString ParameterErrorText(const TSentence &sentence);

// Commands that do not carry model values.
QByteArray CmdKeepAlive();          // $PKLVCF,A
QByteArray CmdVersion();            // $PKLVVER
QByteArray CmdConfigQuery();        // $PKLVCFQ
QByteArray CmdFactoryReset();       // $PKLVRESET,1
QByteArray CmdBootloader();         // $PKLVRESET
QByteArray CmdStatistics(bool on);  // $PKLVSTAT,C,1 / 0
QByteArray CmdNavDatabase();        // $PKLVDB
QByteArray CmdWiFiFactory();        // $PKLVWI,A
QByteArray CmdWiFiQuery();          // $PKLVWI,Q
QByteArray CmdWiFiWrite(const QString &ssid, const QString &passPhrase, unsigned channel);
QByteArray CmdN2KRequest(unsigned pgn, unsigned destination);          // $PKLVNR
QByteArray CmdN2KAddress(uint64_t name, unsigned newAddress);           // $PKLVNC,C
QByteArray CmdN2KInstance(unsigned address, unsigned device, unsigned system); // $PKLVNI

// Hex formatting as the protocol writes it: upper case, at least `digits`.
QByteArray hexField(uint64_t value, int digits);
