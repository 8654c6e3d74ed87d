/*
 * Runs the grid of video windows: it creates frames on demand, lays a page of them out, tracks the
 * selected one, and saves and restores what was shown. Paging, enlarging and selecting work the
 * same way: they set m_firstShown, and the layout in force where it changes, and then call
 * restoreLayout, which hides the frames and shows those of the page. Selection, page text and
 * layout call one another, so state has to be set before the call that reads it. Restoring runs
 * from a timer and opens saved channels by ID, leaving those that are offline to wait for a login.
 */
#include "liveview/luvideoscreen.h"

#include "livepreview/griddevice.h"
#include "livepreview/liveviewlog.h"
#include "livepreview/panesessions.h"
#include "livepreview/previewregistry.h"
#include "livepreview/previewvideo.h"
#include "livepreview/previewvideoframe.h"
#include "liveview/liveframesview.h"
#include "liveview/videocontrolbarmanager.h"
#include "mediaui/liveviewflags.h"
#include "mediaui/luvideoscreenlayout.h"

#include "core/languagetable.h"
#include "core/settings.h"
#include "data/dataservices.h"
#include "data/lucuruserright.h"
#include "data/lugroup.h"
#include "data/lugroupchannel.h"
#include "data/lugroupdevice.h"
#include "data/lugroupsmodel.h"
#include "device/deviceblocks.h"
#include "device/devicefacade.h"
#include "device/deviceevents.h"
#include "device/ludevice.h"
#include "localrecord/lulocaldiskinfo.h"

#include <QApplication>
#include <QCursor>
#include <QGridLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QStackedWidget>

#include <algorithm>
#include <cstring>

namespace {

constexpr int ShownChannelsCommand = 402;
constexpr int ShownChannelsBlockSize = 36;
constexpr int KeepStreamFlag = 18;
constexpr int OrangeBorderFlag = 27;

const QString PlainBorder = QStringLiteral(".PreviewVideoFrame { border: 1px solid rgb(0, 0, 0); }");
const QString UnselectedStyle =
    QStringLiteral("PreviewVideoFrame {background-color: rgb(78,76,87);border: 1px solid rgb(0, 0, 0);}");

bool editionFlag(int n)
{
    return Settings::instance()->editionFlag(n);
}

} // namespace

// The grid's frames as the device side sees them; a main-stream stop also
// takes the floating bar away, which may sit over a frame that stopped.
class ScreenFramesView : public LiveFramesView
{
public:
    explicit ScreenFramesView(LUVideoScreen *screen) : m_screen(screen) {}
    void stopMainStream(const LUDevice *device) override
    {
        // The base class stops the frames first, so the page text and the tree are refreshed after
        // the stops, not before them.
        LiveFramesView::stopMainStream(device);
        m_screen->hideControlBar();
        m_screen->updatePageInfo();
        m_screen->syncGroupTree();
    }

private:
    LUVideoScreen *m_screen;
};

LUVideoScreen::LUVideoScreen(QWidget *parent)
    : QWidget(parent), m_manager(new VideoControlBarManager(this)),
      m_view(std::make_unique<ScreenFramesView>(this))
{
    QPalette p = palette();
    p.setColor(QPalette::All, QPalette::Window, QColor(0, 0, 0));
    setPalette(p);
    setAutoFillBackground(true);
    setAcceptDrops(true);
    m_singleLayout = LUVideoScreenLayoutManager::instance()->layoutAt(0);
    m_restoreTimer.setParent(this);
    m_restoreTimer.setSingleShot(true);
    m_relayTimer.setParent(this);
    m_relayTimer.setSingleShot(true);
    connect(&m_restoreTimer, &QTimer::timeout, this, &LUVideoScreen::doRestorePreview);
    connect(&m_relayTimer, &QTimer::timeout, this, &LUVideoScreen::doStopRelayPreview);
    m_reopenTimer.setParent(this);
    m_reopenTimer.setInterval(ReopenCheckMs);
    // Planned reopenings store their due time as a reading of this clock, so it has to run before
    // the first one is planned.
    m_reopenClock.start();
    connect(&m_reopenTimer, &QTimer::timeout, this, &LUVideoScreen::reopenDue);
    connect(DeviceEvents::instance(), &DeviceEvents::loginStateChanged, this,
            [this] { showWaitingStates(); });
    connect(m_manager, &VideoControlBarManager::setVideoSelRequest, this,
            &LUVideoScreen::setSelectedVideo);
    // The watcher runs in its own thread: the stop reaches the GUI thread queued.
    connect(LULocalDiskInfo::instance(), &LULocalDiskInfo::stopRecordRequest, this,
            &LUVideoScreen::onStopRecord);
    buildMenu();
}

