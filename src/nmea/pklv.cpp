/*
 * Supplies the fixed value lists that fill the combo boxes, the tables that tie option-word bits
 * to the object names of their check boxes, and the builders of command sentences that carry no
 * model values. A combo box's index is its value, so the order of each list must stay as it is.
 * ParameterErrorText turns a parsed TSentence back into its fields for an error message. Every
 * command builder returns bare sentence text with no checksum and no line end.
 */
#include "nmea/pklv.h"
#include "nmea/sentence.h"

QStringList SpeedItems()
{
    return {QStringLiteral("4800"),  QStringLiteral("9600"),  QStringLiteral("19200"),
            QStringLiteral("38400"), QStringLiteral("57600"), QStringLiteral("115200")};
}

QStringList PrioTimeoutItems()
{
    return {QStringLiteral("1 sec."), QStringLiteral("2 sec."),  QStringLiteral("3 sec."),
            QStringLiteral("5 sec."), QStringLiteral("10 sec."), QStringLiteral("30 sec.")};
}

QStringList InputModeItems(int input, bool withN2K)
{
    QStringList items{QStringLiteral("NMEA"),         QStringLiteral("NMEA (ERR)"),
                      QStringLiteral("NMEA (CR/LF)"), QStringLiteral("Text to NMEA"),
                      QStringLiteral("Text to PTXT"), QStringLiteral("Plain Text")};
    // Indexes 0..5 are the same for every input. Input 1 adds SeaTalk at index 6 (ModeSeaTalk)
    // and, with NMEA 2000, SeaTalk-STNG at index 7. Any other input stops at Plain Text, index 5,
    // unless it is input 4.
    if (input == 1) {
        items << QStringLiteral("SeaTalk");
        if (withN2K)
            items << QStringLiteral("SeaTalk-STNG");
    } else if (input == 4) {
        // The two "." entries fill indexes 6 and 7, so that "VE.Direct" lands at index 8, which is
        // ModeVEDirect.
        items << QStringLiteral(".") << QStringLiteral(".") << QStringLiteral("VE.Direct");
    }
    return items;
}

QStringList HostDataItems()
{
    return {QStringLiteral("No"), QStringLiteral("Yes"), QStringLiteral("Override")};
}

QStringList PriorityItems(bool withN2K)
{
    QStringList items{QStringLiteral("--"), QStringLiteral("1"), QStringLiteral("2"),
                      QStringLiteral("3"), QStringLiteral("4")};
    // From index 5 on, the index is no longer the shown number: index 5 is "5", index 6 is "10",
    // and so on up to index 10, which is "200".
    if (withN2K)
        items << QStringLiteral("5") << QStringLiteral("10") << QStringLiteral("20")
              << QStringLiteral("50") << QStringLiteral("100") << QStringLiteral("200");
    return items;
}

QStringList PriorityN2KItems()
{
    return {QStringLiteral("--"), QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"),
            QStringLiteral("4"),  QStringLiteral("5"), QStringLiteral("DI")};
}

QStringList DeviceFunctionItems()
{
    static const char *const names[] = {
        "NMEA 0183 Gateway", "PC Gateway", "AIS", "AIS (< V2)", "Autopilot", "Depth",
        "Depth & Speed", "Display/User Interface/Plotter", "DSC (< V2)", "ECDIS ( < V2)",
        "ECS (< V2)", "EPIRB", "EPIRB (< V2)", "General Purpose Display (< V2)", "Heading (< V2)",
        "Ownship Attitude", "Integrated Instruments (< V2)", "Integrated Navigation (< V2)",
        "Integrated Navigation System", "Man Overboard", "MF/HF Radio (< V2)",
        "Ownship Position (GNSS)", "Ownship Position (Loran C)", "Radar", "Rudder",
        "Satellite Communications", "Speed", "Turn Rate (< V2)", "VHF Radio with DSC",
        "Voyage Data Recorder", "Voyage Data Recorder (< V2)", "Water Temperature",
        "Weather Instrument (< V2)", "Wind/Pressure/Humidity"};
    QStringList items;
    // Each name goes in as Latin-1, and its position in names is the value it stands for.
    for (const char *n : names)
        items << QString::fromLatin1(n);
    return items;
}

// Bits missing from this list, such as 0, 1 and 15, get no check box from this table.
const QList<OptionBit> OptionBits = {
    {2, "Raw SeaTalk (PKLVST)", "chbOptRawST"},
    {3, "Check GPS status", "chbPrioGPSStatus"},
    {4, "Suppress GPS pinning", "chbOptNoPinning"},
    {5, "TAG Blocks", "chbOptTAGBlocks"},
    {6, "Output NMEA V1.5", "chbNmeaV15"},
    {7, "Modbus", "chbOptModbus"},
    {8, "Enable Diagnostics", "chbOptModbusError"},
    {9, "AIS MOB Alarm", "chbOptAISMobAlarm"},
    {10, "SeaTalk depth in meters", "chbOptStDepthM"},
    {11, "Ignore Divisor", "chbNoDiv"},
    {12, "AIS Own Position to GPS data", "chbOptAIStoGNSS"},
    {16, "Use internal variation table", "chbIntVariation"},
};

