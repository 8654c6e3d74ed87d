// What the second family's devices and library hand the client: the first
// byte picks the reader (the library's frame reader, a discovery datagram,
// or a notice or reply for the adapter's parsers and callback in one of the
// context modes); the rest is the input.

#include "device/second/qrmwin.h"
#include "device/second/rmreplies.h"

#include "napi/napi.h"
#include "napi/napijson.h"
#include "napi/napiwire.h"

#include <QCoreApplication>

#include <cstdint>
#include <string_view>

namespace {

void quiet(QtMsgType, const QMessageLogContext &, const QString &) {}

void readFrames(const uint8_t *data, size_t size)
{
    napi::wire::FrameReader reader;
    // In two pieces, as a socket may deliver it.
    reader.append(data, size / 2);
    napi::wire::Frame frame;
    while (reader.next(&frame) == napi::wire::FrameReader::Ok) {
    }
    reader.append(data + size / 2, size - size / 2);
    while (reader.next(&frame) == napi::wire::FrameReader::Ok) {
        uint32_t stream = 0, channel = 0;
        std::string_view media;
        napi::wire::decodeMedia(frame.payload, &stream, &channel, &media);
        Json::Value v;
        napi::parseObject(frame.payload, &v);
    }
}

void readJson(const char *text, size_t size)
{
    Json::Value v;
    if (!napi::parseObject(std::string_view(text, size), &v))
        return;
    rm::alarmsOf(v["PARAM"]);
    rm::frameTimeOf(v["PARAM"]);
    rm::monthItemsOf(v["RESPONSE"]);
    rm::dayItemsOf(v["RESPONSE"]);
    rm::progressOf(v["RESPONSE"]);
    rm::coveringFileOf(v["RESPONSE"], "20240101000000", "20240101235959");
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    qInstallMessageHandler(quiet);
    new QCoreApplication(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    const uint8_t selector = data[0];
    const char *text = reinterpret_cast<const char *>(data + 1);
    const size_t length = size - 1;
    switch (selector % 4) {
    case 0:
        readFrames(data + 1, length);
        break;
    case 1:
        rm::searchRecordOf(QByteArray(text, qsizetype(length)));
        break;
    case 2:
        readJson(text, length);
        break;
    case 3: {
        // The library callback with the input as a notice or as stream data.
        QRMWin adapter;
        const auto mode = StreamContext::Mode((selector >> 2) % 5);
        StreamContext context(&adapter, mode);
        const int type = (selector >> 5) & 1 ? NAPI_CB_DATA : NAPI_CB_NOTICE;
        QRMWin::onJsonCallback(type, &context, text, int32_t(length), (selector >> 6));
        break;
    }
    }
    return 0;
}
