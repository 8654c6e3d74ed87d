#pragma once

#include "rodede/rodede.h"

#include <QFrame>
#include <QPointer>

class LUGroupChannel;
class QLabel;
class QMimeData;
class PreviewVideo;

// One window of the live-view grid: owns a preview pane, binds a channel to
// it so that a channel shows in one window only, guards the window commands
// by the user's rights, puts the status marks into the video and is both
// source and target of the drag that moves a live video between windows.
class PreviewVideoFrame : public QFrame
{
    Q_OBJECT
public:
    static constexpr int MarkSlots = 7;
    static inline const QString DragFormat = QStringLiteral("preview-video-drag");

    explicit PreviewVideoFrame(QWidget *parent = nullptr);
    ~PreviewVideoFrame() override;

    // Who binds a channel. The operation log holds what the operator
    // started and stopped; the wall's own openings (a channel reopened
    // after a loss or a login, a wall restored) write no row, as the
    // operator's view goes on through them.
    enum class Opening {
        Operator,
        // The wall as it was, put back: failures are toasted as for the
        // operator.
        Restore,
        // Opened again after a loss: a failure like the last is not
        // toasted again.
        Retry,
    };
    void setChannel(LUGroupChannel *channel, Opening opening = Opening::Operator);
    LUGroupChannel *channel() const { return m_channel; }
    PreviewVideo *pane() const { return m_pane; }
    // The view ends, logged as the operator's stop.
    void stopPreview();
    // The stream ended on its own (the device ended or broke it, or went
    // away): the preview stops as it would for the operator, with no row
    // in the operation log, and the grid hears which channel it lost, and
    // whether its device has logged in again since the stream was asked
    // for.
    // overload: the player gave up on the stream, too slow to decode it.
    void loseStream(bool loggedInSince, bool overload = false);
    // The line of state an empty window shows while its channel waits to
    // open again (device offline, retrying...); empty for none. A window
    // with a channel says "Connecting" by itself until its picture comes.
    void setWaitingText(const QString &text);
    QString stateText() const;
    void startPreview();
    void capture();
    void record();
    void switchRecord();
    void setSound(bool open);
    void setSoundSwitch(bool active);
    void openOrCloseSound();
    void switchProportion();
    void setControlBarState(bool shown, int height);
    // Shows or removes one status mark (code 191 M, 192 I, 212 R, 213 H,
    // 194 P, 195 A, 204 O) in slot 0 to 6; other slots are ignored.
    void setOsdMark(int code, bool show, int slot, int state);
    // The record of a slot as last put (zeroed when never).
    RODedeOsdMark osdMark(int slot) const;
    bool markShown(int code) const;

    // The frame a drag payload names, when it is a live frame of this
    // process.
    quint64 dragId() const { return m_dragId; }
    static PreviewVideoFrame *frameOfDragId(quint64 id);
    // The frame a drop of data from source would swap with this one: only
    // a live frame of this process that the payload names, never this one.
    PreviewVideoFrame *dropSource(QObject *source, const QMimeData *data) const;

signals:
    void switchVideoFrame(PreviewVideoFrame *source, PreviewVideoFrame *target);
    void previewStoped(PreviewVideoFrame *frame);
    void videoStatusChanged();
    void streamLost(PreviewVideoFrame *frame, LUGroupChannel *channel, bool loggedInSince,
                    bool overload);
    void pictureReturned(PreviewVideoFrame *frame);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    void endPreview(bool byOperator);
    void beginPreview(bool byOperator);
    void placePane();
    void showState();
    void putMarks();
    int flagByteOf(int code) const;

    quint8 m_markFlags[10] = {};
    RODedeOsdMark m_marks[MarkSlots] = {};
    LUGroupChannel *m_channel = nullptr;
    PreviewVideo *m_pane;
    QLabel *m_stateLabel;
    QString m_waitingText;
    QPoint m_pressPosition;
    bool m_controlBarShown = false;
    int m_controlBarHeight = 30;
    void *m_markSession = nullptr;
    quint64 m_dragId;
};
