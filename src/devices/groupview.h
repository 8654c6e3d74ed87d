#pragma once

#include "device/ludevice.h"

#include <QList>
#include <QTreeView>

class LUGroupsModel;
class QMenu;

// The editable tree of groups, the devices placed in them and their
// channels, on the device import page. It decides what may be dropped
// where and draws the line there; the groups model performs (or refuses)
// the move and stores it.
class GroupView : public QTreeView
{
    Q_OBJECT
public:
    // Which tree layout the last drag set up, so the next drag of the same
    // kind does not fold the tree again.
    enum DragPreparation { NotPrepared = -1, PreparedForDevice = 1, PreparedForGroup = 2 };

    explicit GroupView(QWidget *parent = nullptr);

    LUGroupsModel *groupsModel() const { return m_groups; }
    QMenu *contextMenu() const { return m_menu; }
    int dragPreparation() const { return m_dragPreparation; }

    void sortGroups();

    // The reference row and side of a drop of the dragged node at a
    // pointer position: where the line goes and what moveItem gets. An
    // invalid index: no line, no drop.
    struct DropTarget
    {
        QModelIndex reference;
        bool above = false;
    };
    DropTarget dropTargetAt(const QModelIndex &dragged, const QPoint &pos) const;

signals:
    // A group device got a new name: its configured device and -2.
    void refresh(QList<LUDevice *> devices, int code);

public slots:
    void addGroup();
    void modifyItem();
    void modifyItem(const QModelIndex &index);
    void deleteItem();
    void expandGroup();
    void collapseGroup();
    void slotCustomContextMenu(const QPoint &pos);

protected:
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    bool mayEdit() const;
    // The node being dragged: from the payload of a drag of this view.
    QModelIndex draggedIndex(const QDropEvent *event) const;
    bool isOwnMoveDrag(const QDropEvent *event) const;
    void prepareFor(int draggedKind);
    void foldForDevices();
    QModelIndex deviceReference(const QModelIndex &hovered, int zone) const;
    void autoScroll(const QPoint &pos);
    void setExpandedWithDevices(bool expanded);

    LUGroupsModel *m_groups = nullptr;
    QMenu *m_menu = nullptr;
    int m_dragPreparation = NotPrepared;
};
