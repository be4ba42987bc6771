#pragma once
// Configuration replies from the multiplexer, read into the model. A reply is
// read field by field, each value stored as soon as it converts, so a bad
// field leaves the fields before it updated and the ones after it untouched.

#include <QString>

class TMuxConfig;
class TSentence;

struct TReplyResult {
    bool handled = false; // the sentence was a configuration reply with form "R"
    QString error;        // "Parameter error in sentence:..." when a field did not convert
};

// Reads one reply of the configuration dump (and of "$PKLVNA"/"$PKLVND", which
// count in every state). Other sentences, and replies whose form is not "R",
// change nothing. A failure in "$PKLVID", "$PKLVUI" or "$PKLVMOB" is thrown
// (EConvertError); the others report it in the result.
TReplyResult ApplyConfigReply(TMuxConfig &config, const TSentence &sentence);

// Whether the kind belongs to the configuration dump read in dispatch state 3.
bool IsConfigDumpKind(int kind);
