#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QEvent>
#include <QImage>

struct PlayHandle;

// What the device libraries report after a call returned reaches its
// receiver as one of these events, in the receiver's own thread.
//
// User values are pointer-wide: a receiver may pass an object of its own as
// the value that comes back in its events.
//
// An event that carries library data owns a copy of it, made when the event
// is constructed in the library's thread: the library may free or reuse its
// block as soon as the callback returns. A block over the class's limit is
// not copied; the event then arrives empty (see each class).
enum DeviceEventType {
    ConnectStatusEventType = QEvent::User + 0,
    SearchDeviceEventType = QEvent::User + 1,
    ConnectNoticeEventType = QEvent::User + 2,
    RecordSearchItemEventType = QEvent::User + 3,
    RecordSearchDayEventType = QEvent::User + 4,
    PlayStatusEventType = QEvent::User + 5,
    AlarmEventType = QEvent::User + 6,
    UpgradeProgressEventType = QEvent::User + 7,
    DownloadProgressEventType = QEvent::User + 8,
    RGBImageEventType = QEvent::User + 9,
    RemoteReplyEventType = QEvent::User + 10,
    TalkEventType = QEvent::User + 11,
    CrossDayEventType = QEvent::User + 12,
    IDLoginEventType = QEvent::User + 13,
    P2PLoginEventType = QEvent::User + 14,
    InAnalysisEventType = QEvent::User + 15,
    PlayEventType = QEvent::User + 16,
    QueryLogEventType = QEvent::User + 17,
    RMDrawRectEventType = QEvent::User + 18,
    PreviewStatusEventType = QEvent::User + 19,
    PreviewMessageEventType = QEvent::User + 20,
    ParamReplyEventType = QEvent::User + 21
};

// Largest block a QDevDataEvent copies (exclusive), and that of the other
// classes with data.
inline constexpr int DevDataEventLimit = 1024;
inline constexpr int DeviceBlockLimit = 0x100000;

// An event that carries a code and the user value of its operation.
class DeviceCodeEvent : public QEvent
{
public:
    int code() const { return m_code; }
    qintptr userValue() const { return m_user; }

protected:
    DeviceCodeEvent(int type, int code, qintptr userValue)
        : QEvent(QEvent::Type(type)), m_code(code), m_user(userValue)
    {}

private:
    int m_code;
    qintptr m_user;
};

// Connection status (1000), connection notice (1002), player message of a
// playback or local file (1005).
class QConnectEvent : public DeviceCodeEvent
{
public:
    QConnectEvent(int type, int code, qintptr userValue) : DeviceCodeEvent(type, code, userValue) {}
};

// One record of a search: a LAN search result (1001), a record item (1003)
// or a day with records (1004). Without a record, or with one of
// DevDataEventLimit bytes or more, the event carries no data and user value
// 0; a LAN search ends with such an event.
class QDevDataEvent : public QEvent
{
public:
    QDevDataEvent(int type, const void *data, int length, qintptr userValue);

    const QByteArray &data() const { return m_data; }
    int length() const { return int(m_data.size()); }
    qintptr userValue() const { return m_user; }

private:
    QByteArray m_data;
    qintptr m_user = 0;
};

// A code with a copy of a library block. Over DeviceBlockLimit (or with a
// negative length, or without a block) every field is 0; a length of 0
// carries no data and the rest as given.
class DeviceBlockEvent : public QEvent
{
public:
    int code() const { return m_code; }
    qintptr userValue() const { return m_user; }
    const QByteArray &data() const { return m_data; }
    int length() const { return int(m_data.size()); }

protected:
    DeviceBlockEvent(int type, int code, qintptr userValue, const void *data, int length);

private:
    int m_code = 0;
    qintptr m_user = 0;
    QByteArray m_data;
};

// An alarm or status push (1006) or a remote command's reply (1010): code is
// the data type or the command id.
class QAlaramEvent : public DeviceBlockEvent
{
public:
    QAlaramEvent(int type, int code, qintptr userValue, const void *data, int length)
        : DeviceBlockEvent(type, code, userValue, data, length),
          m_arrivedMs(QDateTime::currentMSecsSinceEpoch())
    {}

    // When the library handed the report over (ms since the epoch): the
    // GUI thread may handle it later, and an alarm is listed by when it came.
    qint64 arrivedMs() const { return m_arrivedMs; }
    void setArrivedMs(qint64 ms) { m_arrivedMs = ms; }

private:
    qint64 m_arrivedMs;
};

// Progress of an upgrade (1007) or a download (1008). For code 402 data
// points to the library's 12-byte progress record and is unpacked; for
// every other code data is a number, kept as value with total -1.
class QFileEvent : public QEvent
{
public:
    static constexpr int ProgressRecordCode = 402;

    QFileEvent(int type, int code, const void *data, qintptr userValue, int extra);

    int code() const { return m_code; }
    int value() const { return m_value; }
    int total() const { return m_total; }
    qintptr userValue() const { return m_user; }
    int extra() const { return m_extra; }

private:
    int m_code;
    int m_value = 0;
    int m_total = -1;
    qintptr m_user;
    int m_extra;
};

