/*
 * Keeps a table from page kind to the functions that create a page of that kind and save and
 * restore its state. The table is filled from builtInKind() on first use, and setKind() and
 * resetKinds() overwrite its entries. isBuilt(), kind() and create() read it on each call, so a
 * replaced kind takes effect at once, while icon() and title() do not look at it.
 */
#include "pagefactory.h"

#include "window_main.h"

#include "accounts/widget_accountmanagement.h"
#include "accounts/widget_log.h"
#include "alarm/widget_alarmconfig.h"
#include "core/iconpath.h"
#include "core/languagetable.h"
#include "core/settings.h"
#include "devices/widget_devicemanagement.h"
#include "devices/widget_devinfo.h"
#include "devices/widget_wizard_importgroup.h"
#include "emap/widget_emap.h"
#include "liveview/luvideoscreen.h"
#include "liveview/mainviewstatus.h"
#include "liveview/widget_mainview.h"
#include "localplayback/filesearchwidget.h"
#include "localplayback/widget_filemanagement.h"
#include "localplayback/widget_local_playback.h"
#include "localrecord/lutreemodel.h"
#include "localrecord/widget_local_record_runninginfo.h"
#include "localrecord/widhet_local_record_scheandmng.h"
#include "playback/widget_playback.h"

#include <QHash>
#include <QPointer>

// This edition titles the remote playback page differently.
constexpr int PlaybackTitleFlag = 15;

namespace {

// The ends of the kind range. isPageKind() and the loops that fill the table take each number
// between them for a page kind.
constexpr int FirstPageKind = int(ViewType::MainView);
constexpr int LastPageKind = int(ViewType::DeviceInfo);

// The pages that are built. Each kind's page is wired here when its
// class exists; until then it has none.
PageKind liveViewKind()
{
    PageKind k;
    k.create = [](QWidget *mainWindow) -> QWidget * { return new Widget_MainView(mainWindow); };
    // The static_cast here and in the functions below relies on the caller: the page must be one
    // that the create function of the same kind made.
    k.saveStatus = [](QWidget *page) {
        MainviewStatus status;
        static_cast<Widget_MainView *>(page)->getStatus(status);
        return QVariantList{status.toVariant()};
    };
    // An empty list leaves the page as it was created.
    k.restoreStatus = [](QWidget *page, const QVariantList &status) {
        for (const QVariant &entry : status)
            static_cast<Widget_MainView *>(page)->restoreStatus(
                MainviewStatus::fromVariant(entry.toMap()));
    };
    k.openAllGroups = [](QWidget *page) {
        static_cast<Widget_MainView *>(page)->screen()->openAllGroups();
    };
    return k;
}

PageKind localRecordKind()
{
    PageKind k;
    // The query is installed before the page is constructed, so it is already there when the
    // constructor runs. It reads localPlaybackOpen anew each time it is asked.
    k.create = [](QWidget *mainWindow) -> QWidget * {
        // Save roots must not move under a local playback.
        Widget_local_record_RunningInfo::setPlaybackRunningQuery(
            [] { return LUTreeModel::instance()->localPlaybackOpen; });
        return new Widhet_Local_record_ScheAndMng(mainWindow);
    };
    return k;
}

PageKind fileKind()
{
    PageKind k;
    k.create = [](QWidget *mainWindow) -> QWidget * {
        // The video search plays through the main window's one file player.
        QPointer<Window_Main> window = qobject_cast<Window_Main *>(mainWindow);
        // The opener can outlive the window it captured. The guarded pointer is then null and the
        // call does nothing, as it also does when the parent was no Window_Main.
        VideoSearchWidget::setVideoOpener([window](const QString &path, qint64 startUs) {
            if (window)
                window->openLocalVideoFile(path, startUs);
        });
        return new Widget_FileManagement(mainWindow);
    };
    return k;
}

// The window status keeps the map each map page shows (-1: the grid).
PageKind eMapKind()
{
    PageKind k;
    k.create = [](QWidget *mainWindow) -> QWidget * { return new widget_Emap(mainWindow); };
    k.saveStatus = [](QWidget *page) {
        return QVariantList{static_cast<widget_Emap *>(page)->currentMapId()};
    };
    k.restoreStatus = [](QWidget *page, const QVariantList &status) {
        for (const QVariant &entry : status)
            static_cast<widget_Emap *>(page)->showMapById(entry.toInt());
    };
    return k;
}

// For pages that need nothing but the main window. The other three functions stay empty, and
// calling an empty std::function throws, so callers must test them first.
template <typename Page> PageKind plainKind()
{
    PageKind k;
    k.create = [](QWidget *mainWindow) -> QWidget * { return new Page(mainWindow); };
    return k;
}

// The control panel gets an empty PageKind and so counts as not built. With no default label, the
// compiler can warn when a new ViewType has no case here.
PageKind builtInKind(ViewType kind)
{
    switch (kind) {
    case ViewType::MainView:
        return liveViewKind();
    case ViewType::LocalRecordSchedule:
        return localRecordKind();
    case ViewType::File:
        return fileKind();
    case ViewType::Import:
        return plainKind<Widget_Wizard_ImportGroup>();
    case ViewType::Device:
        return plainKind<Widget_DeviceManagement>();
    case ViewType::LocalPlayback:
        return plainKind<widget_local_playback>();
    case ViewType::Playback:
        return plainKind<Widget_Playback>();
    case ViewType::AlarmConfig:
        return plainKind<Widget_AlarmConfig>();
    case ViewType::Log:
        return plainKind<Widget_Log>();
    case ViewType::Account:
        return plainKind<Widget_AccountManagement>();
    case ViewType::EMap:
        return eMapKind();
    case ViewType::ControlPanel:
        break;
    case ViewType::DeviceInfo:
        return plainKind<Widget_DevInfo>();
    }
    return {};
}

// Returns the table itself and not a copy, so that setKind() and resetKinds() can write to it.
QHash<int, PageKind> &kinds()
{
    static QHash<int, PageKind> table = [] {
        QHash<int, PageKind> built;
        for (int k = FirstPageKind; k <= LastPageKind; ++k)
            built.insert(k, builtInKind(ViewType(k)));
        return built;
    }();
    return table;
}

} // namespace

