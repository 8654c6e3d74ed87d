#pragma once

#include "data/lugroupchannel.h"

#include <QWidget>

class QStackedWidget;

// The grid that holds the 32 windows of the local playback page. It takes
// channels dragged from the page's own tree and can show itself full
// screen.
class Widget_Local_Playback_Videos : public QWidget
{
    Q_OBJECT
public:
    explicit Widget_Local_Playback_Videos(QWidget *parent = nullptr);

    void toggleFullScreen();
    // The one tree whose channel drags this grid takes.
    void setDragSource(const QObject *tree) { m_tree = tree; }

signals:
    void searhRequest(LUGroupChannel *channel, QWidget *target);
    void switchLayoutMaxOrOneReq(QWidget *target);

protected:
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:

    QStackedWidget *m_stack = nullptr;
    const QObject *m_tree = nullptr;
};
