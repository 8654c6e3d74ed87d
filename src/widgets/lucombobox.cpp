/*
 * Sets the view before the delegate, because QComboBox installs the delegate on its current view.
 */
#include "lucombobox.h"

#include "luitemdelegate.h"

#include <QListView>

LuComboBox::LuComboBox(QWidget *parent) : QComboBox(parent)
{
    setView(new QListView(this));
    setItemDelegate(new LuItemDelegate(this));
    setMaxVisibleItems(10);
}
