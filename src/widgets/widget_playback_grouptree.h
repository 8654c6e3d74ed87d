#pragma once

#include "widgets/expandcollapsemenu.h"

#include <QPoint>
#include <QTreeWidget>

// A tick tree (group > device > channel) for choosing rights per object.
// Ticks follow the tree both ways: ticking or unticking a node passes the
// tick to its enabled children, and a changed leaf re-derives every
// ancestor. A right click on a top-level item offers expand and collapse.
class Widget_Playback_GroupTree : public QTreeWidget
{
    Q_OBJECT
public:
    explicit Widget_Playback_GroupTree(QWidget *parent = nullptr);

    void setDragEnabled(bool on);
    bool isDragEnabled() const { return m_dragEnabled; }

    QMenu *groupMenu() const { return m_menu.menu; }
    // The checked state a parent of leaves takes from its children; disabled
    // children neither tick nor untick it.
    static Qt::CheckState leafParentState(const QTreeWidgetItem *parent);
    // The state a higher parent takes from its children.
    static Qt::CheckState upperParentState(const QTreeWidgetItem *parent);
    // The tool tip of a parent of leaves: how many leaves its tick covers
    // when disabled ones stay unticked; empty otherwise.
    static QString partTickedNote(const QTreeWidgetItem *parent);

public slots:
    void treeItemChanged(QTreeWidgetItem *item, int column);
    void expandGroup();
    void collapseGroup();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    void updateParentCheckState(QTreeWidgetItem *leaf);
    void setGroupExpanded(bool expanded);

    ExpandCollapseMenu m_menu;
    QTreeWidgetItem *m_menuItem = nullptr;
    QPoint m_pressPoint;
    bool m_dragEnabled = true;
};
