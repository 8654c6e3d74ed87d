/*
 * Holds the playback windows in a grid without gaps, turns a channel dropped on one of them into a
 * request signal, and moves itself between its stacked widget and the full screen. Drag enter,
 * drag move and drop all test against the same source tree. The m_fullScreen flag decides which
 * way the next toggle goes, whether it comes from Escape or from a caller.
 */
#include "playback/widget_playback_videos.h"

#include "mediaui/lutreeview.h"
#include "mediaui/treedrop.h"

#include "core/logcategories.h"
#include "data/lugroupchannel.h"
#include "device/ludevice.h"

#include <QCursor>
#include <QDebug>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGridLayout>
#include <QKeyEvent>
#include <QStackedWidget>

Widget_Playback_Videos::Widget_Playback_Videos(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("Widget_Playback_Videos"));
    setAcceptDrops(true);
    setFocusPolicy(Qt::StrongFocus);
    auto *grid = new QGridLayout(this);
    grid->setHorizontalSpacing(0);
    grid->setVerticalSpacing(0);
    grid->setContentsMargins(0, 0, 0, 0);
}

const QObject *Widget_Playback_Videos::ownTree() const
{
    // Only a channel tree carries channel IDs.
    return qobject_cast<const LuTreeView *>(m_tree.data());
}

void Widget_Playback_Videos::dragEnterEvent(QDragEnterEvent *event)
{
    TreeDrop::acceptMove(event, ownTree());
}

void Widget_Playback_Videos::dragMoveEvent(QDragMoveEvent *event)
{
    TreeDrop::acceptMove(event, ownTree());
}

void Widget_Playback_Videos::dropEvent(QDropEvent *event)
{
    const std::optional<qint64> id = TreeDrop::takeChannel(event, ownTree());
    if (!id)
        return;
    // The drop yields only an ID, so the channel is looked up here; one that is not found or has
    // no device ends the drop without a signal.
    LUGroupChannel *channel = LuTreeView::channelById(*id);
    if (!channel || !channel->realDevice)
        return;
    // The password change runs in the page, which owns the dialogs; it
    // finds the device's mark there.
    QWidget *target = childAt(event->position().toPoint());
    if (target)
        emit searhRequest(channel, target);
}

void Widget_Playback_Videos::toggleFullScreen()
{
    // Kept from the first call on, because in full screen this widget has no parent through which
    // to find the stack.
    if (!m_stack) {
        m_stack = qobject_cast<QStackedWidget *>(parentWidget());
        if (!m_stack)
            return;
    }
    if (!m_fullScreen) {
        // removeWidget leaves the stack as the parent, so setParent has to follow before this can
        // become a window.
        m_stack->removeWidget(this);
        setParent(nullptr, Qt::SubWindow);
        if (QWidget *top = m_stack->window())
            top->hide();
        move(QCursor::pos());
        showFullScreen();
        // Escape arrives here only with the keyboard focus.
        setFocus(Qt::OtherFocusReason);
        m_fullScreen = true;
        qCDebug(lcPlayback, "playback: full screen on");
    } else {
        showNormal();
        setWindowFlags(Qt::WindowFlags());
        setParent(m_stack);
        m_stack->addWidget(this);
        // addWidget appends the page without raising it over a current one.
        m_stack->setCurrentWidget(this);
        show();
        if (QWidget *top = m_stack->window())
            top->show();
        m_fullScreen = false;
        qCDebug(lcPlayback, "playback: full screen off");
    }
}

void Widget_Playback_Videos::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        toggleFullScreen();
        event->accept();
        return;
    }
    event->ignore();
}
