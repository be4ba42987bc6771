#include "link/address.h"
#include "common/convert.h"
#include "common/errors.h"

TNetAddress SplitAddress(const QString &address)
{
    TNetAddress result;
    const qsizetype colon = address.indexOf(QLatin1Char(':'));
    if (colon < 0) {
        result.host = address;
        return result;
    }
    const QString portText = address.mid(colon + 1);
    const int32_t port = StrToInt(portText.toLatin1());
    // A port outside the 16-bit range would otherwise be cut down silently and
    // reach some other service.
    if (port < 1 || port > 65535)
        throw EConvertError(QStringLiteral("'%1' is not a valid port number").arg(portText));
    result.host = address.left(colon);
    result.port = port;
    return result;
}
