#pragma once

#include "widgets/expandcollapsemenu.h"

#include <QPoint>
#include <QTreeView>

#include <optional>

class QMenu;
class QMimeData;
class LUGroupChannel;

// The group tree of the playback pages (group > device > channel). A
// channel can be dragged out of it when channel drags are on; the drag
// carries the channel's ID under the format "DragedIndex", never a node
// address. A right click on a group or device offers expand and collapse.
class LuTreeView : public QTreeView
{
    Q_OBJECT
public:
    static const QString DragFormat; // "DragedIndex"
    static constexpr qint32 ChannelKind = 3;

    explicit LuTreeView(QWidget *parent = nullptr);

    void setChannelDragEnabled(bool on) { m_channelDragEnabled = on; }
    bool channelDragEnabled() const { return m_channelDragEnabled; }

    // The payload of a channel drag: kind 3 and the channel's 64-bit ID.
    static QMimeData *channelMimeData(qint64 channelId);
    // The channel ID of a drag payload; empty unless it is a well-formed
    // channel payload.
    static std::optional<qint64> draggedChannelId(const QMimeData *data);
    // The channel of the shared groups model with that ID, or null.
    static LUGroupChannel *channelById(qint64 channelId);

    QMenu *groupMenu() const { return m_groupMenu.menu; }

public slots:
    void expandGroup();
    void collapseGroup();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    void startChannelDrag(qint64 channelId);

    ExpandCollapseMenu m_groupMenu;
    QMenu *m_channelMenu = nullptr;
    bool m_channelDragEnabled = false;
    QPoint m_pressPoint;
};