LUVideoScreen::~LUVideoScreen()
{
    // Frames go with the QObject children after this body; the device side
    // must not reach them through the view meanwhile.
    m_view.reset();
    // The frames die after this body, with the QObject children: nothing
    // they say on their way may reach the half-destroyed grid or its
    // manager.
    for (PreviewVideoFrame *frame : std::as_const(m_frames)) {
        frame->removeEventFilter(this);
        frame->removeEventFilter(m_manager);
        frame->disconnect(this);
        frame->pane()->disconnect(this);
    }
}

bool LUVideoScreen::isEnlarged() const
{
    // With the single layout as the chosen one, a lone window is the normal state and does not
    // count as enlarged.
    return m_layoutInForce == m_singleLayout && m_chosenLayout != m_singleLayout;
}

int LUVideoScreen::windowCount() const
{
    // The result is at least 1, even before a layout is set, because the paging code divides by
    // it.
    return m_layoutInForce ? qMax(1, m_layoutInForce->windowCount()) : 1;
}

bool LUVideoScreen::ensureFrame(int w)
{
    if (w < 0 || w >= MaxFrames)
        return false;
    // Gaps are filled, so that a frame's index stays its window number: asking for window 5 with
    // two frames present creates 2, 3, 4 and 5. New frames stay hidden until a page shows them.
    while (m_frames.size() <= w) {
        auto *frame = new PreviewVideoFrame(this);
        frame->hide();
        frame->pane()->setScreen(this);
        connect(frame, &PreviewVideoFrame::videoStatusChanged, this,
                &LUVideoScreen::doVideoStatusChanged);
        connect(frame, &PreviewVideoFrame::previewStoped, this, &LUVideoScreen::doPreviewStoped);
        connect(frame, &PreviewVideoFrame::switchVideoFrame, this,
                &LUVideoScreen::doSwitchVideoFrame);
        connect(frame, &PreviewVideoFrame::streamLost, this, &LUVideoScreen::doStreamLost);
        // Dropping the entry ends the run of retries: the next loss of this channel starts with
        // fresh pacing instead of the long waits reached before.
        connect(frame, &PreviewVideoFrame::pictureReturned, this, [this](PreviewVideoFrame *f) {
            if (f->channel())
                m_reopens.remove(f->channel()->ID);
        });
        connect(frame->pane(), &PreviewVideo::maximizeOrRestoreRequest, this,
                [this] { maxmizeOrRestoreVideo(true); });
        // Installed last, the grid's filter sees each event first.
        frame->installEventFilter(m_manager);
        frame->installEventFilter(this);
        m_frames.append(frame);
    }
    syncView();
    return true;
}

void LUVideoScreen::syncView()
{
    // The view keeps a list of its own, so a frame added or moved here is unknown to it until this
    // runs.
    m_view->setFrames(QList<PreviewVideoFrame *>(m_frames.begin(), m_frames.end()));
}

void LUVideoScreen::setLayout(LUVideoScreenLayout &layout)
{
    // Setting both layouts also ends an enlargement. The page starts again at window 0, and a
    // selection that is no longer visible moves to the first frame.
    m_chosenLayout = m_layoutInForce = &layout;
    m_firstShown = 0;
    restoreLayout(0);
    if (!m_frames.isEmpty() && m_selected && !m_selected->isVisible())
        setSelectedVideo(m_frames.first());
}

