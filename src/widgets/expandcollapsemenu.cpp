/*
 * Ties two checkable actions together in an exclusive group, so that showState only has to tick
 * one and the other loses its tick.
 */
#include "widgets/expandcollapsemenu.h"

#include "core/languagetable.h"

#include <QActionGroup>
#include <QMenu>

ExpandCollapseMenu::ExpandCollapseMenu(QWidget *owner) : menu(new QMenu(owner))
{
    auto *group = new QActionGroup(owner);
    group->setExclusive(true);
    // An action created with the group as its parent joins it automatically.
    expand = new QAction(languageText(1625), group);
    expand->setCheckable(true);
    collapse = new QAction(languageText(1626), group);
    collapse->setCheckable(true);
    menu->addAction(expand);
    menu->addAction(collapse);
}

void ExpandCollapseMenu::showState(bool expanded)
{
    (expanded ? expand : collapse)->setChecked(true);
}
