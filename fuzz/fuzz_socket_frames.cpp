// What the socket client does with one incoming frame: a text frame arrives as text and is read as its
// UTF-8 bytes, a binary frame as its bytes; either is read as one event or skipped.

#include "FuzzCheck.h"

#include "model/SocketEvent.h"

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArrayView frame(reinterpret_cast<const char*>(data), qsizetype(size));
    const QByteArray text = QString::fromUtf8(frame).toUtf8();

    const Decoded<SocketEvent> binary = APIJSON::decode<SocketEvent>(frame);
    const Decoded<SocketEvent> fromText = APIJSON::decode<SocketEvent>(text);
    // Valid JSON is valid UTF-8, which survives the trip through text unchanged.
    if (binary)
        FUZZ_CHECK(fromText && fromText->type == binary->type && fromText->message == binary->message &&
                   fromText->conversation == binary->conversation && fromText->agents == binary->agents);
    return 0;
}