const QList<OptionBit> ConversionBits = {
    {0, "Heading Magnetic <--> True (HDG <--> HDT)", "chbCnvHDGConv"},
    {1, "Reverse Heading  (HDM/HDG/HDT/THS)", "chbCnvRevHdng"},
    {2, "COG to True Heading (VTG -> HDT)", "chbCnvCOGtoHDT"},
    {3, "VWR <--> MWV", "chbCnvVWRtoMWV"},
    {4, "Apparent to True Wind (MWV,R -> MWV,T)", "chbCnvReltoTheorWind"},
    {5, "Calculate Wind Direction (MWV,T -> MWD)", "chbCnvWindDir"},
    {6, "Reverse Wind Angle (MWV)", "chbCnvRevWind"},
    {7, "GPS Speed to Log Speed (VTG -> VHW)", "chbCnvVTGConv"},
    {8, "Log Speed to GPS Speed (VHW -> VTG)", "chbCnvVHWConv"},
    {9, "Reverse Speed (VBW)", "chbCnvRevSpeed"},
    {10, "Combine Heading and Speed into VHW", "chbCnvHDGInVHW"},
    {11, "HDT <-> THS", "chbCnvHDTtoTHS"},
};

// Bits 10, 12 and 16 are left out here because combo boxes show them (see N2KOptionBitNo).
const QList<OptionBit> N2KOptionBits = {
    {0, "RMC", "chbTxRMC"},
    {1, "GGA", "chbTxGGA"},
    {2, "GLL", "chbTxGLL"},
    {3, "VTG", "chbTxVTG"},
    {4, "GSx", "chbTxGSx"},
    {5, "RMB", "chbTxRMB"},
    {6, "APB", "chbTxAPB"},
    {7, "XTE", "chbTxXTE"},
    {8, "BWx", "chbTxBWX"},
    {9, "ZDA/PGN 126992", "chbTxZDA"},
    {11, "10 Hz", "chbGNSS10Hz"},
    {13, "ZTG", "chbTxZTG"},
    {14, "VBW/VHW (Speed) at 10 Hz", "chbSpeed10Hz"},
    {15, "MDA", "chbTxMDA"},
    {30, "From unknown PGN's", "chbConvUnknownPGNs"},
    {31, "From all PGN's", "chbConvAllPGNs"},
};

QString ParameterErrorText(const TSentence &sentence)
{
    QStringList parts;
    // A sentence without Fields gives the heading alone.
    if (sentence.Fields) {
        for (const QByteArray &f : *sentence.Fields) {
            QString text = QString::fromLatin1(f);
            // Fields are quoted CSV-style. Example: the fields "$PKLVOP", "a b" and x"y give
            // $PKLVOP,"a b","x""y" after the heading.
            if (text.contains(QLatin1Char(' ')) || text.contains(QLatin1Char(',')) ||
                text.contains(QLatin1Char('"'))) {
                text.replace(QLatin1Char('"'), QStringLiteral("\"\""));
                text = QLatin1Char('"') + text + QLatin1Char('"');
            }
            parts << text;
        }
    }
    return QStringLiteral("Parameter error in sentence:\r") + parts.join(QLatin1Char(','));
}

QByteArray hexField(uint64_t value, int digits)
{
    // rightJustified only pads and never truncates. hexField(0xAB, 4) gives "00AB", while
    // hexField(0x12345, 4) keeps all five digits as "12345".
    return QByteArray::number(qulonglong(value), 16).toUpper().rightJustified(digits, '0');
}

QByteArray CmdKeepAlive() { return "$PKLVCF,A"; }
QByteArray CmdVersion() { return "$PKLVVER"; }
QByteArray CmdConfigQuery() { return "$PKLVCFQ"; }
// The trailing ",1" is all that tells a factory reset apart from the plain reset of CmdBootloader.
// The firmware update sends the plain form to reach the bootloader.
QByteArray CmdFactoryReset() { return "$PKLVRESET,1"; }
QByteArray CmdBootloader() { return "$PKLVRESET"; }
QByteArray CmdStatistics(bool on) { return on ? "$PKLVSTAT,C,1" : "$PKLVSTAT,C,0"; }
QByteArray CmdNavDatabase() { return "$PKLVDB"; }
QByteArray CmdWiFiFactory() { return "$PKLVWI,A"; }
QByteArray CmdWiFiQuery() { return "$PKLVWI,Q"; }

QByteArray CmdWiFiWrite(const QString &ssid, const QString &passPhrase, unsigned channel)
{
    // Both strings are converted to Latin-1 and put in as they are, without quoting. Channel 6
    // gives "$PKLVWI,W,<ssid>,<pass phrase>,6".
    return "$PKLVWI,W," + ssid.toLatin1() + ',' + passPhrase.toLatin1() + ',' +
           QByteArray::number(channel);
}

QByteArray CmdN2KRequest(unsigned pgn, unsigned destination)
{
    return "$PKLVNR," + QByteArray::number(pgn) + ',' + QByteArray::number(destination);
}

QByteArray CmdN2KAddress(uint64_t name, unsigned newAddress)
{
    // The NAME is always sent as 16 hex digits, and the address in decimal. Name 0x1A2B with
    // address 35 gives "$PKLVNC,C,0000000000001A2B,35".
    return "$PKLVNC,C," + hexField(name, 16) + ',' + QByteArray::number(newAddress);
}

QByteArray CmdN2KInstance(unsigned address, unsigned device, unsigned system)
{
    return "$PKLVNI," + QByteArray::number(address) + ',' + QByteArray::number(device) + ',' +
           QByteArray::number(system);
}
