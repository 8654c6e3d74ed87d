/*
 * Runs at most one live preview per object and keeps its session and handle as a pair, both set or
 * both null. A page builds a request with forChannel, passes it to start, and only then can
 * register a drawing callback, repaint or read the played time, since these go through the
 * handle's player instance. start and stop also keep the page's running mark in the active edit
 * state, while the destructor ends the preview without touching it.
 */
#include "pagepreview.h"

#include "pageeditstate.h"
#include "remotedeviceinfo.h"

#include "core/devicetime.h"
#include "device/channelstates.h"
#include "device/devicefacade.h"

#include <QPalette>
#include <QWidget>

namespace {
// The device information's 32-bit channel-presence mask.
constexpr int PresenceMask = 124;
} // namespace

bool PagePreview::channelPresent(const RemoteDeviceInfo *info, int channel)
{
    if (!info || channel < 0)
        return false;
    return (DeviceBlocks::u32(info->block, PresenceMask) >> (channel % 32)) != 0;
}

bool PagePreview::start(QLUFactory *session, const RemoteDeviceInfo *info, const Request &request,
                        QWidget *window)
{
    // A running preview is left as it is: to change channel, the page has to call stop first.
    if (m_handle || !session || !window || !channelPresent(info, request.channel))
        return false;
    const PreviewRequest r{request.channel, request.streamType, 0, 1,
                           qintptr(request.receiver), request.receiver, request.buffering};
    const PreviewWindow w{window, 0, 0, 0};
    m_handle = DevStartPreview(session, &r, &w);
    // A failed start keeps no session, so the object is as it was and start can be tried again.
    m_session = m_handle ? session : nullptr;
    if (m_handle)
        mark(true);
    return m_handle != nullptr;
}

void PagePreview::darkenGround(QWidget *area)
{
    area->setAutoFillBackground(true);
    QPalette palette = area->palette();
    // The Window colour shows only because auto-fill is on; a plain child widget does not paint it
    // otherwise.
    palette.setColor(QPalette::Window, QColor(100, 100, 100));
    palette.setColor(QPalette::WindowText, Qt::black);
    area->setPalette(palette);
}

PagePreview::Request PagePreview::forChannel(int channel, const ChannelStates &states, bool plain,
                                             QObject *receiver)
{
    Request request;
    request.channel = channel;
    request.receiver = receiver;
    if (plain) {
        request.streamType = 1;
        request.buffering = 3;
    } else if (!states.available() || states.hasSubStream(channel)) {
        request.streamType = 1;
        request.buffering = 8;
    } else {
        request.streamType = 0;
        request.buffering = 7;
    }
    return request;
}

void PagePreview::stop()
{
    if (!m_handle)
        return;
    halt();
    // The mark is found by page index, so the index must not change between start and stop, or the
    // old page's mark would stay set.
    mark(false);
}

// Without the mark: the window's edit state may be gone before its pages.
void PagePreview::halt()
{
    if (!m_handle)
        return;
    DevStopPreview(m_session, m_handle);
    m_handle = nullptr;
    m_session = nullptr;
}

void PagePreview::mark(bool running) const
{
    auto &marks = RemoteConfig::PageEditState::active().previewRunning;
    if (m_pageIndex >= 0 && size_t(m_pageIndex) < marks.size())
        marks[size_t(m_pageIndex)] = running;
}

int PagePreview::registerDraw(DevDrawFun fun, void *user, QWidget *window)
{
    if (!m_handle)
        return 1;
    // The callback is tied to the current handle's player instance, so it is registered after
    // start.
    return DevRegisterDrawFun(m_session, m_handle->playerInstance, fun, user, window);
}

void PagePreview::repaint() const
{
    if (m_handle)
        DevNSynchroRePaint(m_session, m_handle->playerInstance);
}

QDateTime PagePreview::playedTime() const
{
    const qint64 us = m_handle ? DevGetCurPlayedTime(m_session, m_handle->playerInstance, 0, 0) : 0;
    // The conversion takes an unsigned value, so a negative time is raised to 0 first; -1 would
    // otherwise become a huge one.
    return dateTimeFromMicroseconds(quint64(qMax<qint64>(us, 0)));
}
