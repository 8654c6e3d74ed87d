/*
 * Keeps a pane, the channel bound to it and a label of state in step. setChannel() ends the old
 * preview here and any preview of the new channel in another window, then binds and plays; an
 * operator's stop, a lost stream and a takeover by another window all pass through endPreview(),
 * which clears m_channel and tells the listeners. A flag carried through these calls decides
 * whether the operation log gets a row. Marks are kept as flags and records per slot, so that a
 * resize can put them again. Drags carry a number that a process-wide table turns back into a
 * living frame.
 */
#include "livepreview/previewvideoframe.h"

#include "livepreview/panesessions.h"
#include "livepreview/paneshapes.h"
#include "livepreview/previewregistry.h"
#include "livepreview/previewvideo.h"
#include "mediaui/liveviewflags.h"
#include "mediaui/mimedata.h"

#include "core/iconpath.h"
#include "core/settings.h"
#include "data/dataservices.h"
#include "data/grouplogids.h"
#include "data/lucuruserright.h"
#include "data/lugroupchannel.h"
#include "data/lulog.h"
#include "device/devicefacade.h"
#include "device/ludevice.h"

#include <QApplication>
#include <QDrag>
#include <QHash>
#include <QLabel>
#include <QMouseEvent>

#include <algorithm>
#include <cstring>

namespace {

// Frames by the ID their drags carry: a payload is only a number, and only
// a frame alive in this process answers to it.
QHash<quint64, PreviewVideoFrame *> &framesById()
{
    // Built on first use, so it exists before the first frame enters itself, whatever the order of
    // static initialisation.
    static QHash<quint64, PreviewVideoFrame *> frames;
    return frames;
}
// Counts up and never reuses a number, so an ID left in an old payload cannot name a newer frame.
quint64 g_nextDragId = 1;

// Ties a mark code to its places in m_markFlags: one byte for whether it is shown, one for its
// state.
struct MarkKind
{
    int code;
    int flagByte;
    int stateByte; // -1: the mark keeps no state
};
// These indexes must stay below 10, the size of m_markFlags. putMarks() reads the same bytes by
// literal index, so the two change together.
constexpr MarkKind MarkKinds[] = {{191, 0, 5}, {192, 1, 6}, {212, 2, -1}, {213, 3, -1},
                                  {194, 7, -1}, {195, 8, -1}, {204, 9, -1}};

// Codes 191 and 192 test the state from opposite sides: both are green for 0 and red for 1, but
// for 2 code 191 gives red and 192 gives green.
QColor markColour(int code, int state)
{
    const QColor red(255, 0, 0), green(0, 255, 0);
    switch (code) {
    case 191: return state == 0 ? green : red;
    case 192: return state != 1 ? green : red;
    case 194: return state == 0 ? QColor(255, 255, 0) : red;
    case 195: return state == 0 ? QColor(0, 0, 255) : red;
    case 204: return state == 0 ? green : red;
    default: return red;
    }
}

// Each known code gives a single ASCII letter, one byte in UTF-8; an unknown code gives an empty
// string.
QString markLetter(int code)
{
    switch (code) {
    case 191: return QStringLiteral("M");
    case 192: return QStringLiteral("I");
    case 212: return QStringLiteral("R");
    case 213: return QStringLiteral("H");
    case 194: return QStringLiteral("P");
    case 195: return QStringLiteral("A");
    case 204: return QStringLiteral("O");
    default: return {};
    }
}

// Takes the right as a pointer to member, so that capture and record share one lookup. Without a
// rights object the answer is no. The channel must not be null; callers check it first.
bool userMay(bool (LUCurUserRight::*right)(qint64) const, const LUGroupChannel *channel)
{
    const LUCurUserRight *rights = Service::getCurUserRight();
    return rights && (rights->*right)(channel->ID);
}

} // namespace

PreviewVideoFrame::PreviewVideoFrame(QWidget *parent)
    : QFrame(parent), m_pane(new PreviewVideo(this, this)), m_stateLabel(new QLabel(this)),
      m_dragId(g_nextDragId++)
{
    framesById().insert(m_dragId, this);
    setAcceptDrops(true);
    connect(m_pane, &PreviewVideo::videoStatusChanged, this,
            &PreviewVideoFrame::videoStatusChanged);
    // The first picture ends the "Connecting..." text, so the label is refreshed before the
    // listeners hear of it.
    connect(m_pane, &PreviewVideo::pictureReturned, this, [this] {
        showState();
        emit pictureReturned(this);
    });
    // Over the pane, which the clicks and drags of the window must still
    // reach.
    m_stateLabel->setObjectName(QStringLiteral("paneState"));
    m_stateLabel->setAlignment(Qt::AlignCenter);
    // A reason with what to do about it is longer than a small window.
    m_stateLabel->setWordWrap(true);
    m_stateLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_stateLabel->setStyleSheet(
        QStringLiteral("QLabel{color:#ffffff;background-color:rgba(0,0,0,160);padding:2px 6px;}"));
    m_stateLabel->hide();
}

