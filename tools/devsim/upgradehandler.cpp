#include "upgradehandler.h"

#include "dodiv/dodiv.h"
#include "records.h"
#include "simdevice.h"

#include <QTimer>

using namespace dodiv;

namespace {
// A firmware image of this family starts with these bytes.
const QByteArray FirmwareMagic = QByteArrayLiteral("OCFW");
// Largest image the device takes, and the pace of writing it (one percent a
// step, the last tenth of the progress).
constexpr qint64 MaxImage = 64 << 20;
constexpr int WriteStepMs = 30;
} // namespace

UpgradeHandler::UpgradeHandler(SimDevice *device, DeviceSession *session)
    : StreamHandler(device, session)
{
}

UpgradeHandler::~UpgradeHandler()
{
    if (m_owner && m_device)
        m_device->setUpgrading(false);
}

quint32 UpgradeHandler::open(const wire::Message &request, wire::Writer *)
{
    const auto type = request.u32(wire::TType);
    const auto total = request.i64(wire::TTotal);
    if (!type || !total || *total <= 0 || *total > MaxImage)
        return wire::BadRequest;
    m_type = *type;
    m_total = *total;
    m_channelMask = request.u32Or(wire::TChannelMask, 0);
    // A second upgrade is refused after it opened, with its own code.
    m_owner = m_device->setUpgrading(true);
    m_busy = !m_owner;
    return wire::Ok;
}

void UpgradeHandler::start()
{
    if (m_busy)
        end(DODIV_UPGRADE_BUSY);
}

void UpgradeHandler::end(quint32 code)
{
    if (m_ended)
        return;
    m_ended = true;
    notice(code);
    m_device->logUpgrade(code == DODIV_UPGRADE_DONE);
    close();
}

void UpgradeHandler::progress(quint32 percent)
{
    if (int(percent) == m_percent)
        return;
    m_percent = int(percent);
    wire::Writer w(wire::StreamNotice);
    w.u32(wire::TCode, DODIV_UPGRADE_PROGRESS).u32(wire::TValue, percent);
    send(w.finish());
}

void UpgradeHandler::cameraRecord(int total, qint8 code, qint8 value)
{
    DODivProgressRecord r{};
    r.total = total;
    r.code = code;
    r.value = value;
    wire::Writer w(wire::StreamNotice);
    w.u32(wire::TCode, DODIV_PROGRESS_RECORD).bytes(wire::TData, &r, sizeof r);
    send(w.finish());
}

void UpgradeHandler::message(const wire::Message &message)
{
    if (m_ended)
        return;
    if (message.kind == wire::MediaData) {
        const std::string_view data = message.bytes(wire::TData);
        if (m_file.size() + qint64(data.size()) > m_total) {
            end(DODIV_UPGRADE_BROKEN);
            return;
        }
        m_file.append(data.data(), qsizetype(data.size()));
        // The transfer is the first nine tenths; writing the flash the rest.
        progress(quint32(m_file.size() * 90 / m_total));
        return;
    }
    if (message.kind == wire::StreamControl &&
        message.u32Or(wire::TCommand, 0) == wire::EndOfData)
        finishUpgrade();
}

void UpgradeHandler::finishUpgrade()
{
    if (m_file.size() != m_total) {
        end(DODIV_UPGRADE_BROKEN);
        return;
    }
    if (!m_file.startsWith(FirmwareMagic)) {
        end(DODIV_UPGRADE_REFUSED);
        return;
    }
    m_device->setLastFirmware(m_file, m_channelMask);
    writeStep();
}

void UpgradeHandler::writeStep()
{
    if (m_ended)
        return;
    if (m_percent < 100) {
        progress(quint32(m_percent + 1));
        QTimer::singleShot(WriteStepMs, this, &UpgradeHandler::writeStep);
        return;
    }
    if (m_type == 4 || m_type == 5) {
        // Each ticked camera of the recorder takes the image in turn.
        int cameras = 0;
        for (int n = 0; n < qMin(m_device->profile().channels, 32); ++n)
            cameras += (m_channelMask >> n) & 1u;
        for (int i = 0; i < cameras; ++i) {
            cameraRecord(cameras, 0, 50);
            cameraRecord(cameras, 1, 100);
        }
    }
    end(DODIV_UPGRADE_DONE);
}
