/*
 * Registers a factory for each alarm page under a string name, so that a page can be created by
 * name without its caller knowing the class. The lambdas capture nothing and run only when a page
 * is wanted; registering builds no widget.
 */
#include "alarmpages.h"

#include "alarmblock.h"
#include "newipcalarmpage.h"
#include "motionpage.h"
#include "alarminputpage.h"
#include "eventspage.h"
#include "alarmkit.h"

#include "remoteconfig/framework/pagetable.h"

namespace AlarmPages {

void registerAll()
{
    using namespace RemoteConfig;
    // The string is the lookup key and has to match the name used by whoever asks for the page.
    // The creation's window becomes the page's parent.
    PageClasses::add(QStringLiteral("NewIPCAlarmPage"),
                     [](const PageCreation &c) { return new NewIPCAlarmPage(c.window); });
    PageClasses::add(QStringLiteral("AlarmBlock"),
                     [](const PageCreation &c) { return new AlarmBlock(c.window); });
    // Motion detection with its zone editor.
    PageClasses::add(QStringLiteral("MotionPage"),
                     [](const PageCreation &c) { return new MotionPage(c.window); });
    PageClasses::add(QStringLiteral("AlarmPage"),
                     [](const PageCreation &c) { return new AlarmPage(c.window); });
    PageClasses::add(QStringLiteral("EventsPage"),
                     [](const PageCreation &c) { return new EventsPage(c.window); });
    PageClasses::add(QStringLiteral("AlarmKit"),
                     [](const PageCreation &c) { return new AlarmKit(c.window); });
}

} // namespace AlarmPages