int LUVideoScreen::restoreLayout()
{
    return restoreLayout(m_firstShown);
}

// Lays out windows from begin on and returns the number after the last one placed. It does not
// store begin, so callers set m_firstShown themselves. A cell holds the side of a square window,
// or 0 where no window starts: a 3 by 3 layout with one 2 and five 1s places six windows, so begin
// 6 returns 12.
int LUVideoScreen::restoreLayout(int begin)
{
    if (!m_layoutInForce)
        return begin;
    for (PreviewVideoFrame *frame : std::as_const(m_frames))
        frame->hide();
    // A widget accepts a new layout only once its old one is gone. Deleting the layout leaves the
    // frames alive, as they are children of the grid widget.
    delete m_grid;
    m_grid = new QGridLayout;
    m_grid->setContentsMargins(1, 1, 1, 1);
    m_grid->setHorizontalSpacing(0);
    m_grid->setVerticalSpacing(0);
    quint8 rows = 0, cols = 0;
    m_layoutInForce->getSize(rows, cols);
    int w = begin;
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < cols; ++c) {
            const int n = m_layoutInForce->cellAt(r, c);
            // Past the last allowed window no frame is made, and the remaining cells stay empty.
            if (n == 0 || !ensureFrame(w))
                continue;
            m_grid->addWidget(m_frames[w], r, c, n, n);
            ++w;
        }
    }
    // Showing frames before the grid is installed would flash them at
    // their old places; the enlarged frame has no other frame to overlap.
    const bool gridFirst = m_layoutInForce != m_chosenLayout || m_chosenLayout == m_singleLayout;
    if (gridFirst) {
        QWidget::setLayout(m_grid);
        updatePageInfo();
        layOutPage(begin, w);
    } else {
        layOutPage(begin, w);
        QWidget::setLayout(m_grid);
        updatePageInfo();
    }
    sendShownChannels(begin, w);
    return w;
}

void LUVideoScreen::layOutPage(int begin, int end)
{
    for (int i = begin; i < end && i < m_frames.size(); ++i)
        m_frames[i]->show();
}

// Devices that ask for it learn which of their channels the page shows.
void LUVideoScreen::sendShownChannels(int begin, int end)
{
    QList<LUDevice *> devices;
    QHash<LUDevice *, quint32> masks;
    for (int i = begin; i < end && i < m_frames.size(); ++i) {
        const LUGroupChannel *channel = m_frames[i]->channel();
        LUDevice *device = griddevice::deviceOf(channel);
        if (!device)
            continue;
        // This has to be tested before masks[device] inserts the key below. It lists each device
        // once, in the order of its first window.
        if (!masks.contains(device))
            devices.append(device);
        // The remainder keeps the shift below 32, beyond which it would be undefined. Channels 1
        // and 3 of one device give the mask 0b1010.
        masks[device] |= 1u << (channel->NO % 32);
    }
    for (LUDevice *device : std::as_const(devices)) {
        QByteArray info;
        if (!griddevice::readInfoBlock(device, info) || !DevInfo::takesShownChannels(info))
            continue;
        // The block is nine 32-bit words: its own size in bytes, the channel mask, and seven that
        // stay zero.
        quint32 block[ShownChannelsBlockSize / 4] = {};
        block[0] = ShownChannelsBlockSize;
        block[1] = masks.value(device);
        RemoteTestRequest request{};
        request.command = ShownChannelsCommand;
        request.data = block;
        request.size = ShownChannelsBlockSize;
        request.timeoutMs = 0;
        request.receiver = this;
        request.userValue = 0;
        DevRemoteTest(PaneSessions::of(device), &request);
    }
}

int LUVideoScreen::pageOf(const PreviewVideoFrame *frame) const
{
    const int index = m_frames.indexOf(const_cast<PreviewVideoFrame *>(frame));
    // A frame that is not in the grid counts as page 0. With four windows to a page, frame 9 is on
    // page 2, counted from 0.
    return index < 0 ? 0 : index / windowCount();
}