// One decoded picture (1009). The player writes straight into the image's
// pixels; receivers take a copy through image().
class QRGBImageEvent : public QEvent
{
public:
    // Frames this wide but this low are fields of an interlaced picture: they
    // are shown at the full height.
    static constexpr int FieldMinWidth = 700;
    static constexpr int FieldMaxHeight = 300;
    static constexpr int FieldShownHeight = 576;

    QRGBImageEvent(int width, int height, QObject *receiver);

    QObject *receiver() const { return m_receiver; }
    qintptr userValue() const { return m_user; }
    unsigned frameValue() const { return m_frameValue; }
    QImage image() const { return m_image; }

    // The buffer the player fills: width * 4 bytes per line.
    uchar *pixels() { return m_image.bits(); }
    // Once the picture is complete: keeps the frame value and shows a field
    // at the full height.
    void finish(unsigned frameValue);
    void setTarget(QObject *receiver, qintptr userValue)
    {
        m_receiver = receiver;
        m_user = userValue;
    }

private:
    QObject *m_receiver;
    qintptr m_user = 0;
    QImage m_image;
    unsigned m_frameValue = 0;
};

// The device ended a two-way talk (1011, code 350).
class QTalkEvent : public DeviceCodeEvent
{
public:
    static constexpr int DeviceEndedTalk = 350;

    QTalkEvent(int code, qintptr userValue) : DeviceCodeEvent(TalkEventType, code, userValue) {}
};

// A live stream's clock passed midnight (1012). The handle names the stream;
// it is not owned and may already be stopped when the event is handled, so
// receivers compare it and never dereference it.
class QCrossDayEvent : public QEvent
{
public:
    QCrossDayEvent(int code, const PlayHandle *handle);

    int code() const { return m_code; }
    const PlayHandle *handle() const { return m_handle; }

private:
    int m_code;
    const PlayHandle *m_handle;
};

// Reply of a lookup of a device by its cloud ID (1013).
class QIDLoginEvent : public QEvent
{
public:
    static constexpr int AddressSize = 32;

    // At most AddressSize - 1 bytes of the address, up to its terminator.
    QIDLoginEvent(const char *address, quint16 mediaPort, quint16 webPort);

    QByteArray address() const;
    quint16 mediaPort() const { return m_mediaPort; }
    quint16 webPort() const { return m_webPort; }

private:
    char m_address[AddressSize] = {};
    quint16 m_mediaPort;
    quint16 m_webPort;
};

class QP2PLoginEvent : public QEvent
{
public:
    explicit QP2PLoginEvent(qint16 code);

    qint16 code() const { return m_code; }

private:
    qint16 m_code;
};

// An analytics alarm (1015, types 566 and 568).
class QInAnalysisEvent : public DeviceBlockEvent
{
public:
    QInAnalysisEvent(int code, qintptr userValue, const void *data, int length)
        : DeviceBlockEvent(InAnalysisEventType, code, userValue, data, length)
    {}
};

// The head block of a parameter asked for without waiting (1021): code is
// the parameter id; no data when the device gave none.
class QParamReplyEvent : public DeviceBlockEvent
{
public:
    QParamReplyEvent(int paramId, qintptr userValue, const void *data, int length)
        : DeviceBlockEvent(ParamReplyEventType, paramId, userValue, data, length)
    {}
};

// Connection codes 303, 306 and 307 (1016).
class QPlayEvent : public DeviceCodeEvent
{
public:
    QPlayEvent(int code, qintptr userValue) : DeviceCodeEvent(PlayEventType, code, userValue) {}
};

// A device log reply (1017): the limits of DeviceBlockEvent, the receiver too.
class QQueryLogEvent : public QEvent
{
public:
    QQueryLogEvent(QObject *receiver, const void *data, int length);

    QObject *receiver() const { return m_receiver; }
    const QByteArray &data() const { return m_data; }

private:
    QObject *m_receiver = nullptr;
    QByteArray m_data;
};

// Repaint the overlay rectangles of a second-family local file (1018).
class QRMDrawRectEvent : public QEvent
{
public:
    QRMDrawRectEvent() : QEvent(QEvent::Type(RMDrawRectEventType)) {}
};

// Live stream status (1019) or live player message (1020).
// Codes of a live stream's status notice (event 1019).
namespace PreviewStatusCode {
constexpr int Showing = 202;
constexpr int Refused = 208;
constexpr int Ended = 306;
constexpr int Broken = 308;
// A stream that will carry no more pictures.
constexpr bool isEnd(int code)
{
    return code == Refused || code == Ended || code == Broken;
}
} // namespace PreviewStatusCode

class QPreviewStatus : public QEvent
{
public:
    QPreviewStatus(int type, int status, qintptr userValue = 0);

    int status() const { return m_status; }
    // The user value of the stream's request: tells apart the streams of
    // one receiver.
    qintptr userValue() const { return m_userValue; }

private:
    int m_status;
    qintptr m_userValue;
};
