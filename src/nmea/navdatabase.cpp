#include "nmea/navdatabase.h"
#include "nmea/sentence.h"

std::optional<TNavDBEntry> ReadNavDBEntry(const TSentence &s)
{
    if (s.Kind != rkDB || s.fieldCount() < 2 || s.Fields->at(1) != "R") return std::nullopt;
    // Nothing else depends on these lines, so a short one is shown as far as
    // it goes rather than refused.
    auto text = [&s](int i) {
        return i < s.fieldCount() ? QString::fromLatin1(s.Fields->at(i)) : QString();
    };
    return TNavDBEntry{text(2), text(3), text(4)};
}
