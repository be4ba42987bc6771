#pragma once
// What a multiplexer can take, checked before anything goes to it: every
// number within its field's range, every text within its capacity and made of
// characters that can travel in a sentence field, every table within the
// device's limit, and a configuration file complete. The rules come from the
// field tables (layouts.h). Widget-free: the command line refuses a file with
// these before it connects, and checks what a device reports while it reads.

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>

class TSentence;

struct TConfigProblem {
    enum Kind {
        Incomplete, // a section or key of a complete configuration is missing, or the file is cut short
        Value,      // a value the device cannot take, or that does not read
        Limit,      // a table with more entries than the device holds
    };
    Kind kind = Value;
    QString text;
};

struct TConfigRules {
    // Ranges of a device with (true) or without (false) NMEA 2000; unknown
    // takes the wider range of the two.
    std::optional<bool> withN2K;
};

// Problems of a configuration file's content in file order: what is missing
// first, then every value and table. Empty when the file can be written into
// a device as it is.
QList<TConfigProblem> CheckConfigurationContent(const QByteArray &content, const TConfigRules &rules = {});

// Problems of one reply of the configuration dump (settings, route, Modbus or
// AIS MOB entry with form "R"): a field that does not convert or is missing,
// a number outside its range, a text the reader would not take or would cut,
// an entry the reader would drop. Empty for every other sentence.
QStringList CheckDumpReply(const TSentence &sentence, bool withN2K);

// A text from a file or a device, shown in a message: bytes outside the
// printable ASCII range as \xNN.
QString ShownText(const QByteArray &text);
// A received sentence so shown, without its checksum.
QString ShownSentence(const TSentence &sentence);
