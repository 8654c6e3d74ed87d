/*
 * Passes a channel to the installed maker function, kept in one pointer for the whole process, and
 * returns the widget it makes.
 */
#include "mediaui/videopopup.h"

#include <QDebug>

namespace VideoPopup {

namespace {
Maker s_maker = nullptr;
}

void install(Maker maker)
{
    s_maker = maker;
}

QWidget *create(LUGroupChannel *channel)
{
    if (!channel)
        return nullptr;
    if (!s_maker) {
        qDebug() << "video popup: no maker installed";
        return nullptr;
    }
    return s_maker(channel);
}

} // namespace VideoPopup