PreviewVideoFrame::~PreviewVideoFrame()
{
    // Without this the table would keep a pointer to a destroyed frame, and a later lookup would
    // return it.
    framesById().remove(m_dragId);
}

// An ID that is not in the table gives null.
PreviewVideoFrame *PreviewVideoFrame::frameOfDragId(quint64 id)
{
    return framesById().value(id);
}

// A null channel just ends the preview. Binding the channel already shown leaves its stream
// running.
void PreviewVideoFrame::setChannel(LUGroupChannel *channel, Opening opening)
{
    const bool byOperator = opening == Opening::Operator;
    if (!channel) {
        endPreview(byOperator);
        return;
    }
    // Stands before the test for the same channel, so binding that channel again also forgets
    // which marks were shown.
    std::memset(m_markFlags, 0, sizeof m_markFlags);
    if (channel == m_channel)
        return;
    // Must run while m_channel still names the old channel: endPreview() logs that one, and its
    // listeners hear of the end before the new channel is bound.
    endPreview(byOperator);
    // The channel leaves the window that shows it, on whatever screen.
    if (PreviewVideo *other = getPreviewVideo(channel); other && other->frame())
        other->frame()->endPreview(byOperator);
    m_pane->setChannel(channel);
    m_pane->setRetry(opening == Opening::Retry);
    placePane();
    m_channel = channel;
    // Dropped now, or the old reason would come back in the empty window once this preview ends.
    m_waitingText.clear();
    // Reads the channel from the pane, so the pane must have been given it by now.
    beginPreview(byOperator);
    m_pane->show();
    showState();
}

// Leaves a border of one pixel around the pane and centres the label on it. In a window of 402 by
// 302 the pane is 400 by 300, and a text 20 high starts at (302 - 20) / 2 = 141.
void PreviewVideoFrame::placePane()
{
    m_pane->setGeometry(1, 1, width() - 2, height() - 2);
    // The height the wrapped text needs at this width, cut to the pane's height when the text is
    // longer.
    const int line = std::min(m_stateLabel->heightForWidth(width() - 2), height() - 2);
    m_stateLabel->setGeometry(1, (height() - line) / 2, width() - 2, line);
}

// The waiting text counts only while no channel is bound. A bound window speaks only between
// getting its play handle and its first picture.
QString PreviewVideoFrame::stateText() const
{
    if (!m_channel)
        return m_waitingText;
    if (m_pane->playHandle() && !m_pane->pictureShown())
        return tr("Connecting...");
    return {};
}

void PreviewVideoFrame::showState()
{
    const QString text = stateText();
    // isVisible() is false while a parent is hidden, so a text set in a hidden window passes this
    // test and is simply set again.
    if (text == m_stateLabel->text() && m_stateLabel->isVisible() == !text.isEmpty())
        return;
    m_stateLabel->setText(text);
    m_stateLabel->setVisible(!text.isEmpty());
    if (!text.isEmpty()) {
        // Comes after setText(), because the label's height follows from the new text.
        placePane();
        m_stateLabel->raise();
    }
}

void PreviewVideoFrame::setWaitingText(const QString &text)
{
    if (text == m_waitingText)
        return;
    m_waitingText = text;
    showState();
}

void PreviewVideoFrame::stopPreview()
{
    endPreview(true);
}

// Does nothing without a bound channel, so a second call neither logs nor signals again.
void PreviewVideoFrame::endPreview(bool byOperator)
{
    if (!m_pane->channel() || !m_channel)
        return;
    m_pane->stop();
    // The log IDs come from m_channel, so the row is written before the pointer is cleared.
    if (byOperator)
        logStopPreview(logIdsOf(m_channel));
    m_channel = nullptr;
    showState();
    // Sent last: a listener that asks channel() already gets null and may bind a new one.
    emit previewStoped(this);
}

