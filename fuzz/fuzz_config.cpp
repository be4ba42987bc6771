// Arbitrary bytes as a configuration file: loading never fails on content,
// every entry that is saved is read back unchanged, and from the second
// generation on a save reproduces its file byte for byte.

#include "common/errors.h"
#include "config/muxconfig.h"

#include <QFile>
#include <QTemporaryDir>
#include <cstdlib>

namespace {

QString dirPath(const char *name)
{
    static QTemporaryDir dir;
    if (!dir.isValid())
        std::abort();
    return dir.filePath(QString::fromLatin1(name));
}

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeAll(const QString &path, const char *data, size_t size)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(data, qint64(size)) == qint64(size);
}

// A line break inside a value cannot be stored; it comes back as a blank.
QString stored(const QString &text)
{
    QString s = text;
    s.replace(QLatin1Char('\r'), QLatin1Char(' '));
    return s;
}

void requireSameTables(const TMuxConfig &a, const TMuxConfig &b)
{
    if (a.Routes.size() != b.Routes.size() || a.ModbusTable.size() != b.ModbusTable.size()
        || a.Mobs.size() != b.Mobs.size())
        std::abort();
    for (qsizetype i = 0; i < a.Routes.size(); ++i) {
        const TRoute &x = a.Routes[i];
        const TRoute &y = b.Routes[i];
        if (stored(x.Sentence) != y.Sentence.text() || x.Inputs != y.Inputs || x.Div != y.Div
            || x.Outputs != y.Outputs || x.N2KSource != y.N2KSource)
            std::abort();
    }
    for (qsizetype i = 0; i < a.ModbusTable.size(); ++i) {
        const TModbus &x = a.ModbusTable[i];
        const TModbus &y = b.ModbusTable[i];
        const auto letter = [](char c) { return c == '\r' ? ' ' : c; };
        if (x.Slave != y.Slave || x.Register != y.Register || letter(x.RegisterKind) != y.RegisterKind
            || letter(x.DataType) != y.DataType || x.RFlag != y.RFlag || x.PDigit != y.PDigit
            || letter(x.XdrType) != y.XdrType || letter(x.XdrUnit) != y.XdrUnit
            || stored(x.TransducerId) != y.TransducerId.text())
            std::abort();
    }
    if (a.Options != b.Options || a.Conversions != b.Conversions || a.N2KOptions != b.N2KOptions
        || a.RouteOut1 != b.RouteOut1 || a.RouteOut2 != b.RouteOut2 || a.BaudOut2 != b.BaudOut2
        || a.DIConv != b.DIConv)
        std::abort();
}

void saveFresh(const TMuxConfig &config, const QString &path)
{
    QFile::remove(path);
    config.SaveToFile(path, QStringLiteral("Fuzz"), QStringLiteral("Device"), QStringLiteral("1.0"),
                      QStringLiteral("1"));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString input = dirPath("in.ini");
    const QString first = dirPath("first.ini");
    const QString second = dirPath("second.ini");
    const QString third = dirPath("third.ini");
    if (!writeAll(input, reinterpret_cast<const char *>(data), size))
        return 0;
    try {
        TMuxConfig a;
        a.LoadFromFile(input);
        saveFresh(a, first);
        TMuxConfig b;
        b.LoadFromFile(first);
        requireSameTables(a, b);
        saveFresh(b, second);
        TMuxConfig c;
        c.LoadFromFile(second);
        saveFresh(c, third);
        if (readAll(second) != readAll(third))
            std::abort();
    } catch (const EInOutError &) {
        // The temporary folder ran out of space or similar; not the input's fault.
    }
    return 0;
}
