// The alarm panel at the bottom of the main window: where it lies, how it
// collapses, expands, follows the mouse, becomes a tab and comes back.

#include "window_main.h"

#include "widget_statusbar.h"
#include "widget_statuswidget.h"

#include "alarm/model_alarms.h"
#include "core/iconpath.h"
#include "core/languagetable.h"
#include "data/dbconnection.h"
#include "data/dbfaults.h"
#include "data/lulog.h"
#include "distributor/devmsgdistributor.h"
#include "widgets/tabpage.h"

#include <QDir>
#include <QResizeEvent>

namespace {

// Heights in pixels, used by btnHideClicked to place the panel.
constexpr int CollapsedHeight = 30;
constexpr int ExpandedHeight = 230;
// The collapsed strip keeps its bottom row 1 px above the window's edge.
constexpr int CollapsedGap = 1;
constexpr int DatabaseFaultText = 95010;

} // namespace

// Builds the panel, connects it and then lays it out. The dock, the list and the bar must exist
// before the connections, and the first btnHideClicked call needs all three.
void Window_Main::createStatusBar()
{
    m_dock = new LuDockWidget(this);
    m_dock->setObjectName(PageName::AlarmList);
    m_statusWidget = new Widget_StatusWidget(this);
    m_statusBar = new Widget_StatusBar(false, true, this);
    m_dock->setTopWidget(m_statusBar);
    m_dock->setContentWidget(m_statusWidget);
    m_statusWidget->setColumnWidth();

    connect(m_statusBar, &Widget_StatusBar::AlarmClicked, this, &Window_Main::btnAlarmClicked);
    connect(m_statusBar, &Widget_StatusBar::EventClicked, this, &Window_Main::btnEventClicked);
    connect(m_statusBar, &Widget_StatusBar::ClearClicked, this, &Window_Main::btnClearClicked);
    connect(m_statusBar, &Widget_StatusBar::AutoHideClicked, this,
            &Window_Main::btnAutoHideClicked);
    connect(m_statusBar, &Widget_StatusBar::MaxClicked, this, &Window_Main::btnMaxClicked);
    connect(m_statusBar, &Widget_StatusBar::HideClicked, this, &Window_Main::btnHideClicked);
    connect(m_statusBar, &Widget_StatusBar::AlarmSoundClicked, this,
            &Window_Main::btnAlarmSoundClicked);
    connect(m_dock, &LuDockWidget::hide, m_statusBar, &Widget_StatusBar::setAutoHide);
    connect(m_statusWidget, &Widget_StatusWidget::alarmInserted, m_statusBar,
            &Widget_StatusBar::doAlarmInserted);
    // The list hands over a file name and a start position, which open in the local player dialog.
    connect(m_statusWidget, &Widget_StatusWidget::openRecordRequest, this,
            &Window_Main::openLocalVideoFile);
    // A database failing under the client is said where the operator looks
    // all the time; it is told from whichever thread met it.
    const auto showFault = [this](const QString &path, const QString &error) {
        // Both texts go in through one arg call, so a percent sign in the path is not taken for a
        // placeholder of the second.
        m_statusBar->showDatabaseFault(
            languageText(DatabaseFaultText).arg(QDir::toNativeSeparators(path), error));
    };
    // Queued with the status bar as context, so the text is set in the bar's thread even if
    // another thread met the fault.
    connect(DbFaults::instance(), &DbFaults::faultSeen, m_statusBar, showFault,
            Qt::QueuedConnection);
    // Catches a fault from before the connection existed. Testing after connecting leaves no gap
    // in which one could be missed.
    if (DbFaults::seen())
        showFault(DbConnection::databaseFileName(), DbFaults::firstFault());
    // Reports dropped in a storm are said once, here and in the alarm log.
    if (DevMsgDistributor *hub = Service::getDevMsgDistributor()) {
        connect(hub, &DevMsgDistributor::alarmReportsDropped, m_statusBar, [this](quint64 count) {
            m_statusBar->showNotice(languageText(93200).arg(count));
            logDroppedAlarmReports(count);
        });
    }
    btnHideClicked(m_statusBar->isCollapsed());
    m_dock->show();
    m_dock->raise();
}

void Window_Main::btnAlarmClicked()
{
    // Page 0 of the status widget answers the alarm button and page 1 the event button.
    m_statusWidget->setCurrentIndex(0);
}

void Window_Main::btnEventClicked()
{
    m_statusWidget->setCurrentIndex(1);
}

void Window_Main::btnClearClicked()
{
    if (Model_Alarms *alarms = Service::getAlarmsModel())
        alarms->clearAll();
    m_statusWidget->setColumnWidth();
}

// The auto-hide state lives in the status bar.
void Window_Main::btnAutoHideClicked(bool autoHide)
{
    Q_UNUSED(autoHide)
}

// Turns the panel into a tab; placeAlarmList undoes it. The maximised flag is set before addPage,
// because from then on btnHideClicked must leave the geometry alone, also when the window is
// resized.
void Window_Main::btnMaxClicked()
{
    m_statusBar->showModeButtons(false);
    m_statusBar->setMaximised(true);
    // A collapsed panel has its content hidden, which would leave the new tab with the bar alone.
    m_dock->contentWidget()->show();
    setStatusBarRoom(false);
    addPage(m_dock, QIcon(iconPath(QStringLiteral("mainview"))), languageText(1346));
}

void Window_Main::btnHideClicked(bool collapsed)
{
    // While the panel is a tab, the tab decides its geometry.
    if (!m_dock || m_statusBar->isMaximised())
        return;
    const int w = width();
    const int h = height();
    if (collapsed) {
        // In a window 768 high the strip starts at 768 - 30 - 1 = 737 and covers rows 737 to 766,
        // leaving row 767 free.
        m_dock->setGeometry(0, h - CollapsedHeight - CollapsedGap, w, CollapsedHeight);
        m_dock->contentWidget()->hide();
    } else {
        // At the same height the open panel starts at 768 - 230 = 538 and reaches the bottom row.
        m_dock->setGeometry(0, h - ExpandedHeight, w, ExpandedHeight);
        m_dock->contentWidget()->show();
    }
    m_dock->raise();
}

void Window_Main::btnAlarmSoundClicked(bool on)
{
    if (DevMsgDistributor *hub = Service::getDevMsgDistributor())
        hub->setAlarmSoundEnabled(on);
}

void Window_Main::placeAlarmList(QWidget *list)
{
    // Lists other than this window's own panel are left to the base class.
    if (list != m_dock) {
        Window_Base::placeAlarmList(list);
        return;
    }
    m_statusBar->showModeButtons(true);
    // Must come before btnHideClicked, which returns early while the flag is set. The panel then
    // takes the collapsed or expanded place the bar still remembers.
    m_statusBar->setMaximised(false);
    btnHideClicked(m_statusBar->isCollapsed());
}

void Window_Main::resizeEvent(QResizeEvent *event)
{
    Window_Base::resizeEvent(event);
    // The panel is placed by absolute coordinates, so each resize has to place it anew. A resize
    // can arrive before createStatusBar has made the bar, hence the test.
    if (m_statusBar)
        btnHideClicked(m_statusBar->isCollapsed());
}
