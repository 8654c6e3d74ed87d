/*
 * Keeps one process-wide list of page pointers without owning them; null and repeated
 * registrations are ignored.
 */
#include "deviceviews.h"

namespace {
QList<DeviceView *> &registered()
{
    static QList<DeviceView *> s_views;
    return s_views;
}
} // namespace

void DeviceViews::add(DeviceView *view)
{
    if (view && !registered().contains(view))
        registered().append(view);
}

void DeviceViews::remove(DeviceView *view)
{
    registered().removeAll(view);
}

QList<DeviceView *> DeviceViews::all()
{
    // The caller gets a copy, which does not change when pages register or leave later.
    return registered();
}

QList<DeviceView *> DeviceViews::ofKind(DeviceView::Kind kind)
{
    QList<DeviceView *> views;
    for (DeviceView *view : registered()) {
        if (view->viewKind() == kind)
            views.append(view);
    }
    return views;
}
