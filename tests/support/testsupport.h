#pragma once
// Small helpers shared by the tests.

#include <QByteArray>
#include <QString>

// Writes data to path; fails the calling test on error.
bool writeFile(const QString &path, const QByteArray &data);
QByteArray readFile(const QString &path);
