#include "luitemdelegate.h"

#include <QIcon>
#include <QImage>
#include <QPixmap>

QStyleOptionViewItem withoutFocus(const QStyleOptionViewItem &option)
{
    QStyleOptionViewItem copy(option);
    copy.state &= ~QStyle::State_HasFocus;
    return copy;
}

LuItemDelegate::LuItemDelegate(QObject *parent) : QStyledItemDelegate(parent) {}

void LuItemDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                           const QModelIndex &index) const
{
    QStyledItemDelegate::paint(painter, withoutFocus(option), index);
}

void LuItemDelegate::initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    option->index = index;
    const QVariant value = index.data(LuPictureRole);
    if (!value.isValid() || value.isNull())
        return;
    // Models of others use the same role for other things (the file
    // system model answers it with the file name); only a picture makes a
    // decoration, or every cell of a file chooser would keep an empty slot.
    switch (value.userType()) {
    case QMetaType::QPixmap:
    case QMetaType::QColor:
    case QMetaType::QIcon:
    case QMetaType::QImage:
        option->features |= QStyleOptionViewItem::HasDecoration;
        break;
    default:
        return;
    }
    switch (value.userType()) {
    case QMetaType::QPixmap: {
        const QPixmap pixmap = qvariant_cast<QPixmap>(value);
        option->icon = QIcon(pixmap);
        option->decorationSize = pixmap.size();
        break;
    }
    case QMetaType::QColor: {
        QPixmap pixmap(option->decorationSize);
        pixmap.fill(qvariant_cast<QColor>(value));
        option->icon = QIcon(pixmap);
        break;
    }
    case QMetaType::QIcon: {
        option->icon = qvariant_cast<QIcon>(value);
        QIcon::Mode mode = QIcon::Normal;
        if (!(option->state & QStyle::State_Enabled))
            mode = QIcon::Disabled;
        else if (option->state & QStyle::State_Selected)
            mode = QIcon::Selected;
        const QIcon::State state = (option->state & QStyle::State_Open) ? QIcon::On : QIcon::Off;
        option->decorationSize = option->icon.actualSize(option->decorationSize, mode, state);
        break;
    }
    case QMetaType::QImage: {
        const QImage image = qvariant_cast<QImage>(value);
        option->icon = QIcon(QPixmap::fromImage(image));
        option->decorationSize = image.size();
        break;
    }
    default:
        break;
    }
}