int LUVideoScreen::lastUsedIndex() const
{
    for (int i = int(m_frames.size()) - 1; i >= 0; --i)
        if (m_frames[i]->channel())
            return i;
    // 0 also comes back when no window has a channel, so an empty grid still has one page. Use
    // getOpenedVideoCount to tell the two cases apart.
    return 0;
}

int LUVideoScreen::pageCount() const
{
    return lastUsedIndex() / windowCount() + 1;
}

void LUVideoScreen::goToPage(int page)
{
    // The start is held within the grid's windows, so a page number that is too large ends at the
    // last window and a negative one at the first.
    m_firstShown = qBound(0, page * windowCount(), MaxFrames - 1);
    restoreLayout(m_firstShown);
}

bool LUVideoScreen::isAllFree() const
{
    return getOpenedVideoCount() == 0;
}

int LUVideoScreen::getOpenedVideoCount() const
{
    int count = 0;
    for (PreviewVideoFrame *frame : m_frames)
        count += frame->channel() ? 1 : 0;
    return count;
}

void LUVideoScreen::updatePageInfo()
{
    if (m_frames.isEmpty())
        return;
    const int last = lastUsedIndex();
    // The page shown lies wholly behind the last used window, so the grid turns back to the page
    // holding that window. restoreLayout and setSelectedVideo both call this method again; that
    // ends because the new start is never greater than last.
    if (last < m_firstShown) {
        m_firstShown = pageOf(m_frames[last]) * windowCount();
        restoreLayout(m_firstShown);
        setSelectedVideo(m_frames[last]);
    }
    // Both numbers are shown counted from 1: with four windows to a page, first window 4 and last
    // used window 9, the text gets 2 and 3.
    const int shownPage = m_firstShown < m_frames.size() ? pageOf(m_frames[m_firstShown]) : 0;
    emit updatePageInfoRequest(languageText(580)
                                   .arg(shownPage + 1)
                                   .arg(last / windowCount() + 1));
}

void LUVideoScreen::nextScreenPage()
{
    if (m_frames.isEmpty())
        return;
    if (m_firstShown < m_frames.size())
        m_frames[m_firstShown]->pane()->setMainStream(1);
    m_firstShown += windowCount();
    // Paging wraps to the start once no used window lies at or after the new first one. With four
    // windows to a page and window 5 the last used, going on from window 4 gives 8, which becomes
    // 0.
    if (lastUsedIndex() < m_firstShown || m_firstShown >= MaxFrames)
        m_firstShown = 0;
    restoreLayout(m_firstShown);
    if (m_selected && m_selected->isVisible())
        return;
    // This frame exists because restoreLayout has just created the frames of the page. The
    // selection changes only when the selected frame is not on the new page.
    setSelectedVideo(m_frames[m_firstShown]);
    m_frames[m_firstShown]->pane()->setMainStream(0);
}

void LUVideoScreen::lastScreenPage()
{
    if (m_frames.isEmpty())
        return;
    m_firstShown -= windowCount();
    // Going back from the first page leads to the page with the last used window: for window 9 and
    // four to a page, 9 / 4 * 4 = 8.
    if (m_firstShown < 0)
        m_firstShown = lastUsedIndex() / windowCount() * windowCount();
    restoreLayout(m_firstShown);
    if (m_selected && m_selected->isVisible())
        return;
    setSelectedVideo(m_frames[m_firstShown]);
}

void LUVideoScreen::syncGroupTree()
{
    if (!m_selected)
        return;
    LUGroupsModel *model = Service::getGroupsModel();
    LUGroupChannel *channel = m_selected->channel();
    // An empty window, or a missing model, sends an invalid index; without a selected window
    // nothing is sent.
    emit syncGroupTreeRequest(channel && model ? model->indexOfItem(channel) : QModelIndex());
}

void LUVideoScreen::setBorder(PreviewVideoFrame *frame, const QString &style)
{
    frame->setStyleSheet(style);
}

