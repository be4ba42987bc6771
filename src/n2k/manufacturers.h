#pragma once
// NMEA 2000 manufacturer names, indexed by the 11-bit manufacturer code.

#include <QByteArray>
#include <QList>
#include <QString>

inline constexpr int ManufacturerCodeCount = 2048;

// Lines "code\tname" (CR LF or LF). A line whose code is not a number below
// 2048 is ignored; the name is cut to 255 characters. Always 2048 entries.
QList<QString> ParseManufacturerTable(const QByteArray &text);

// The built-in table (resource "MFRCODES"), read once.
const QList<QString> &ManufacturerNames();
