/*
 * Turns a picture value into the icon and decoration size of a style option, by the type the
 * variant holds. The option must be filled beforehand, because colours and icons use its
 * decoration size, and icons its state too.
 */
#include "picturedecoration.h"

#include <QIcon>
#include <QImage>
#include <QPixmap>

void setPictureDecoration(QStyleOptionViewItem *option, const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return;
    switch (value.userType()) {
    case QMetaType::QPixmap: {
        const QPixmap pixmap = qvariant_cast<QPixmap>(value);
        option->icon = QIcon(pixmap);
        // A pixmap, like an image below, is shown at its own size, whatever size the option had.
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
        // The icon may have nothing as large as asked for; taking the actual size avoids reserving
        // empty space beside the text.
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
        return;
    }
    // Without this flag the style would ignore the icon; the early returns leave it as it was.
    option->features |= QStyleOptionViewItem::HasDecoration;
}