void PreviewVideoFrame::loseStream(bool loggedInSince, bool overload)
{
    // Kept in a local, as endPreview() clears m_channel and the signal must still name the lost
    // channel. Listeners get previewStoped first, then streamLost.
    LUGroupChannel *channel = m_channel;
    if (!channel || !m_pane->channel())
        return;
    // Under a media fault every window loses its stream every few seconds:
    // a row each time buried the operator's own in the log.
    endPreview(false);
    emit streamLost(this, channel, loggedInSince, overload);
}

void PreviewVideoFrame::startPreview()
{
    beginPreview(true);
}

// A channel that is not Idle is neither played again nor logged, so a repeated start has no
// effect.
void PreviewVideoFrame::beginPreview(bool byOperator)
{
    LUGroupChannel *channel = m_pane->channel();
    if (!channel || channel->previewState() != LUGroupChannel::Idle)
        return;
    m_pane->play();
    if (byOperator)
        logStartPreview(logIdsOf(channel));
}

void PreviewVideoFrame::capture()
{
    if (!m_pane->channel())
        return;
    // The right is asked for at each command, not remembered from when the channel was bound.
    if (userMay(&LUCurUserRight::canCapture, m_pane->channel()))
        m_pane->capture();
    else
        liveview::toast(1482);
}

void PreviewVideoFrame::record()
{
    if (!m_pane->channel())
        return;
    if (userMay(&LUCurUserRight::canRecord, m_pane->channel()))
        m_pane->record();
    else
        liveview::toast(1482);
}

void PreviewVideoFrame::switchRecord()
{
    if (m_pane->channel())
        m_pane->switchRecord();
}

void PreviewVideoFrame::setSound(bool open)
{
    if (!m_pane->channel())
        return;
    if (open)
        m_pane->openSound();
    else
        m_pane->closeSound();
}

void PreviewVideoFrame::setSoundSwitch(bool active)
{
    if (!m_pane->channel())
        return;
    if (active)
        m_pane->openSoundSwitchVideo();
    else
        m_pane->closeSoundSwitchVideo();
}

void PreviewVideoFrame::openOrCloseSound()
{
    if (m_pane->channel())
        m_pane->openOrCloseSound();
}

void PreviewVideoFrame::switchProportion()
{
    if (!m_pane->channel())
        return;
    // Any value but 0 turns to 0, and 0 turns to 1. The pane keeps the choice even with nothing
    // playing; the player is told only when there is a handle.
    m_pane->setProportion(m_pane->proportion() ? 0 : 1);
    if (m_pane->playHandle())
        DevRenderActualProportion(m_pane->session(), m_pane->playerInstance(),
                                  m_pane->proportion());
}

void PreviewVideoFrame::setControlBarState(bool shown, int height)
{
    m_controlBarShown = shown;
    m_controlBarHeight = height;
}

int PreviewVideoFrame::flagByteOf(int code) const
{
    for (const MarkKind &kind : MarkKinds)
        if (kind.code == code)
            return kind.flagByte;
    return -1;
}

// Tells what was last asked for, not what the player draws: the flag is set even when nothing
// plays.
bool PreviewVideoFrame::markShown(int code) const
{
    const int byte = flagByteOf(code);
    return byte >= 0 && m_markFlags[byte];
}

RODedeOsdMark PreviewVideoFrame::osdMark(int slot) const
{
    return slot >= 0 && slot < MarkSlots ? m_marks[slot] : RODedeOsdMark{};
}

// Rebuilds the record of the slot, notes flag and state, and passes the mark to the player if a
// video runs. An unknown code sets no flag and gets a red record with a box but no letter.
void PreviewVideoFrame::setOsdMark(int code, bool show, int slot, int state)
{
    if (slot < 0 || slot >= MarkSlots)
        return;
    RODedeOsdMark &mark = m_marks[slot];
    // Clears the last letter too, and leaves the zero that ends the text, since the copy below
    // brings none.
    std::memset(&mark, 0, sizeof mark);
    std::strcpy(mark.fontFace, "Arial");
    mark.red = 255;
    const paneshapes::MarkBox box = paneshapes::markBox(code, width(), height());
    mark.fontSize = box.fontSize;
    // Without a channel the record keeps just its font, size and red, and no flag is touched.
    if (!m_channel)
        return;
    for (const MarkKind &kind : MarkKinds) {
        if (kind.code != code)
            continue;
        m_markFlags[kind.flagByte] = show;
        if (kind.stateByte >= 0)
            m_markFlags[kind.stateByte] = state != 0;
        const QColor colour = markColour(code, state);
        mark.red = quint8(colour.red());
        mark.green = quint8(colour.green());
        mark.blue = quint8(colour.blue());
        const QByteArray letter = markLetter(code).toUtf8();
        std::memcpy(mark.text, letter.constData(), size_t(letter.size()));
    }
    mark.left = box.left;
    mark.top = box.top;
    mark.right = box.right;
    mark.bottom = box.bottom;
    m_markSession = PaneSessions::of(m_channel->realDevice);
    // Flags and record are already stored here, so putMarks() can put the mark once a video plays.
    if (!m_pane->playHandle())
        return;
    if (show)
        DevSetOsdString(m_pane->session(), m_pane->playerInstance(), slot, &mark);
    else
        DevRemoveOsdString(m_pane->session(), m_pane->playerInstance(), slot);
}

