// What the main window remembers of the windows and pages at close, and
// how it brings them back at the next start.

#include "window_main.h"

#include "pagefactory.h"
#include "tabbar.h"
#include "widget_tabwidget.h"
#include "windowstatus.h"

#include "core/settings.h"
#include "data/dataservices.h"
#include "data/lugroup.h"
#include "data/lugroupdevice.h"
#include "data/lugroupsmodel.h"
#include "data/modelevents.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTimer>

#include <utility>

namespace {

QList<LUGroupDevice *> allGroupDevices()
{
    QList<LUGroupDevice *> nodes;
    if (LUGroupsModel *groups = Service::getGroupsModel()) {
        for (LUGroup *group : groups->groups())
            nodes << group->groupDevices();
    }
    return nodes;
}

// A window saved on a screen that is gone (a monitor unplugged, a smaller
// desktop) would come back out of reach: it is centred on the primary
// screen instead. A null rectangle keeps the origin.
QRect onExistingScreen(const QRect &saved)
{
    if (saved.isNull())
        return saved;
    // The title bar must be reachable: its middle near the top edge.
    const QPoint grip = saved.topLeft() + QPoint(qMin(saved.width(), 200) / 2, 10);
    if (QGuiApplication::screenAt(grip))
        return saved;
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    QRect moved(QPoint(), saved.size());
    moved.moveTopLeft(screen.topLeft() + QPoint(qMax(0, (screen.width() - saved.width()) / 2),
                                                qMax(0, (screen.height() - saved.height()) / 2)));
    return moved;
}

} // namespace

void Window_Main::saveAlarmSubscriptions()
{
    QStringList ids;
    for (const LUGroupDevice *node : allGroupDevices()) {
        if (node->alarmEnabled)
            ids << QString::number(node->ID);
    }
    Service::getSettings()->alarmSubscribedDevices.setValue(ids);
}

void Window_Main::followAlarmSubscriptions()
{
    // Restoring switches many on in one turn: they are written once.
    connect(ModelEvents::instance(), &ModelEvents::alarmSubscriptionChanged, this, [this] {
        if (std::exchange(m_subscriptionsSavePending, true))
            return;
        QTimer::singleShot(0, this, [this] {
            m_subscriptionsSavePending = false;
            saveAlarmSubscriptions();
        });
    });
}

void Window_Main::restoreAlarmSubscriptions(bool all)
{
    const QList<LUGroupDevice *> nodes = allGroupDevices();
    if (all) {
        for (LUGroupDevice *node : nodes)
            node->setAlarmEnabled(true);
        return;
    }
    const QStringList ids = Service::getSettings()->alarmSubscribedDevices.value();
    for (const QString &text : ids) {
        bool ok = false;
        const qint64 id = text.toLongLong(&ok);
        if (!ok)
            continue;
        // A device in two groups has a node in each, subscribed separately.
        for (LUGroupDevice *node : nodes) {
            if (node->ID == id)
                node->setAlarmEnabled(true);
        }
    }
}

void Window_Main::saveStatus()
{
    saveAlarmSubscriptions();

    // The control panel counts only while the main window shows it.
    QList<QWidget *> pages = pageList();
    if (tabWidget()->indexOf(m_controlPanel) >= 0)
        pages.append(m_controlPanel);

    QList<Window_Base *> windows;
    QList<WindowStatus> records;
    for (QWidget *page : std::as_const(pages)) {
        auto *window = qobject_cast<Window_Base *>(page->window());
        if (!window || windows.contains(window))
            continue;
        WindowStatus record;
        // Maximising only sets the geometry, so a maximised window is
        // recorded with the size it returns to and comes back maximised.
        record.windowGeometry = window->unmaximisedGeometry();
        record.isFullScreen = window->isFullScreen() || window->isMaximised();
        record.isCurWindow = window->isActiveWindow();
        record.isMainWindow = !window->isSubWindow();
        record.maxTabIndex = window->tabBar()->count() - 1;
        windows << window;
        records << record;
        window->hide();
    }

    for (QWidget *page : std::as_const(pages)) {
        auto *window = qobject_cast<Window_Base *>(page->window());
        const int index = windows.indexOf(window);
        if (index < 0)
            continue;
        TabPage *tabPage = tabPageOf(page);
        ViewStatus view;
        view.viewType = tabPage ? int(tabPage->viewType()) : int(ViewType::ControlPanel);
        view.isCurView = window->tabBar()->pageAt(window->tabBar()->currentIndex()) == page;
        view.order = window->tabWidget()->indexOf(page);
        if (tabPage) {
            const PageKind &kind = PageFactory::kind(tabPage->viewType());
            const QVariantList status = kind.saveStatus ? kind.saveStatus(page) : QVariantList();
            for (const QVariant &entry : status) {
                if (tabPage->viewType() == ViewType::MainView)
                    view.mainviews << entry.toMap();
                else if (tabPage->viewType() == ViewType::EMap)
                    view.emaps << entry.toInt();
            }
        }
        records[index].views << view;
    }
    saveWindowStatus(records);
}

