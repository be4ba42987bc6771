/*
 * Rules over a TMuxConfig without widgets: InputsViewOf and RouteFeaturesFor derive what the pages
 * show from the option bits and input 1's mode, and the Store functions move control values into
 * the model. StoreTalkerIds writes each accepted ID before checking the next, while the number
 * stores convert all six texts before writing any.
 */
#include "mainwindow/pagerules.h"
#include "common/convert.h"
#include "config/muxconfig.h"
#include "nmea/identity.h"
#include "nmea/pklv.h"
#include "nmea/sentence.h"

bool ModbusOn(const TMuxConfig &c)
{
    return TestBit(c.Options, obModbus);
}

bool AisMobOn(const TMuxConfig &c)
{
    return TestBit(c.Options, obAisMobAlarm);
}

TInputsView InputsViewOf(const TMuxConfig &c, uint32_t capabilities)
{
    const bool modbus = ModbusOn(c);
    const bool mob = AisMobOn(c);
    TInputsView v;
    v.baudIn1Enabled = !IsSeaTalkMode(c.ModeIn1);
    v.input4Shown = !mob;
    v.mobLabelShown = mob;
    // Input 4's talker ID box hides with the rest of input 4 while the AIS MOB alarm is on.
    v.talkIdShown = {c.ModeIn1 != ModePlainText, c.ModeIn2 != ModePlainText, c.ModeIn3 != ModePlainText,
                     !mob && c.ModeIn4 != ModePlainText};
    v.output2Shown = !modbus;
    v.modbusLabelShown = modbus;
    // The input 4 to output 2 route needs both ends: hidden if either Modbus or the MOB alarm is
    // on.
    v.routeIn4Out2Shown = !modbus && !mob;
    v.routeN2KOut2Shown = HasN2K(capabilities) && !modbus;
    return v;
}

void NormaliseForDisplay(TMuxConfig &c)
{
    if (IsSeaTalkMode(c.ModeIn1))
        c.BaudIn1 = 0;
}

TRouteFeatures RouteFeaturesFor(TRouteFeatures features, const TMuxConfig &c)
{
    // rfN2K and rfWiFiOut pass through from the argument unchanged.
    features.setFlag(rfIn4Free, !AisMobOn(c));
    features.setFlag(rfOut2Free, !ModbusOn(c));
    features.setFlag(rfSeaTalkIn1, IsSeaTalkMode(c.ModeIn1));
    return features;
}

void StoreSpeeds(TMuxConfig &c, TSpeedIndexes &boxes, SpeedBox sender)
{
    // Example: the user picks index 4 in the output 1 box; boxes[sbIn4] becomes 4 too, so the
    // caller can show both boxes alike, and BaudIn4Out1 gets 4. Any other sender only stores.
    if (sender == sbOut1)
        boxes[sbIn4] = boxes[sbOut1];
    else if (sender == sbIn4)
        boxes[sbOut1] = boxes[sbIn4];
    c.BaudIn1 = boxes[sbIn1];
    c.BaudIn2 = boxes[sbIn2];
    c.BaudIn3 = boxes[sbIn3];
    c.BaudIn4Out1 = boxes[sbIn4];
    c.BaudOut2 = boxes[sbOut2];
}

namespace {

constexpr int RouteBits[6] = {rsIn1, rsIn2, rsIn3, rsIn4, rsConv, rsN2K};

} // namespace

uint32_t RouteMaskWith(uint32_t mask, const TRouteBoxes &boxes)
{
    // Box i maps to bit RouteBits[i]; example: box 2 (input 3) sets or clears bit rsIn3.
    for (int i = 0; i < 6; ++i)
        SetBit(mask, RouteBits[i], boxes[i]);
    return mask;
}

bool RouteBoxChecked(uint32_t mask, int box)
{
    return TestBit(mask, RouteBits[box]);
}

QString TalkerIdError(const QString &text)
{
    switch (CheckTalkerId(text)) {
    case tiEmpty:
    case tiValid:
        return {};
    case tiProprietary:
        return QStringLiteral("A Talker ID cannot start with a 'P'");
    case tiIllegal:
        // tiIllegal, and any result not listed, falls out of the switch to the illegal-character
        // message.
        break;
    }
    return QStringLiteral("Illegal character in Talker ID");
}

TTalkerIdStore StoreTalkerIds(TMuxConfig &c, const std::array<QString, 5> &texts)
{
    FixedText<2> *const ids[5] = {&c.TalkID1, &c.TalkID2, &c.TalkID3, &c.TalkID4, &c.TalkIDConv};
    for (int i = 0; i < 5; ++i) {
        const QString error = TalkerIdError(texts[i]);
        // IDs before the refused one are already in the model: text 2 refused leaves TalkID1 and
        // TalkID2 written and TalkID3 on unchanged.
        if (!error.isEmpty())
            return {i, error};
        *ids[i] = texts[i];
    }
    return {};
}

namespace {

// Every text is read before any model field changes, so a field that is no
// number leaves the model as the device has it.
void storeNumbers(const TN2KTexts &texts, const std::array<int32_t *, 6> &fields, int32_t limit,
                  bool keepNoAddress)
{
    std::array<int32_t, 6> values{};
    for (int i = 0; i < 6; ++i) {
        const QString &text = texts[i];
        // With keepNoAddress, "n/a" turns into -1, which the range check below skips.
        values[i] = keepNoAddress && text == QLatin1String(NoAddressText) ? -1 : StrToInt(text.toLatin1());
    }
    for (int i = 0; i < 6; ++i) {
        // Example for addresses (limit 252): "10" stores 10, while "300" and "n/a" keep the
        // model's value.
        if (values[i] >= 0 && values[i] < limit)
            *fields[i] = values[i];
    }
}

} // namespace

void StoreSourceAddresses(TMuxConfig &c, const TN2KTexts &texts)
{
    storeNumbers(texts, {&c.SAHost, &c.SAIn1, &c.SAIn2, &c.SAIn3, &c.SAIn4, &c.SAConv}, 252, true);
}

void StoreDeviceInstances(TMuxConfig &c, const TN2KTexts &texts)
{
    storeNumbers(texts, {&c.DIHost, &c.DIIn1, &c.DIIn2, &c.DIIn3, &c.DIIn4, &c.DIConv}, 256, false);
}

QString SourceAddressText(int32_t address)
{
    // 255 shows as "n/a", the text storeNumbers recognises when reading addresses back.
    return address == 255 ? QStringLiteral("n/a") : QString::number(address);
}
