/*
 * Runs the bootloader programming sequence over a TComm link. exchange sends a request frame and
 * waits for one reply; command also requires that reply to be the acknowledge. ProgramFirmware
 * keeps the link in frame mode for the whole sequence and sends, in this order, start, erase,
 * decryption parameters, each page and the CRC request.
 */
#include "link/bootloader.h"
#include "common/errors.h"
#include "firmware/image.h"
#include "link/comm.h"

#include <QCoreApplication>
#include <algorithm>

namespace {

void letUiBreathe()
{
    // Guarded so the sequence also runs where no application object exists.
    if (QCoreApplication::instance())
        QCoreApplication::processEvents();
}

TBootFrame exchange(TComm &link, const QByteArray &request, const char *timeoutText, int timeoutMs)
{
    SendBootFrame(link, request);
    TBootFrame response;
    if (!ReceiveBootFrame(link, response, timeoutMs))
        throw ECommError(QString::fromLatin1(timeoutText));
    return response;
}

void command(TComm &link, int code, const QByteArray &request, const char *timeoutText, int timeoutMs)
{
    CheckBootResponse(code, exchange(link, request, timeoutText, timeoutMs));
}

// Frame mode must end however the sequence ends, or the link would stay deaf
// to NMEA.
struct FrameModeScope {
    TComm &link;
    explicit FrameModeScope(TComm &l) : link(l) { link.setFrameMode(true); }
    ~FrameModeScope() { link.setFrameMode(false); }
};

} // namespace

void SendBootFrame(TComm &link, const TBootFrame &frame)
{
    link.writeFrame(EncodeBootFrame(frame));
}

void SendBootFrame(TComm &link, const QByteArray &data)
{
    link.writeFrame(EncodeBootFrame(data));
}

bool ReceiveBootFrame(TComm &link, TBootFrame &frame, int timeoutMs)
{
    return link.receiveFrame(frame, timeoutMs);
}

void ProgramFirmware(TComm &link, const TFirmwareImage &image, const TProgressFn &progress, int timeoutMs)
{
    // setFrameMode throws when the link is neither serial nor TCP; the scope then never existed
    // and nothing is undone.
    const FrameModeScope frameMode(link);
    // The start frame gets no reply; only the later requests wait for one.
    SendBootFrame(link, BootStartFrameData());

    const int pages = image.pageCount();
    // The bar ends at the last page index: 347 pages give maximum 346, reached by the final page,
    // and no pages give 0.
    const int barMax = std::max(pages - 1, 0);
    if (progress)
        progress(QStringLiteral("Erasing..."), barMax, 0);
    letUiBreathe();

    command(link, bcErase, BootEraseData(), "Bootloader: Erase command timeout", timeoutMs);
    command(link, bcEncryption, BootEncryptionData(image.header().cryptParams),
            "Bootloader: Encryption command timeout", timeoutMs);

    if (progress)
        progress(QStringLiteral("Programming..."), barMax, 0);
    for (int p = 0; p < pages; ++p) {
        command(link, bcProgramPage, BootProgramPageData(p, image.page(p)), "Bootloader: Programming timeout",
                timeoutMs);
        if (progress)
            progress(QStringLiteral("Programming..."), barMax, p);
        letUiBreathe();
    }

    // Not command: a correct CRC reply is five bytes, which CheckBootResponse would reject.
    CheckCrcResponse(image.header().fileCrc,
                     exchange(link, BootCrcData(), "Bootloader: CRC command timeout", timeoutMs));
}
