#pragma once
// The layout of one multiplexer sentence as a table of fields: how each field
// travels on the wire, which values it may hold, and how the configuration
// file keeps it. The reply reader, the command builders, the configuration
// file and the simulated device all work from these tables, so a layout is
// written down once.
//
// A table describes the fields from field 2 on (field 0 is the address, field
// 1 the form marker). Records are the configuration model itself for the
// settings sentences, and one table entry for the routing, Modbus and AIS MOB
// sentences.

#include "common/convert.h"
#include "common/errors.h"
#include "nmea/sentence.h"

#include <QByteArray>
#include <QList>
#include <cstdint>
#include <limits>
#include <type_traits>

// How a field is written into a sentence and read back from one.
enum class TWire : uint8_t {
    Decimal,    // "%u" (a negative model value wraps); read as a signed 32-bit decimal
    Hex,        // "%0.Nx", N = size; read as hexadecimal
    HexDecimal, // written as Hex, read as Decimal (the host data modes of "$PKLVDR")
    Address,    // as Decimal; "-" on receipt means no address, stored as 255
    Text,       // as it is; on receipt a text longer than its capacity is not taken
    Letter,     // one character, 0 written as an empty field; on receipt the first character
    Flag,       // "R" when set, else empty; on receipt set only by "R"
    Literal,    // always the literal text; on receipt not stored
};

// Extra rules for a received field.
enum class TReceive : uint8_t {
    Plain,
    EntryNeedsExactSize, // the whole entry is ignored unless the field has exactly `size` characters
    ZeroUnlessExactSize, // the value is 0 unless the field has exactly `size` digits
    EmptyIsZero,         // an empty field counts as 0
    EntryNeedsLiteral,   // the whole entry is ignored unless the field equals the literal
    CutToCapacity,       // a longer text is cut to the capacity instead of being ignored
};

// How the configuration file keeps a field.
enum class TFileFormat : uint8_t {
    None,    // not stored
    Decimal, // "%d", with at least `fileDigits` digits
    Hex,     // upper-case hexadecimal with at least `fileDigits` digits
    Text,    // as it is (quoted inside a table entry when it holds a blank, comma or quote)
    Letter,  // one character; 0 is an empty item
    Flag01,  // "1" when set, else "0"
};

template <class R>
struct TField {
    const char *name = "";
    TWire wire = TWire::Decimal;
    int size = 0;            // Hex: least digits; Text: capacity; the exact size of the receive rules
    TReceive receive = TReceive::Plain;
    bool replyOnly = false;  // sent by the device only, never in a command
    const char *literal = "";
    // Allowed values: min..max, max becomes maxN2K on devices with NMEA 2000
    // when that is set; `allowed` narrows further where a list has holes.
    int64_t min = 0;
    int64_t max = 0;
    int64_t maxN2K = -1;
    bool (*allowed)(int64_t) = nullptr;
    // A text's own rule beyond capacity and characters, and how it reads.
    bool (*allowedText)(const QByteArray &) = nullptr;
    const char *textRule = "";
    bool wide = false;       // a 64-bit value
    // What the record's member can hold: a received number outside it would
    // be stored as some other number.
    int64_t typeMin = INT64_MIN;
    int64_t typeMax = INT64_MAX;
    int64_t (*get)(const R &) = nullptr;
    void (*set)(R &, int64_t) = nullptr;
    QByteArray (*getText)(const R &) = nullptr;
    void (*setText)(R &, const QByteArray &) = nullptr;
    // Configuration file: key (settings only), format, default when reading,
    // and the group of hexadecimal values that ends at its first bad value.
    const char *fileKey = nullptr;
    TFileFormat fileFormat = TFileFormat::None;
    int fileDigits = 0;
    int64_t fileDefault = 0;
    int fileGroup = 0;
    int filePos = 0; // position in the "Configuration" section

    bool isText() const { return getText != nullptr; }
    int64_t maxFor(bool withN2K) const { return withN2K && maxN2K >= 0 ? maxN2K : max; }

    TField range(int64_t lo, int64_t hi, int64_t hiWithN2K = -1) const
    {
        TField f = *this;
        f.min = lo;
        f.max = hi;
        f.maxN2K = hiWithN2K;
        return f;
    }
    TField only(bool (*check)(int64_t)) const
    {
        TField f = *this;
        f.allowed = check;
        return f;
    }
    TField onlyText(bool (*check)(const QByteArray &), const char *rule) const
    {
        TField f = *this;
        f.allowedText = check;
        f.textRule = rule;
        return f;
    }
    TField rule(TReceive r, int exactSize = 0) const
    {
        TField f = *this;
        f.receive = r;
        if (exactSize)
            f.size = exactSize;
        return f;
    }
    TField inRepliesOnly() const
    {
        TField f = *this;
        f.replyOnly = true;
        return f;
    }
    // A value of a table entry in the file: the item format.
    TField item(TFileFormat format, int digits = 0) const
    {
        TField f = *this;
        f.fileFormat = format;
        f.fileDigits = digits;
        return f;
    }
    // A key of the "Configuration" section.
    TField key(int pos, const char *k, TFileFormat format, int64_t defaultValue = 0, int digits = 0,
               int group = 0) const
    {
        TField f = item(format, digits);
        f.filePos = pos;
        f.fileKey = k;
        f.fileDefault = defaultValue;
        f.fileGroup = group;
        return f;
    }
};

