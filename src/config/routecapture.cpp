/*
 * Turns a sentence's TAG source into an input mask and passes its address, that mask and its
 * source number to TMuxConfig::CaptureRoute.
 */
#include "config/routecapture.h"
#include "config/muxconfig.h"
#include "nmea/sentence.h"

uint16_t CaptureInputMask(const TSentence &s)
{
    if (s.SourceKind == skNumber) return 0x80;
    if (s.SourceKind != skChannel || s.SourceChannel == 0) return 0;
    // Channels beyond 16 have no bit in the mask.
    const int shift = s.SourceChannel - 1;
    // Channel 3 gives shift 2 and mask 0x04.
    return shift < 16 ? uint16_t(1u << shift) : 0;
}

void CaptureSentence(TMuxConfig &config, const TSentence &s)
{
    config.CaptureRoute(QString::fromLatin1(s.Address), CaptureInputMask(s), s.SourceNumber);
}
