/*
 * Builds a video pane and a control bar in the constructor, and the pane starts playing there.
 * Mouse enter and leave show and hide the bar, and an event filter on the popup itself looks for
 * plain clicks. closeVideo ends it all, and the destructor calls it when nobody did before.
 */
#include "livepreview/lupreviewvideoforemap.h"

#include "livepreview/luvideocontrolbar.h"
#include "livepreview/previewvideo.h"

#include "data/grouplogids.h"
#include "data/lulog.h"

#include <QMouseEvent>
#include <QVBoxLayout>

namespace {
constexpr int PopupWidth = 400;
constexpr int PopupHeight = 300;
constexpr int BarHeight = 30;
} // namespace

LUPreviewVideoForEmap::LUPreviewVideoForEmap(LUGroupChannel *channel, QWidget *parent)
    : QFrame(parent)
{
    setFixedSize(PopupWidth, PopupHeight);
    installEventFilter(this);

    m_video = new PreviewVideo(nullptr, this);
    m_video->setPopupChannel(channel);
    m_video->playPopup();
    m_video->setVisible(true);
    m_video->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);

    m_bar = new LUVideoControlBar(m_video, this);
    m_bar->setFixedHeight(BarHeight);
    m_bar->show();
    m_bar->setFixedWidth(PopupWidth);
    m_bar->setAutoFillBackground(false);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_video);
    layout->setContentsMargins(3, 3, 3, 3);

    // The bar is not in the layout, so it is placed by hand over the bottom 30 pixels, at y 270.
    m_bar->raise();
    m_bar->move(0, PopupHeight - BarHeight);
    m_bar->hide();
}

LUPreviewVideoForEmap::~LUPreviewVideoForEmap()
{
    if (!m_closed)
        closeVideo();
}

void LUPreviewVideoForEmap::closeVideo()
{
    // The bar goes first because it holds a plain pointer to the pane.
    if (m_bar) {
        m_bar->setParent(nullptr);
        delete std::exchange(m_bar, nullptr);
    }
    if (m_video && m_video->channel()) {
        // The ids are read before the stop, so the log line after it does not need the pane's
        // channel.
        const LogNodeIds ids = logIdsOf(m_video->channel());
        m_video->stopPopup();
        logStopPreview(ids);
        m_video->setParent(nullptr);
        delete std::exchange(m_video, nullptr);
    }
    m_closed = true;
}

void LUPreviewVideoForEmap::enterEvent(QEnterEvent *event)
{
    if (m_bar)
        m_bar->show();
    event->ignore();
}

void LUPreviewVideoForEmap::leaveEvent(QEvent *event)
{
    if (m_bar)
        m_bar->hide();
    event->ignore();
}

bool LUPreviewVideoForEmap::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != this)
        return false;
    // A plain click shows the whole picture again and keeps the mode.
    if (m_click.endsPlainClick(event) && m_bar) {
        m_bar->doSwitchMagnifierMode();
        m_bar->doSwitchMagnifierMode();
    }
    return false;
}