// One sentence: its address, the reply kind that acknowledges its command, and
// whether a reply that fails to read shows "Parameter error in sentence:".
template <class R>
struct TLayout {
    const char *address = "";
    ReplyKind ack = rkNone;
    bool reportsErrors = true;
    QList<TField<R>> fields;
};

// ---- Field makers: the member pointer gives the record type and the access.

namespace fieldtable_detail {

template <class>
struct Member;
template <class R, class T>
struct Member<T R::*> {
    using Record = R;
    using Type = T;
};
template <auto M>
using RecordOf = typename Member<decltype(M)>::Record;
template <auto M>
using TypeOf = typename Member<decltype(M)>::Type;

template <auto M>
int64_t getNum(const RecordOf<M> &r)
{
    return int64_t(r.*M);
}
template <auto M>
void setNum(RecordOf<M> &r, int64_t v)
{
    r.*M = TypeOf<M>(v);
}
template <auto M>
QByteArray getText(const RecordOf<M> &r)
{
    return (r.*M).toLatin1();
}
template <auto M>
void setText(RecordOf<M> &r, const QByteArray &v)
{
    r.*M = v;
}
template <auto M>
QByteArray getLetter(const RecordOf<M> &r)
{
    const char c = r.*M;
    return c ? QByteArray(1, c) : QByteArray();
}
template <auto M>
void setLetter(RecordOf<M> &r, const QByteArray &v)
{
    r.*M = v.isEmpty() ? char(0) : v[0];
}

template <auto M>
TField<RecordOf<M>> number(const char *name, TWire wire, int digits)
{
    using T = TypeOf<M>;
    TField<RecordOf<M>> f;
    f.name = name;
    f.wire = wire;
    f.size = digits;
    f.wide = sizeof(T) == 8;
    f.min = std::is_signed_v<T> ? int64_t(std::numeric_limits<T>::min()) : 0;
    f.max = f.wide ? INT64_MAX : int64_t(std::numeric_limits<T>::max());
    f.typeMin = f.min;
    f.typeMax = f.max;
    f.get = &getNum<M>;
    f.set = &setNum<M>;
    return f;
}

} // namespace fieldtable_detail

template <auto M>
TField<fieldtable_detail::RecordOf<M>> DecField(const char *name)
{
    return fieldtable_detail::number<M>(name, TWire::Decimal, 0);
}
template <auto M>
TField<fieldtable_detail::RecordOf<M>> HexField(const char *name, int digits)
{
    return fieldtable_detail::number<M>(name, TWire::Hex, digits);
}
template <auto M>
TField<fieldtable_detail::RecordOf<M>> HexDecField(const char *name, int digits)
{
    return fieldtable_detail::number<M>(name, TWire::HexDecimal, digits);
}
template <auto M>
TField<fieldtable_detail::RecordOf<M>> AddressField(const char *name)
{
    return fieldtable_detail::number<M>(name, TWire::Address, 0);
}
template <auto M>
TField<fieldtable_detail::RecordOf<M>> FlagField(const char *name)
{
    TField<fieldtable_detail::RecordOf<M>> f = fieldtable_detail::number<M>(name, TWire::Flag, 0);
    return f.range(0, 1);
}
template <auto M>
TField<fieldtable_detail::RecordOf<M>> TextField(const char *name)
{
    TField<fieldtable_detail::RecordOf<M>> f;
    f.name = name;
    f.wire = TWire::Text;
    f.size = fieldtable_detail::TypeOf<M>::Capacity;
    f.getText = &fieldtable_detail::getText<M>;
    f.setText = &fieldtable_detail::setText<M>;
    return f;
}
template <auto M>
TField<fieldtable_detail::RecordOf<M>> LetterField(const char *name)
{
    TField<fieldtable_detail::RecordOf<M>> f;
    f.name = name;
    f.wire = TWire::Letter;
    f.size = 1;
    f.max = 255; // the character's code; 0 is no letter
    f.getText = &fieldtable_detail::getLetter<M>;
    f.setText = &fieldtable_detail::setLetter<M>;
    return f;
}
template <class R>
TField<R> LiteralField(const char *text)
{
    TField<R> f;
    f.name = text;
    f.wire = TWire::Literal;
    f.literal = text;
    return f;
}

