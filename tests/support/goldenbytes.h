#pragma once
// Byte messages of the golden files: hex pairs separated by blanks, "XX*n"
// for the byte XX n times.

#include <QByteArray>
#include <QList>

// Empty with ok false when a token is no hex pair or count.
QByteArray parseGoldenBytes(const QByteArray &text, bool *ok = nullptr);
// The concatenation of several lines of hex.
QByteArray parseGoldenBytes(const QList<QByteArray> &lines, bool *ok = nullptr);
