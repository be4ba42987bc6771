// Arbitrary bytes as a configuration file, loaded and written to a device
// as a whole (SubmitAllSteps): every line that would go out must be a valid
// sentence of its layout. That is, "$PKLV" and the address of one of the
// configuration sentences, form "C", exactly as many fields as the layout
// sends in a command, only NMEA field characters in every field (0x20 to
// 0x7D without ! $ * , \ ^), no "*" of its own (the checksum is added on
// the way out), and at most 255 characters once framed, which is all the
// device's line assembler takes. The table deletions are their literal
// texts.

#include "common/errors.h"
#include "config/commands.h"
#include "config/layouts.h"
#include "config/muxconfig.h"
#include "fuzzsupport.h"
#include "nmea/sentence.h"

#include <QFile>
#include <QTemporaryDir>

namespace {

bool fieldChar(char ch)
{
    const auto c = uint8_t(ch);
    return c >= 0x20 && c <= 0x7D && c != '!' && c != '$' && c != '*' && c != ',' && c != '\\' && c != '^';
}

// Fields that a command of this layout carries.
template <class R>
int commandFields(const TLayout<R> &layout)
{
    int n = 2;
    for (const TField<R> &f : layout.fields)
        n += f.replyOnly ? 0 : 1;
    return n;
}

// The number of fields a command with this address has; 0 for none.
int expectedFields(const QByteArray &address)
{
    for (const TLayout<TMuxConfig> &l : SettingLayouts()) {
        if (address == l.address)
            return commandFields(l);
    }
    if (address == RouteLayout().address)
        return commandFields(RouteLayout());
    if (address == ModbusLayout().address)
        return commandFields(ModbusLayout());
    if (address == MobLayout().address)
        return commandFields(MobLayout());
    return 0;
}

void fail(const QByteArray &text, const char *why)
{
    fprintf(stderr, "bad sentence: %s\n", text.toPercentEncoding(" $,.=").constData());
    FuzzFail(why);
}

void checkSentence(const QByteArray &text)
{
    if (text.contains('*'))
        fail(text, "a '*' inside a command");
    const QList<QByteArray> fields = text.split(',');
    const QByteArray &address = fields.first();
    if (fields.size() == 3 && fields[2] == "DELETE") {
        if (address != RouteLayout().address && address != ModbusLayout().address && address != MobLayout().address)
            fail(text, "DELETE of no table");
    } else {
        const int expected = expectedFields(address);
        if (expected == 0)
            fail(text, "unknown address");
        if (fields.size() != expected)
            fail(text, "wrong number of fields for its layout");
    }
    if (fields.size() < 2 || fields[1] != "C")
        fail(text, "form is not C");
    for (qsizetype i = 1; i < fields.size(); ++i) {
        for (char c : fields[i]) {
            if (!fieldChar(c))
                fail(text, "character that cannot travel in a field");
        }
    }
    if (FrameSentence(text).size() > 255)
        fail(text, "longer than the device reads");
}

QString inputPath()
{
    static QTemporaryDir dir;
    if (!dir.isValid())
        FuzzFail("no temporary folder");
    return dir.filePath(QStringLiteral("in.ini"));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString path = inputPath();
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) ||
            file.write(reinterpret_cast<const char *>(data), qint64(size)) != qint64(size))
            return 0;
    }
    TMuxConfig config;
    try {
        config.LoadFromFile(path);
    } catch (const EError &) {
        return 0; // refused: nothing goes out
    }
    for (const TCommandStep &step : SubmitAllSteps(config)) {
        if (!step.text.isEmpty())
            checkSentence(step.text);
    }
    return 0;
}