// ---- Reading and writing

// The field as it goes into a sentence.
template <class R>
QByteArray WriteField(const TField<R> &f, const R &r)
{
    switch (f.wire) {
    case TWire::Decimal:
    case TWire::Address:
        return QByteArray::number(uint32_t(f.get(r)));
    case TWire::Hex:
    case TWire::HexDecimal: {
        const int64_t v = f.get(r);
        const uint64_t bits = f.wide ? uint64_t(v) : uint64_t(uint32_t(v));
        return QByteArray::number(qulonglong(bits), 16).toUpper().rightJustified(f.size, '0');
    }
    case TWire::Flag:
        return f.get(r) == 1 ? QByteArray("R") : QByteArray();
    case TWire::Literal:
        return f.literal;
    case TWire::Text:
    case TWire::Letter:
        return f.getText(r);
    }
    return QByteArray();
}

// The number a received field holds; throws EConvertError when it does not
// convert. Only for the number kinds of field.
template <class R>
int64_t ConvertField(const TField<R> &f, const QByteArray &text)
{
    switch (f.wire) {
    case TWire::Hex:
        if (f.receive == TReceive::ZeroUnlessExactSize && text.size() != f.size)
            return 0;
        return f.wide ? int64_t(HexToUInt64(text)) : int64_t(HexToUInt32(text));
    case TWire::Address:
        if (text == "-")
            return 255;
        return StrToInt(text);
    case TWire::Flag:
        return text == "R" ? 1 : 0;
    default:
        if (f.receive == TReceive::EmptyIsZero && text.isEmpty())
            return 0;
        return StrToInt(text);
    }
}

// Whether a received field lets its entry be taken at all.
template <class R>
bool FieldAdmitsEntry(const TField<R> &f, const QByteArray &text)
{
    switch (f.receive) {
    case TReceive::EntryNeedsExactSize:
        return text.size() == f.size;
    case TReceive::EntryNeedsLiteral:
        return text == f.literal;
    default:
        return true;
    }
}

// Stores one received field into the record. Throws EConvertError when it
// does not convert or its number does not fit the record's member.
template <class R>
void ReadField(const TField<R> &f, R &r, const QByteArray &text)
{
    switch (f.wire) {
    case TWire::Literal:
        return;
    case TWire::Text:
        if (text.size() <= f.size || f.receive == TReceive::CutToCapacity)
            f.setText(r, text);
        return;
    case TWire::Letter:
        f.setText(r, text);
        return;
    default: {
        const int64_t v = ConvertField(f, text);
        if (!f.wide && (v < f.typeMin || v > f.typeMax))
            throw EConvertError(QStringLiteral("'%1' does not fit %2").arg(QString::fromLatin1(text),
                                                                           QLatin1String(f.name)));
        f.set(r, v);
    }
    }
}

// Whether a value lies in the field's range on a device with or without NMEA
// 2000. A source address of 255 ("-", none) is the device's to report, never
// a value to set, so it lies outside.
template <class R>
bool InRange(const TField<R> &f, int64_t v, bool withN2K)
{
    return v >= f.min && v <= f.maxFor(withN2K) && (!f.allowed || f.allowed(v));
}

// "$PKLVxx,<form>,<fields>": a command (form "C") leaves out the fields that
// only replies carry.
template <class R>
QByteArray BuildSentence(const TLayout<R> &layout, const R &r, const char *form = "C")
{
    const bool reply = qstrcmp(form, "R") == 0;
    QByteArray out = QByteArray(layout.address) + ',' + form;
    for (const TField<R> &f : layout.fields) {
        if (f.replyOnly && !reply)
            continue;
        out += ',';
        out += WriteField(f, r);
    }
    return out;
}

// Reads the fields of a received sentence into the record, in order, each
// stored as soon as it converts. Throws EConvertError at the first field that
// does not convert or is missing; returns false when the sentence does not
// make an entry (see TReceive), before anything is stored.
template <class R>
bool ReadSentence(const TLayout<R> &layout, R &r, const TSentence &s, bool isReply = true)
{
    for (int i = 0; i < layout.fields.size(); ++i) {
        const TField<R> &f = layout.fields[i];
        if (f.replyOnly && !isReply)
            break;
        if (f.receive == TReceive::EntryNeedsExactSize || f.receive == TReceive::EntryNeedsLiteral) {
            if (!FieldAdmitsEntry(f, s.field(i + 2)))
                return false;
        }
    }
    for (int i = 0; i < layout.fields.size(); ++i) {
        const TField<R> &f = layout.fields[i];
        if (f.replyOnly && !isReply)
            break;
        ReadField(f, r, s.field(i + 2));
    }
    return true;
}
