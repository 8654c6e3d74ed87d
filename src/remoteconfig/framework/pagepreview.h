#pragma once

// The live picture of one channel inside a configuration page: started
// into a page widget, stopped by the page (on leaving it, on a channel
// change, when the window closes). A channel whose presence bit the device
// does not set is never started. The draw callback runs in the GUI thread
// during the player's paint (docs/remoteconfig.md, page rule 8), so what
// it reads of the page needs no lock.

#include "device/devicerequests.h"

#include <QDateTime>

class ChannelStates;
class QLUFactory;
class QObject;
class QWidget;
struct RemoteDeviceInfo;

class PagePreview
{
public:
    struct Request
    {
        int channel = 0;
        int streamType = 1; // 0 main, 1 sub
        int buffering = 3;
        QObject *receiver = nullptr;
    };

    PagePreview() = default;
    ~PagePreview() { halt(); }
    PagePreview(const PagePreview &) = delete;
    PagePreview &operator=(const PagePreview &) = delete;

    // How a page previews a channel: in the sub stream where the device has
    // one for it (or tells nothing of its channels), else in the main one;
    // on a device of analog channels alone (plain), in the sub stream with
    // the short buffering.
    static Request forChannel(int channel, const ChannelStates &states, bool plain,
                              QObject *receiver);
    // The window page whose preview mark (PageEditState::previewRunning)
    // follows start and stop; -1: none.
    void setPageIndex(int index) { m_pageIndex = index; }

    // Starts the channel into the window when the device reports the
    // channel present; false when nothing started (also while one runs).
    bool start(QLUFactory *session, const RemoteDeviceInfo *info, const Request &request,
               QWidget *window);
    void stop();
    bool running() const { return m_handle != nullptr; }
    PlayHandle *handle() const { return m_handle; }

    // Paints over the picture; the callback receives the user pointer.
    int registerDraw(DevDrawFun fun, void *user, QWidget *window);
    // Asks the player to paint the window again now (after an edit of what
    // the callback draws).
    void repaint() const;
    // The device's wall clock of the shown picture, without zone
    // conversion; the epoch without a preview.
    QDateTime playedTime() const;

    // Gives a page's preview area the plain dark ground it shows without a
    // picture.
    static void darkenGround(QWidget *area);

    // Whether the device information's presence mask has the channel.
    static bool channelPresent(const RemoteDeviceInfo *info, int channel);

private:
    void halt();
    void mark(bool running) const;

    int m_pageIndex = -1;
    QLUFactory *m_session = nullptr;
    PlayHandle *m_handle = nullptr;
};
