#pragma once

#include "livepreview/plainclick.h"

#include <QFrame>

class LUGroupChannel;
class LUVideoControlBar;
class PreviewVideo;

// The 400 x 300 live video popup of one channel that the alarm list and
// the map open, each as the content of a delete-on-close Dialog_Base. Its
// stream starts at once and stops with closeVideo or the popup's end; the
// control bar floats over the video while the mouse is inside.
class LUPreviewVideoForEmap : public QFrame
{
    Q_OBJECT
public:
    explicit LUPreviewVideoForEmap(LUGroupChannel *channel, QWidget *parent = nullptr);
    ~LUPreviewVideoForEmap() override;

    // Stops the stream and tears the pane down, once.
    void closeVideo();

    PreviewVideo *video() const { return m_video; }
    LUVideoControlBar *controlBar() const { return m_bar; }

protected:
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    PreviewVideo *m_video = nullptr;
    LUVideoControlBar *m_bar = nullptr;
    bool m_closed = false;
    PlainClick m_click;
};