// Null clears the selection, a frame from outside the grid is ignored, and the frame already
// selected is only announced again. For a new frame, the old one loses its border and sound before
// m_selected changes.
void LUVideoScreen::setSelectedVideo(PreviewVideoFrame *frame)
{
    if (!frame) {
        if (m_selected) {
            setBorder(m_selected, UnselectedStyle);
            m_selected->setSoundSwitch(false);
        }
        m_selected = nullptr;
        hideControlBar();
        m_manager->setSelectedVideo(nullptr);
        syncGroupTree();
        emit curVideoStatusChanged(nullptr);
        updatePageInfo();
        return;
    }
    if (!m_frames.contains(frame))
        return;
    if (m_selected) {
        if (m_selected == frame) {
            syncGroupTree();
            emit curVideoStatusChanged(frame);
            return;
        }
        setBorder(m_selected, PlainBorder);
    }
    m_manager->setSelectedVideo(frame);
    if (m_selected)
        m_selected->setSoundSwitch(false);
    // This is set before the calls below because they read it: syncGroupTree takes the channel
    // from it, and selectionBorder turns the page only for the frame selected at that moment.
    m_selected = frame;
    frame->setSoundSwitch(true);
    syncGroupTree();
    emit curVideoStatusChanged(frame);
    updatePageInfo();
    // This comes last because it may turn the page to bring the frame into view.
    selectionBorder(frame);
}

void LUVideoScreen::selectionBorder(PreviewVideoFrame *frame)
{
    if (editionFlag(OrangeBorderFlag)) {
        setBorder(frame, QStringLiteral(".PreviewVideoFrame { border:1px solid rgb(255,153,0); }"));
    } else if (!frame->channel() || !griddevice::relayMode(griddevice::deviceOf(frame->channel()))) {
        setBorder(frame, QStringLiteral(".PreviewVideoFrame { border:1px solid rgb(255,255,0); }"));
    } else {
        // A relay window keeps its page: turning pages would restart the
        // relay streams the limit counts.
        setBorder(frame, QStringLiteral(".PreviewVideoFrame { border:1px solid rgb(255,0,0); }"));
        return;
    }
    // updatePageInfo may have moved the selection to another frame just before this; the page then
    // is not turned for a frame that is no longer selected.
    if (!frame->isVisible() && m_selected == frame) {
        m_firstShown = pageOf(frame) * windowCount();
        restoreLayout(m_firstShown);
    }
}

void LUVideoScreen::maxmizeOrRestoreVideo()
{
    maxmizeOrRestoreVideo(false);
}

void LUVideoScreen::maxmizeOrRestoreVideo(bool skipZeroChannel)
{
    if (!m_selected)
        return;
    const LUGroupChannel *channel = m_selected->channel();
    const LUDevice *device = griddevice::deviceOf(channel);
    // The zero channel is handed to its pane, which is told whether the single layout is in force,
    // and the grid layout stays as it is. The pane's own maximizeOrRestoreRequest arrives with
    // skipZeroChannel true, so it passes this branch and changes the layout.
    if (!skipZeroChannel && channel && device && device->zeroChannel
        && channel->NO == LUGroupChannel::ZeroChannelNo) {
        m_selected->pane()->setZeroChannelMode(m_layoutInForce == m_singleLayout);
        return;
    }
    enlargeOrRestore();
}

void LUVideoScreen::enlargeOrRestore()
{
    if (!m_chosenLayout || m_chosenLayout == m_singleLayout)
        return;
    hideControlBar();
    if (m_layoutInForce == m_chosenLayout) {
        // An empty window is not enlarged.
        if (!m_selected->channel())
            return;
        m_layoutInForce = m_singleLayout;
        // While enlarged, the page start is the selected window itself. getStatus saves that
        // number, and doRestorePreview uses it to find the window to enlarge again.
        m_firstShown = int(m_frames.indexOf(m_selected));
        restoreLayout();
        if (!editionFlag(KeepStreamFlag))
            m_selected->pane()->setMainStream(0);
        return;
    }
    // The layout has to change before windowCount() is read below. With four windows to a page,
    // enlarged window 6 gives 6 / 4 * 4 = 4, the start of its page; the count of the single layout
    // would not lead back there.
    m_layoutInForce = m_chosenLayout;
    m_firstShown = int(m_frames.indexOf(m_selected)) / windowCount() * windowCount();
    restoreLayout();
    if (!editionFlag(KeepStreamFlag))
        m_selected->pane()->setMainStream(1);
}

