#pragma once

class QAction;
class QMenu;
class QWidget;

// The right-click menu of a group in the group trees: "expand" and
// "collapse", one of them ticked for the group's present state.
struct ExpandCollapseMenu
{
    explicit ExpandCollapseMenu(QWidget *owner);
    // Ticks the entry that tells the group's present state.
    void showState(bool expanded);

    QMenu *menu = nullptr;
    QAction *expand = nullptr;
    QAction *collapse = nullptr;
};