void Window_Main::showCentredControlPanel()
{
    showControlPanel();
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    const int x = (screen.width() - 1024) / 2;
    const int y = (screen.height() - 768) / 2;
    move(x, qMax(0, y));
    show1024768Response();
}

void Window_Main::restoreStatus()
{
    followAlarmSubscriptions();
    const QList<WindowStatus> windows = restoreWindowStatus();
    if (windows.isEmpty()) {
        showCentredControlPanel();
        restoreAlarmSubscriptions(true);
        return;
    }
    restoreAlarmSubscriptions(false);
    for (const WindowStatus &window : windows)
        restoreWindow(window);
    // A file that names no page of the main window would leave it empty.
    if (tabBar()->count() == 0)
        showCentredControlPanel();
    if (Service::getSettings()->autoLive.value()) {
        const PageKind &liveView = PageFactory::kind(ViewType::MainView);
        for (QWidget *page : pageList()) {
            if (page->objectName() == PageName::of(ViewType::MainView) && liveView.openAllGroups)
                liveView.openAllGroups(page);
        }
    }
}

void Window_Main::restoreWindow(WindowStatus record)
{
    sortViewsByOrder(record.views);

    Window_Base *window = this;
    if (!record.isMainWindow) {
        window = new Window_Base;
        window->initSubWindow();
    }
    window->setGeometry(onExistingScreen(record.windowGeometry));
    if (record.windowGeometry.size() == QSize(1280, 1024))
        window->show12801024Response();
    else
        window->show1024768Response();

    int current = 0;
    for (int v = 0; v < record.views.size(); ++v) {
        if (record.views.at(v).isCurView)
            current = v;
        if (record.views.at(v).viewType == int(ViewType::MainView))
            m_liveViewRestored = true;
    }
    if (!m_liveViewRestored && Service::getSettings()->autoLive.value())
        mainviewResponse();

    // The saved current page, found by itself: a live view made above
    // shifts the tabs, so the saved index alone would point at another.
    QWidget *currentPage = nullptr;
    for (int v = 0; v < record.views.size(); ++v) {
        const ViewStatus &view = record.views.at(v);
        if (view.viewType == int(ViewType::ControlPanel)) {
            showControlPanel();
            if (v == current)
                currentPage = m_controlPanel;
        } else if (PageFactory::isPageKind(view.viewType)) {
            const auto kind = ViewType(view.viewType);
            if (QWidget *page = PageFactory::create(kind, this)) {
                if (v == current)
                    currentPage = page;
                if (TabPage *tabPage = tabPageOf(page))
                    tabPage->setHostWindow(window);
                addToPageList(page);
                if (kind != ViewType::MainView && kind != ViewType::EMap)
                    m_kindPages.insert(view.viewType, page);
                const QIcon icon = PageFactory::icon(kind);
                const QString title = PageFactory::title(kind, true);
                if (view.order > record.maxTabIndex)
                    window->addHiddenPage(page, icon, title);
                else
                    window->addPage(page, icon, title);
                const PageKind &pageKind = PageFactory::kind(kind);
                QVariantList status;
                for (const QVariantMap &screen : view.mainviews)
                    status << screen;
                for (int map : view.emaps)
                    status << map;
                if (pageKind.restoreStatus && !status.isEmpty())
                    pageKind.restoreStatus(page, status);
            }
        }
        window->tabBar()->setCurrentIndex(current);
    }
    if (currentPage && window->tabBar()->indexOfPage(currentPage) >= 0)
        window->tabBar()->setCurrentIndex(window->tabBar()->indexOfPage(currentPage));
    // A secondary window none of whose pages could be made would stand
    // empty on the screen.
    if (window != this && window->tabWidget()->pages().isEmpty()) {
        window->deleteLater();
        return;
    }
    // Shown once its pages are in: a visible tab row that overflows hides
    // tabs from the left as each one is added, and they came back at its
    // right end, so every restart turned the tab order round by how far
    // the row had been laid out. Filled while hidden, the row's first
    // showing hides the overflow from the right and keeps the order.
    window->show();
    // Maximised last, on the screen the window now stands on, so that
    // restoring it gives back the size it had before.
    if (record.isFullScreen)
        window->showMaxResponse();
}
