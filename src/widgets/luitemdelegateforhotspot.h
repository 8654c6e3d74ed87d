#pragma once

#include "luitemdelegate.h"

// Item data role of the electronic map's tree whose picture (icon, colour,
// image or pixmap) replaces the item's ordinary decoration.
constexpr int HotSpotPictureRole = Qt::UserRole + 4;

// Delegate of the electronic map's tree of channels and hot spots: no focus
// frame, and the item's picture from HotSpotPictureRole when it has one.
// The map's model gives LuPictureRole no meaning; only its own role counts.
class LuItemDelegateForHotSpot : public LuItemDelegate
{
    Q_OBJECT
public:
    explicit LuItemDelegateForHotSpot(QObject *parent = nullptr);

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override;
};
