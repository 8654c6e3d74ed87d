/*
 * Accepts channel drags from one tree, turns drops and double clicks into signals, and moves the
 * grid between its stack page and a full-screen window. The drag handlers leave acceptance to
 * TreeDrop. A drop must resolve to a channel, pass the playback right and hit a child widget
 * before a request goes out.
 */
#include "localplayback/widget_local_playback_videos.h"

#include "localrecord/lutreemodel.h"
#include "mediaui/lutreeview.h"
#include "mediaui/treedrop.h"

#include "core/languagetable.h"
#include "data/dataservices.h"
#include "data/lucuruserright.h"
#include "data/lugroupchannel.h"
#include "widgets/model_msghelper.h"

#include <QCursor>
#include <QDropEvent>
#include <QGridLayout>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QStackedWidget>

Widget_Local_Playback_Videos::Widget_Local_Playback_Videos(QWidget *parent) : QWidget(parent)
{
    auto *grid = new QGridLayout(this);
    grid->setSpacing(0);
    grid->setContentsMargins(0, 0, 0, 0);
    setAcceptDrops(true);
}

void Widget_Local_Playback_Videos::dragEnterEvent(QDragEnterEvent *event)
{
    TreeDrop::acceptMove(event, m_tree);
}

void Widget_Local_Playback_Videos::dragMoveEvent(QDragMoveEvent *event)
{
    TreeDrop::acceptMove(event, m_tree);
}

void Widget_Local_Playback_Videos::dropEvent(QDropEvent *event)
{
    const std::optional<qint64> id = TreeDrop::takeChannel(event, m_tree);
    LUGroupChannel *channel = id ? LUTreeModel::instance()->channelById(*id) : nullptr;
    if (!channel)
        return;
    LUCurUserRight *rights = Service::getCurUserRight();
    if (!rights || !rights->canLocalPlayback(channel->ID)) {
        if (Model_MsgHelper *helper = Service::getMsgHelper())
            helper->showMessage(languageText(1482));
        return;
    }
    // A drop on bare grid finds no child and ends without a request.
    if (QWidget *target = childAt(event->position().toPoint()))
        emit searhRequest(channel, target);
}

void Widget_Local_Playback_Videos::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !rect().contains(event->position().toPoint()))
        return;
    emit switchLayoutMaxOrOneReq(childAt(event->position().toPoint()));
}

void Widget_Local_Playback_Videos::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        toggleFullScreen();
        event->accept();
        return;
    }
    event->ignore();
}

void Widget_Local_Playback_Videos::toggleFullScreen()
{
    // The stack is remembered while it is still the parent; in full screen the parent is null and
    // could not lead back to it.
    if (!m_stack)
        m_stack = qobject_cast<QStackedWidget *>(parentWidget());
    if (!m_stack)
        return;
    if (isFullScreen()) {
        showNormal();
        setWindowFlags(Qt::WindowFlags());
        setParent(m_stack);
        m_stack->addWidget(this);
        m_stack->setCurrentWidget(this);
        m_stack->window()->show();
        return;
    }
    // Removing the page leaves the stack as its parent, so the parent must be cleared as well
    // before the grid can be a window of its own.
    m_stack->removeWidget(this);
    setParent(nullptr);
    setWindowFlags(Qt::SubWindow);
    m_stack->window()->hide();
    // Moving to the cursor first lets full screen open on the monitor the user is working on.
    move(QCursor::pos());
    showFullScreen();
    setFocus();
}
