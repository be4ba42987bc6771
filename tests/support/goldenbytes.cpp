/*
 * Turns the golden files' hex byte notation into raw bytes, for one line or joined over several
 * lines, and fails as a whole on the first bad token.
 */
#include "support/goldenbytes.h"

QByteArray parseGoldenBytes(const QByteArray &text, bool *ok)
{
    QByteArray out;
    bool good = true;
    // simplified() collapses whitespace, so tabs and double blanks also separate tokens; "0A FF*3"
    // gives 0A FF FF FF.
    for (const QByteArray &token : text.simplified().split(' ')) {
        if (token.isEmpty()) continue;
        const qsizetype star = token.indexOf('*');
        const QByteArray pair = star < 0 ? token : token.left(star);
        bool pairOk = pair.size() == 2, countOk = true;
        const int value = pair.toInt(&pairOk, 16);
        const int count = star < 0 ? 1 : token.mid(star + 1).toInt(&countOk);
        // A count below 1, such as FF*0, is rejected instead of adding no bytes.
        if (pair.size() != 2 || !pairOk || !countOk || count < 1) {
            good = false;
            break;
        }
        out += QByteArray(count, char(value));
    }
    if (ok) *ok = good;
    return good ? out : QByteArray();
}

QByteArray parseGoldenBytes(const QList<QByteArray> &lines, bool *ok)
{
    QByteArray out;
    for (const QByteArray &line : lines) {
        bool good = true;
        out += parseGoldenBytes(line, &good);
        // One bad line empties the whole result.
        if (!good) {
            if (ok) *ok = false;
            return {};
        }
    }
    if (ok) *ok = true;
    return out;
}
