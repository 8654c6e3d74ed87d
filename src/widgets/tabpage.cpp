/*
 * Maps page kinds to object names and finds the page interface behind a plain widget.
 */
#include "tabpage.h"

TabPage::~TabPage() = default;

QString PageName::of(ViewType kind)
{
    switch (kind) {
    case ViewType::ControlPanel:
        return ControlPanel;
    case ViewType::MainView:
        return QStringLiteral("mainview");
    case ViewType::Playback:
        return QStringLiteral("playback");
    case ViewType::Import:
        return QStringLiteral("import");
    case ViewType::Log:
        return QStringLiteral("log");
    case ViewType::Account:
        return QStringLiteral("account");
    case ViewType::Device:
        return QStringLiteral("device");
    case ViewType::File:
        return QStringLiteral("file");
    case ViewType::EMap:
        return QStringLiteral("emap");
    case ViewType::LocalPlayback:
        return QStringLiteral("localplayback");
    case ViewType::LocalRecordSchedule:
        return QStringLiteral("localrecordschedule");
    case ViewType::AlarmConfig:
        return QStringLiteral("alarmconfig");
    case ViewType::DeviceInfo:
        return QStringLiteral("deviceinfo");
    }
    // Reached only by a number outside the enumerators, such as 13 cast to ViewType. Without a
    // default case the compiler can warn when a new kind has no name here.
    return QString();
}

TabPage *tabPageOf(QWidget *widget)
{
    // A cross cast at run time, since QWidget and TabPage are unrelated types; a null widget gives
    // null.
    return dynamic_cast<TabPage *>(widget);
}
