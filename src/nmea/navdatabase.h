#pragma once
// The navigation database as the device lists it after "$PKLVDB": one
// "$PKLVDB,R,<parameter>,<value>,<source>" line per entry, then "$PKLVRDY".

#include <QString>
#include <optional>

class TSentence;

struct TNavDBEntry {
    QString parameter;
    QString value;
    QString source;

    friend bool operator==(const TNavDBEntry &, const TNavDBEntry &) = default;
};

// The entry of an R line; a field the line lacks is empty. Other forms are
// no entry.
std::optional<TNavDBEntry> ReadNavDBEntry(const TSentence &sentence);
