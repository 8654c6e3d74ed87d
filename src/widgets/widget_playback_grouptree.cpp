#include "widgets/widget_playback_grouptree.h"


#include <QAction>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QMenu>
#include <QMouseEvent>

namespace {

struct LeafCount
{
    int checked = 0;
    int enabledUnchecked = 0;
    int disabledUnchecked = 0;
};

bool isDisabled(const QTreeWidgetItem *item)
{
    return !(item->flags() & Qt::ItemIsEnabled);
}

LeafCount countLeaves(const QTreeWidgetItem *parent)
{
    LeafCount count;
    for (int i = 0; i < parent->childCount(); ++i) {
        const QTreeWidgetItem *child = parent->child(i);
        if (child->checkState(0) == Qt::Checked)
            ++count.checked;
        else if (isDisabled(child))
            ++count.disabledUnchecked;
        else
            ++count.enabledUnchecked;
    }
    return count;
}

} // namespace

Widget_Playback_GroupTree::Widget_Playback_GroupTree(QWidget *parent)
    : QTreeWidget(parent), m_menu(this)
{
    header()->hide();
    connect(m_menu.expand, &QAction::triggered, this, &Widget_Playback_GroupTree::expandGroup);
    connect(m_menu.collapse, &QAction::triggered, this, &Widget_Playback_GroupTree::collapseGroup);
    // No picture for a ticked box ships with the client: the tick is drawn
    // as a filled indicator.
    setStyleSheet(QStringLiteral(
        "QCheckBox::indicator{border-left: 2px groove #808080;border-top: 2px groove #808080;"
        "border-right: 1px solid rgb(235,235,235);border-bottom: 1px solid rgb(235,235,235);"
        "border-radius: 2px;background-color:rgb(255,255,255);}"
        "QCheckBox::indicator:checked{background-color:#d8dce0;}"));
    // Connected first, so the tree is consistent before any later slot of
    // the dialog reads it.
    connect(this, &QTreeWidget::itemChanged, this, &Widget_Playback_GroupTree::treeItemChanged);
    QTreeWidget::setDragEnabled(m_dragEnabled);
}

void Widget_Playback_GroupTree::setDragEnabled(bool on)
{
    m_dragEnabled = on;
    QTreeWidget::setDragEnabled(on);
}

Qt::CheckState Widget_Playback_GroupTree::leafParentState(const QTreeWidgetItem *parent)
{
    const LeafCount count = countLeaves(parent);
    if (count.checked == 0)
        return Qt::Unchecked;
    return count.enabledUnchecked > 0 ? Qt::PartiallyChecked : Qt::Checked;
}

Qt::CheckState Widget_Playback_GroupTree::upperParentState(const QTreeWidgetItem *parent)
{
    int checked = 0;
    int unchecked = 0;
    for (int i = 0; i < parent->childCount(); ++i) {
        const Qt::CheckState state = parent->child(i)->checkState(0);
        checked += state == Qt::Checked;
        unchecked += state == Qt::Unchecked;
    }
    if (checked == parent->childCount())
        return Qt::Checked;
    return unchecked == parent->childCount() ? Qt::Unchecked : Qt::PartiallyChecked;
}

void Widget_Playback_GroupTree::treeItemChanged(QTreeWidgetItem *item, int column)
{
    if (!item || column != 0)
        return;
    const Qt::CheckState state = item->checkState(0);
    if (state == Qt::PartiallyChecked)
        return;
    if (item->childCount() == 0) {
        updateParentCheckState(item);
        return;
    }
    // Each child's change comes back here and carries the tick further down
    // (and, at the leaves, up again).
    for (int i = 0; i < item->childCount(); ++i) {
        QTreeWidgetItem *child = item->child(i);
        if (!isDisabled(child))
            child->setCheckState(0, state);
    }
}

QString Widget_Playback_GroupTree::partTickedNote(const QTreeWidgetItem *parent)
{
    // A parent counts as ticked when every leaf that can be chosen is; where
    // disabled leaves stay unticked, the tick covers only part of it, and
    // the tool tip says how much.
    const LeafCount count = countLeaves(parent);
    if (count.checked == 0 || count.enabledUnchecked > 0 || count.disabledUnchecked == 0)
        return QString();
    return QStringLiteral("%1 of %2 ticked; the others cannot be chosen here.")
        .arg(count.checked)
        .arg(parent->childCount());
}

void Widget_Playback_GroupTree::updateParentCheckState(QTreeWidgetItem *leaf)
{
    QTreeWidgetItem *parent = leaf->parent();
    if (!parent)
        return;
    parent->setCheckState(0, leafParentState(parent));
    parent->setToolTip(0, partTickedNote(parent));
    for (parent = parent->parent(); parent; parent = parent->parent())
        parent->setCheckState(0, upperParentState(parent));
}

void Widget_Playback_GroupTree::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        m_pressPoint = event->position().toPoint();
    QTreeWidget::mousePressEvent(event);
}

void Widget_Playback_GroupTree::contextMenuEvent(QContextMenuEvent *event)
{
    QTreeWidgetItem *item = itemAt(event->pos());
    if (!item || item->parent())
        return;
    m_menuItem = item;
    m_menu.showState(item->isExpanded());
    m_menu.menu->popup(event->globalPos());
}

void Widget_Playback_GroupTree::expandGroup()
{
    setGroupExpanded(true);
}

void Widget_Playback_GroupTree::collapseGroup()
{
    setGroupExpanded(false);
}

void Widget_Playback_GroupTree::setGroupExpanded(bool expanded)
{
    // The remembered item may have gone with a rebuilt tree.
    if (!m_menuItem || indexOfTopLevelItem(m_menuItem) < 0)
        return;
    m_menuItem->setExpanded(expanded);
    for (int i = 0; i < m_menuItem->childCount(); ++i)
        m_menuItem->child(i)->setExpanded(expanded);
}
