/*
 * Builds the events that carry library reports to their receivers. Block data passes through one
 * bounded copy, and the user value, code or receiver that belongs to it is set only when that copy
 * succeeds, so a refused block leaves the defaults of the class. File progress, pictures and login
 * addresses are unpacked or stored in their own ways, because their arguments are not plain
 * blocks.
 */
#include "devicecustomevents.h"

#include "core/logcategories.h"

#include <QtEndian>

#include <cstring>

namespace {

// A copy of a library block, or nothing when it is absent or out of bounds.
bool copyBlock(const void *data, int length, int limit, QByteArray *out)
{
    // The limit is exclusive: with 1024, a block of 1023 bytes is copied and one of 1024 is
    // refused. Length 0 succeeds with empty data, and a refusal leaves *out untouched.
    if (!data || length < 0 || length >= limit)
        return false;
    *out = QByteArray(static_cast<const char *>(data), length);
    return true;
}

} // namespace

QDevDataEvent::QDevDataEvent(int type, const void *data, int length, qintptr userValue)
    : QEvent(QEvent::Type(type))
{
    if (copyBlock(data, length, DevDataEventLimit, &m_data))
        m_user = userValue;
}

DeviceBlockEvent::DeviceBlockEvent(int type, int code, qintptr userValue, const void *data,
                                   int length)
    : QEvent(QEvent::Type(type))
{
    if (copyBlock(data, length, DeviceBlockLimit, &m_data)) {
        m_code = code;
        m_user = userValue;
    }
}

QFileEvent::QFileEvent(int type, int code, const void *data, qintptr userValue, int extra)
    : QEvent(QEvent::Type(type)), m_code(code), m_user(userValue), m_extra(extra)
{
    // For other codes the number travels in the pointer argument itself, so it is cast and must
    // never be dereferenced.
    if (code != ProgressRecordCode) {
        m_value = int(reinterpret_cast<qintptr>(data));
        return;
    }
    // Without a record the event keeps code 402, value 0 and total -1.
    if (!data)
        return;
    // The library's 12-byte progress record: total at 4, code and value as
    // signed bytes at 8 and 9.
    const auto *record = static_cast<const uchar *>(data);
    m_total = qFromLittleEndian<qint32>(record + 4);
    // The record's own code replaces 402. Both bytes are signed, so 0xFF arrives as -1.
    m_code = qint8(record[8]);
    m_value = qint8(record[9]);
}

QRGBImageEvent::QRGBImageEvent(int width, int height, QObject *receiver)
    : QEvent(QEvent::Type(RGBImageEventType)), m_receiver(receiver),
      m_image(width, height, QImage::Format_RGB32)
{}

void QRGBImageEvent::finish(unsigned frameValue)
{
    m_frameValue = frameValue;
    // Both comparisons are strict: 704 x 288 is stretched to 704 x 576, while a picture exactly
    // 700 wide or 300 high stays as it is.
    if (m_image.width() > FieldMinWidth && m_image.height() < FieldMaxHeight) {
        m_image = m_image.scaled(m_image.width(), FieldShownHeight, Qt::IgnoreAspectRatio,
                                 Qt::FastTransformation);
        qCDebug(lcDevice, "w=%d h=%d", m_image.width(), FieldShownHeight);
    }
}

QCrossDayEvent::QCrossDayEvent(int code, const PlayHandle *handle)
    : QEvent(QEvent::Type(CrossDayEventType)), m_code(code), m_handle(handle)
{}

// At most 31 bytes go into the zero-filled 32-byte field, so a terminator always remains; a null
// address leaves the text empty.
QIDLoginEvent::QIDLoginEvent(const char *address, quint16 mediaPort, quint16 webPort)
    : QEvent(QEvent::Type(IDLoginEventType)), m_mediaPort(mediaPort), m_webPort(webPort)
{
    // Up to the terminator only: the text's storage may be shorter than the
    // field.
    if (address)
        std::memcpy(m_address, address, strnlen(address, AddressSize - 1));
}

QByteArray QIDLoginEvent::address() const
{
    return QByteArray(m_address, int(strnlen(m_address, AddressSize)));
}

QP2PLoginEvent::QP2PLoginEvent(qint16 code) : QEvent(QEvent::Type(P2PLoginEventType)), m_code(code)
{}

QQueryLogEvent::QQueryLogEvent(QObject *receiver, const void *data, int length)
    : QEvent(QEvent::Type(QueryLogEventType))
{
    if (copyBlock(data, length, DeviceBlockLimit, &m_data))
        m_receiver = receiver;
}

QPreviewStatus::QPreviewStatus(int type, int status, qintptr userValue)
    : QEvent(QEvent::Type(type)), m_status(status), m_userValue(userValue)
{}