bool PageFactory::isPageKind(int viewType)
{
    return viewType >= FirstPageKind && viewType <= LastPageKind;
}

bool PageFactory::isBuilt(ViewType kind)
{
    // The range test comes first, so a number outside the range is refused without a look at the
    // table. Inside it, a kind counts as built when it has a create function.
    return isPageKind(int(kind)) && bool(kinds().value(int(kind)).create);
}

// The reference points into the table. Use it before the next setKind() or resetKinds(), which
// overwrite the entry.
const PageKind &PageFactory::kind(ViewType kind)
{
    // Stands in for a kind the table lacks, so that the caller still gets a valid reference, to a
    // PageKind without functions.
    static const PageKind none;
    const auto found = kinds().constFind(int(kind));
    return found == kinds().constEnd() ? none : *found;
}

QWidget *PageFactory::create(ViewType kind, QWidget *mainWindow)
{
    if (!isBuilt(kind))
        return nullptr;
    // The qualified name is needed because the parameter hides the function kind().
    QWidget *page = PageFactory::kind(kind).create(mainWindow);
    if (!page)
        return nullptr;
    // Set after construction, so it replaces any name the page gave itself in its constructor.
    page->setObjectName(PageName::of(kind));
    // A page for which tabPageOf() finds no TabPage is still returned, only without a host window.
    if (TabPage *tabPage = tabPageOf(page))
        tabPage->setHostWindow(mainWindow);
    return page;
}

QIcon PageFactory::icon(ViewType kind)
{
    switch (kind) {
    case ViewType::ControlPanel:
        return QIcon(iconPath(QStringLiteral("controlpanel")));
    case ViewType::MainView:
        return QIcon(iconPath(QStringLiteral("mainview")));
    case ViewType::Playback:
        return QIcon(iconPath(QStringLiteral("playback")));
    case ViewType::Import:
        return QIcon(iconPath(QStringLiteral("importgroup")));
    case ViewType::Log:
        return QIcon(iconPath(QStringLiteral("log")));
    case ViewType::Account:
        return QIcon(iconPath(QStringLiteral("account")));
    case ViewType::Device:
        return QIcon(iconPath(QStringLiteral("device")));
    case ViewType::File:
        return QIcon(iconPath(QStringLiteral("filemanagement")));
    case ViewType::EMap:
        return QIcon(iconPath(QStringLiteral("emap-manager")));
    case ViewType::LocalPlayback:
        return QIcon(iconPath(QStringLiteral("local_playback")));
    case ViewType::LocalRecordSchedule:
        return QIcon(iconPath(QStringLiteral("local_record_schedule")));
    case ViewType::AlarmConfig:
        return QIcon(iconPath(QStringLiteral("alarm-config")));
    case ViewType::DeviceInfo:
        return QIcon(iconPath(QStringLiteral("DevInfo")));
    }
    // Reached only by a value that is none of the cases above; the tab then has an empty icon.
    return QIcon();
}

QString PageFactory::title(ViewType kind, bool restored)
{
    switch (kind) {
    case ViewType::ControlPanel:
        return languageText(1319);
    case ViewType::MainView:
        return languageText(1305);
    case ViewType::Playback:
        // The edition flag chooses text 1307 in place of 1306.
        return languageText(Service::getSettings()->editionFlag(PlaybackTitleFlag) ? 1307 : 1306);
    case ViewType::AlarmConfig:
        // The only title that depends on restored; the other kinds ignore it.
        return languageText(restored ? 1316 : 1333);
    case ViewType::DeviceInfo:
        return QStringLiteral("deviceinfo");
    case ViewType::File:
        // Named as its tile: text 1312 is also the "File" menu's title.
        return languageText(917);
    // The sum works only while these kinds and their texts stay in the same order. A kind inserted
    // among them would shift the titles of those after it unless the texts move too.
    default:
        // Kinds 3 to 10 are titled 1308 to 1315 in kind order.
        return languageText(1308 + int(kind) - int(ViewType::Import));
    }
}

void PageFactory::setKind(ViewType kind, const PageKind &pageKind)
{
    // A kind outside the range is dropped without notice.
    if (isPageKind(int(kind)))
        kinds().insert(int(kind), pageKind);
}

void PageFactory::resetKinds()
{
    // Writes each kind in the range again, which undoes whatever setKind() changed. Pages already
    // created stay as they are.
    for (int k = FirstPageKind; k <= LastPageKind; ++k)
        kinds().insert(k, builtInKind(ViewType(k)));
}