void LUVideoScreen::dofullOrRestoreScreen()
{
    // The stack is remembered on first use, because in full screen this widget has no parent from
    // which to find it.
    if (!m_pageStack)
        m_pageStack = qobject_cast<QStackedWidget *>(parentWidget());
    if (!m_pageStack)
        return;
    if (isFullScreen()) {
        showNormal();
        setWindowFlags(Qt::Widget);
        // Changing the parent hides a widget, so show() is needed again after it is back in the
        // stack.
        setParent(m_pageStack);
        m_pageStack->addWidget(this);
        m_pageStack->setCurrentWidget(this);
        show();
        m_pageStack->window()->show();
        return;
    }
    m_pageStack->removeWidget(this);
    setParent(nullptr);
    setWindowFlags(Qt::SubWindow);
    m_pageStack->window()->hide();
    // Moving the window to the pointer first makes full screen open on the monitor where the
    // pointer is.
    move(QCursor::pos());
    showFullScreen();
    setFocus(Qt::OtherFocusReason);
}

void LUVideoScreen::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape)
        dofullOrRestoreScreen();
    // Ignoring the event passes the key on to the parent widget, Escape included.
    event->ignore();
}

// Returning false lets the frame handle the click as well. Qt delivers a press before the double
// click, so the frame is already selected when maxmizeOrRestoreVideo acts on the selection.
bool LUVideoScreen::eventFilter(QObject *watched, QEvent *event)
{
    auto *frame = qobject_cast<PreviewVideoFrame *>(watched);
    if (!frame || !m_frames.contains(frame))
        return QWidget::eventFilter(watched, event);
    if (event->type() == QEvent::MouseButtonPress)
        setSelectedVideo(frame);
    else if (event->type() == QEvent::MouseButtonDblClick)
        maxmizeOrRestoreVideo(false);
    return false;
}

void LUVideoScreen::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The bar is positioned by the selected frame, so it has to be placed again when the grid
    // changes size.
    if (m_selected)
        m_manager->placeControlBar(m_selected);
}

void LUVideoScreen::doVideoStatusChanged()
{
    m_manager->updateButtonStatus();
}

void LUVideoScreen::doPreviewStoped(PreviewVideoFrame *frame)
{
    updatePageInfo();
    syncGroupTree();
    if (frame == m_selected)
        emit curVideoStatusChanged(frame);
}

void LUVideoScreen::hideControlBar()
{
    m_manager->hideControlBar();
}

void LUVideoScreen::getStatus(MainviewStatus &status) const
{
    status.isScreenEnlarge = isEnlarged();
    status.screenBeginIndex = m_firstShown;
    status.streams.clear();
    for (int i = 0; i < m_frames.size(); ++i) {
        const LUGroupChannel *channel = m_frames[i]->channel();
        if (!channel)
            continue;
        const PreviewVideo *pane = getPreviewVideo(channel);
        status.streams.append({channel->ID, i, m_frames[i] == m_selected,
                               pane && pane->isSoundOpen()});
    }
    // A channel waiting for its device is still part of the wall: the client
    // ended while the device was away opens it again with the device.
    for (auto it = m_waiting.cbegin(); it != m_waiting.cend(); ++it) {
        const int window = it.value();
        // A waiting entry is left out when its window is beyond the grid or shows a channel again.
        if (window < 0 || window >= MaxFrames
            || (window < m_frames.size() && m_frames[window]->channel()))
            continue;
        // The channel may be listed already from another window, or two waiting channels may name
        // the same window; the first one listed keeps it.
        const bool taken = std::any_of(status.streams.cbegin(), status.streams.cend(),
                                       [&](const StreamStatus &s) {
                                           return s.groupChannelID == it.key()
                                                  || s.videoIndex == window;
                                       });
        if (!taken)
            status.streams.append({it.key(), window, false, false});
    }
    // The waiting channels come out of a hash in no fixed order; sorting by window gives the saved
    // list a stable one.
    std::sort(status.streams.begin(), status.streams.end(),
              [](const StreamStatus &a, const StreamStatus &b) {
                  return a.videoIndex < b.videoIndex;
              });
}