// Puts each code in a slot of its own, as two codes in one slot would overwrite each other. Each
// call writes back only the bytes of its own code, so the flags read after it are still intact.
void PreviewVideoFrame::putMarks()
{
    const bool m = m_markFlags[0], i = m_markFlags[1];
    setOsdMark(191, m, 3, m_markFlags[5]);
    setOsdMark(192, i, 2, m_markFlags[6]);
    setOsdMark(212, m_markFlags[2], 1, 0);
    setOsdMark(213, m_markFlags[3], 0, 0);
    setOsdMark(194, m_markFlags[7], 4, 0);
    setOsdMark(195, m_markFlags[8], 5, 0);
    setOsdMark(204, m_markFlags[9], 6, 0);
}

void PreviewVideoFrame::resizeEvent(QResizeEvent *event)
{
    QFrame::resizeEvent(event);
    placePane();
    const Settings *settings = Settings::instance();
    // Mark boxes are computed from the window size and so must be put again, unless the edition
    // has both flags set.
    if (!(settings->editionFlag(liveview::NoMarkFlagA)
          && settings->editionFlag(liveview::NoMarkFlagB)))
        putMarks();
}

void PreviewVideoFrame::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    // mouseMoveEvent() measures the drag from here. Accepting the press makes this widget receive
    // the moves that follow.
    m_pressPosition = event->position().toPoint();
    event->accept();
}

void PreviewVideoFrame::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_channel || m_pane->isZooming())
        return;
    // The distance is the sum of both axes. With a start distance of 10, a move from (50, 50) to
    // (54, 55) is 9 and starts nothing; (55, 55) is 10 and starts the drag.
    if (!(event->buttons() & Qt::LeftButton)
        || (event->position().toPoint() - m_pressPosition).manhattanLength()
               < QApplication::startDragDistance())
        return;
    auto *data = new MimeData<quint64>;
    data->setValue(DragFormat, m_dragId);
    auto *drag = new QDrag(this);
    // The drag takes ownership of the data, and Qt deletes the drag itself, so neither is deleted
    // here.
    drag->setMimeData(data);
    const QPixmap icon(iconPath(QStringLiteral("channel-preview")));
    if (!icon.isNull())
        drag->setPixmap(icon.scaledToHeight(30));
    drag->setHotSpot(QPoint(20, 13));
    // Returns only when the drag is over; a drop on another frame is handled by that frame's
    // dropEvent() meanwhile.
    drag->exec(Qt::MoveAction);
    event->ignore();
}

void PreviewVideoFrame::dragEnterEvent(QDragEnterEvent *event)
{
    if (!event->mimeData()->hasFormat(DragFormat))
        return;
    event->setDropAction(Qt::MoveAction);
    event->accept();
}

void PreviewVideoFrame::dropEvent(QDropEvent *event)
{
    if (!event->mimeData()->hasFormat(DragFormat)) {
        event->ignore(); // the grid takes the group tree's drags
        return;
    }
    // The swap is left to whoever receives the signal. A drop without a valid source, such as a
    // frame dropped on itself, is consumed without one.
    if (PreviewVideoFrame *source = dropSource(event->source(), event->mimeData()))
        emit switchVideoFrame(source, this);
    event->accept();
}

PreviewVideoFrame *PreviewVideoFrame::dropSource(QObject *source, const QMimeData *data) const
{
    auto *frame = qobject_cast<PreviewVideoFrame *>(source);
    const auto id = MimeData<quint64>::value(data, DragFormat);
    // The number alone would not do, since another running instance counts from 1 as well. The
    // source object must be a frame, and the ID must lead to that same frame.
    if (!frame || !id || frameOfDragId(*id) != frame || frame == this)
        return nullptr;
    return frame;
}