void LUVideoScreen::restoreStatus(const MainviewStatus &status)
{
    if (!Settings::instance()->liveViewStatus.value())
        return;
    // A second status arriving before the timer fires replaces the first and restarts the delay,
    // so only the latest is opened.
    m_pendingStatus = std::make_unique<MainviewStatus>(status);
    m_restoreTimer.start(RestoreDelayMs);
}

void LUVideoScreen::doRestorePreview()
{
    // This slot can also be called directly; stopping the timer and taking the pending status keep
    // the same status from being opened twice.
    m_restoreTimer.stop();
    if (!m_pendingStatus)
        return;
    const MainviewStatus status = *m_pendingStatus;
    m_pendingStatus.reset();
    for (const StreamStatus &stream : status.streams)
        openChannelInVideo(stream);
    // A status written by hand may point anywhere; only a window of the
    // grid can start a page.
    m_firstShown = qBound(0, status.screenBeginIndex, MaxFrames - 1);
    // The saved start may lie past the frames made so far, and the code below uses it as an index.
    if (m_firstShown > 0 && !ensureFrame(m_firstShown))
        m_firstShown = 0;
    restoreLayout();
    if (status.isScreenEnlarge && m_firstShown < m_frames.size()) {
        // Enlarging acts on the selected frame, so the saved window is selected first. If its
        // channel could not be opened, the window is empty and the page stays as it is.
        setSelectedVideo(m_frames[m_firstShown]);
        maxmizeOrRestoreVideo(false);
    }
    if (!m_frames.isEmpty() && m_selected && !m_selected->isVisible())
        setSelectedVideo(m_frames.first());
}

// Walks the whole groups model and returns the first channel with this ID, or null when the
// channel has been removed since the ID was saved.
LUGroupChannel *LUVideoScreen::channelById(qint64 id) const
{
    LUGroupsModel *model = Service::getGroupsModel();
    if (!model)
        return nullptr;
    for (LUGroup *group : model->groups())
        for (LUGroupDevice *groupDevice : group->groupDevices())
            for (LUGroupChannel *channel : groupDevice->channels())
                if (channel->ID == id)
                    return channel;
    return nullptr;
}

void LUVideoScreen::openChannelInVideo(const StreamStatus &status)
{
    LUGroupChannel *channel = channelById(status.groupChannelID);
    if (!channel) {
        qCDebug(lcLiveView) << "LUVideoScreen:openChannelInVideo: ch == NULL";
        return;
    }
    LUGroupDevice *groupDevice = channel->groupDevice();
    LUDevice *device = groupDevice ? groupDevice->device() : nullptr;
    // Here and at the checks below, a channel that may not be opened is left out without a
    // message, and the rest of the saved list goes on.
    if (!device || griddevice::needsPasswordChange(device))
        return;
    // This also guards the index into m_frames below: a saved window below 0 or from 128 up is
    // refused.
    if (!ensureFrame(status.videoIndex))
        return;
    const LUCurUserRight *rights = Service::getCurUserRight();
    if (!rights || !rights->canLiveView(channel->ID))
        return;
    // A channel whose device is not online yet opens in its window at the
    // device's login, like one whose stream was lost.
    if (channel->previewState() == LUGroupChannel::Offline) {
        waitForLogin(channel, status.videoIndex);
        showWaitingStates();
        return;
    }
    PreviewVideoFrame *frame = m_frames[status.videoIndex];
    frame->setChannel(channel, PreviewVideoFrame::Opening::Restore);
    if (status.isSoundOn)
        frame->setSound(true);
    if (status.isCurSelected)
        setSelectedVideo(frame);
}
