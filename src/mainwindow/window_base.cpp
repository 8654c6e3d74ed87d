/*
 * Implements the frameless window that holds a title bar above tabbed pages, either as the main
 * window or, after initSubWindow, as a secondary one. Title bar signals and the size menu lead to
 * two fixed sizes or to a maximised state that this class keeps itself by saving and setting
 * geometries. Each fixed size also sets a width limit for the tabs and marks its menu entry. The
 * main window's page list decides whether a closed page is deleted, while a secondary window
 * deletes its pages when its close button is clicked.
 */
#include "window_base.h"

#include "luscrollarea.h"
#include "tabbar.h"
#include "widget_cpu.h"
#include "widget_tabbar.h"
#include "widget_tabwidget.h"
#include "widget_titlebar.h"

#include "accounts/widget_account_lock.h"
#include "core/languagetable.h"
#include "core/userprompt.h"
#include "widgets/dialog_base.h"
#include "widgets/tabpage.h"

#include <QAction>
#include <QActionGroup>
#include <QGuiApplication>
#include <QMenu>
#include <QScreen>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The QPointer turns null when the window is destroyed, so mainWindow() returns null both before
// setMainWindow and after the window's end.
QPointer<Window_Base> &mainWindowSlot()
{
    static QPointer<Window_Base> window;
    return window;
}

// Room below the main window's pages for the status bar.
constexpr int kStatusBarRoom = 29;
// Tabs move into the menu while their total width is at or above the limit: at 1024 pixels of
// window width they must stay below 811, at 1280 below 1050.
constexpr int kWidthLimit1024 = 811;
constexpr int kWidthLimit1280 = 1050;

// The question before a secondary window with busy pages closes; 0 when
// only pages of kinds without a question are busy.
int closeQuestion(bool liveView, bool playback, bool localPlayback)
{
    // The pairs are tested before the single kinds, or they would never be reached. With all three
    // busy the result is 1296; playback with local playback has no number of its own and gives
    // 1299.
    if (liveView && playback)
        return 1296;
    if (liveView && localPlayback)
        return 1297;
    if (liveView)
        return 1298;
    if (playback)
        return 1299;
    if (localPlayback)
        return 1302;
    return 0;
}

} // namespace

Window_Base::Window_Base(QWidget *parent) : QFrame(parent)
{
    setWindowFlags(Qt::FramelessWindowHint);
    // The order matters: the layout and the connections use the widgets and actions created here.
    initWidgets();
    initLayout();
    initConnections();
    setObjectName(QStringLiteral("basewindow"));
}

Window_Base::~Window_Base()
{
    // The pages this window holds die after its members, with its child
    // widgets: their end must not reach the page list any more.
    for (QWidget *page : std::as_const(m_pageList))
        disconnect(page, &QObject::destroyed, this, nullptr);
}

Window_Base *Window_Base::mainWindow()
{
    return mainWindowSlot();
}

void Window_Base::setMainWindow(Window_Base *window)
{
    mainWindowSlot() = window;
}

void Window_Base::addToPageList(QWidget *page)
{
    // A page listed twice would also be connected twice.
    if (m_pageList.contains(page))
        return;
    m_pageList.append(page);
    // However a page ends, the list never keeps it.
    connect(page, &QObject::destroyed, this, &Window_Base::removeFromPageList);
}

void Window_Base::removeFromPageList(QObject *page)
{
    // By the time destroyed is emitted only the QObject part of the page is left, so the entry is
    // found by comparing addresses and the page is not used as a widget.
    m_pageList.removeIf([page](QWidget *listed) { return static_cast<QObject *>(listed) == page; });
}

void Window_Base::addPage(QWidget *page, const QIcon &icon, const QString &title)
{
    m_tabWidget->insertPage(-1, page, icon, title);
}

void Window_Base::addHiddenPage(QWidget *page, const QIcon &icon, const QString &title)
{
    m_tabWidget->addHiddenPage(page, icon, title);
}

void Window_Base::insertTitleBarWidget(QWidget *widget)
{
    m_titleBar->insertWidget(widget);
}

void Window_Base::initWidgets()
{
    m_sizeMenu = new QMenu(this);
    m_sizeGroup = new QActionGroup(this);
    // The check marks are set by checkSizeAction, not by the group.
    m_sizeGroup->setExclusive(false);
    m_size1024Action = new QAction(languageText(1293), m_sizeGroup);
    m_size1280Action = new QAction(languageText(1294), m_sizeGroup);
    m_fullScreenAction = new QAction(languageText(1295), m_sizeGroup);
    for (QAction *action : {m_size1024Action, m_size1280Action, m_fullScreenAction}) {
        action->setCheckable(true);
        m_sizeMenu->addAction(action);
    }
    // Both widgets start without a parent and get one when initLayout adds them to the central
    // frame's layout.
    m_titleBar = new Widget_TitleBar;
    m_tabWidget = new Widget_TabWidget;
    m_tabBar = m_tabWidget->tabBar();
    m_tabBar->installEventFilter(this);
}

void Window_Base::initLayout()
{
    m_centralFrame = new QFrame;
    m_centralFrame->setObjectName(QStringLiteral("centralframe"));
    auto *central = new QVBoxLayout(m_centralFrame);
    central->addWidget(m_titleBar);
    central->addWidget(m_tabWidget);
    central->setSpacing(0);
    central->setContentsMargins(0, 0, 0, kStatusBarRoom);

    m_scrollArea = new LuScrollArea;
    m_scrollArea->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scrollArea->setWidget(m_centralFrame);
    m_scrollArea->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    m_scrollArea->setWidgetResizable(true);
    m_scrollArea->setStyleSheet(QStringLiteral(".LuScrollArea { border: none; }"));

    m_mainLayout = new QVBoxLayout(this);
    m_mainLayout->setContentsMargins(0, 0, 0, 0);
    m_mainLayout->setSpacing(0);
    m_mainLayout->addWidget(m_scrollArea, 1);
}

void Window_Base::initConnections()
{
    connect(m_titleBar->minButton(), &QToolButton::clicked, this, &Window_Base::showMinResponse);
    connect(m_titleBar->maxButton(), &QToolButton::clicked, this, &Window_Base::MaxButtonClicked);
    // A double-click takes the same path as the maximise button, so in a secondary window it opens
    // the size menu.
    connect(m_titleBar, &Widget_TitleBar::maxWindowRequest, this, &Window_Base::MaxButtonClicked);
    connect(m_titleBar->closeButton(), &QToolButton::clicked, this,
            &Window_Base::CloseButtonClicked);
    connect(m_titleBar->lockButton(), &QToolButton::clicked, this,
            &Window_Base::LockButtonClicked);
    connect(m_titleBar, &Widget_TitleBar::moveWindowRequest, this, &Window_Base::MoveWindow);
    connect(m_size1024Action, &QAction::triggered, this, &Window_Base::show1024768Response);
    connect(m_size1280Action, &QAction::triggered, this, &Window_Base::show12801024Response);
    connect(m_fullScreenAction, &QAction::triggered, this, &Window_Base::showFullScreenResponse);
    // A page taken out with ask false does not emit widgetRemoved, so a page dragged to another
    // window does not reach tabClosed.
    connect(m_tabWidget, &Widget_TabWidget::widgetRemoved, this, &Window_Base::tabClosed);
}

void Window_Base::initSubWindow()
{
    // From here on close() also deletes the window, so pointers to it must not be used after
    // closing.
    setAttribute(Qt::WA_DeleteOnClose);
    // Changing the flags hides a window that is already on screen, so this belongs before the
    // first show.
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
    setGeometry(QRect(QCursor::pos(), QSize(1024, 768)));
    // A secondary window has no status bar below its pages and gives the room back.
    m_centralFrame->layout()->setContentsMargins(0, 0, 0, 0);
    m_subWindow = true;
    m_titleBar->minButton()->hide();
    m_tabWidget->tabRow()->cpuWidget()->hide();
    checkSizeAction(m_size1024Action);
}

// The current size is checked and cannot be chosen again.
void Window_Base::checkSizeAction(QAction *action)
{
    const QList<QAction *> actions = m_sizeGroup->actions();
    // Blocked so that setting the marks emits no toggled or changed signals. For the 1280 entry
    // the result is that it is checked and disabled, and the other two are unchecked and enabled.
    for (QAction *each : actions)
        each->blockSignals(true);
    for (QAction *each : actions) {
        each->setChecked(each == action);
        each->setEnabled(each != action);
    }
    for (QAction *each : actions)
        each->blockSignals(false);
}

void Window_Base::applyWidthLimit(int limit, QAction *action)
{
    // The limit must be set first because fitTabs reads it.
    m_tabWidget->setWidthLimit(limit);
    m_tabWidget->fitTabs();
    checkSizeAction(action);
}

// Toggles between filling the screen and the saved geometry.
void Window_Base::showMaxResponse()
{
    if (m_maximised) {
        m_maximised = false;
        // Any saved size other than 1280 x 1024 counts as the small one: 1100 x 800 also gets the
        // limit 811 and the 1024 entry.
        if (m_savedGeometry.size() == QSize(1280, 1024))
            applyWidthLimit(kWidthLimit1280, m_size1280Action);
        else
            applyWidthLimit(kWidthLimit1024, m_size1024Action);
        setGeometry(m_savedGeometry);
        return;
    }
    m_maximised = true;
    // Must be saved before the next line replaces the geometry. The tabs need no call here, since
    // the tab row refits them when its tab bar is resized.
    m_savedGeometry = geometry();
    setGeometry(screen()->availableGeometry());
    checkSizeAction(m_fullScreenAction);
}

void Window_Base::changeEvent(QEvent *event)
{
    QFrame::changeEvent(event);
    if (event->type() != QEvent::WindowStateChange)
        return;
    const bool maximised = windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen);
    // Minimising and activation arrive as state changes too; only a change of the maximised or
    // full-screen state goes on.
    if (maximised == m_managerMaximised)
        return;
    m_managerMaximised = maximised;
    // When the window manager restores the window while m_maximised is still set, the full-screen
    // entry keeps its mark, because the window's own maximising is tracked separately.
    if (maximised)
        checkSizeAction(m_fullScreenAction);
    else if (!m_maximised)
        checkSizeAction(normalGeometry().size() == QSize(1280, 1024) ? m_size1280Action
                                                                    : m_size1024Action);
}

QRect Window_Base::unmaximisedGeometry() const
{
    // While maximised by showMaxResponse, the normal geometry is the screen-filling one, so the
    // saved one is returned.
    if (m_maximised)
        return m_savedGeometry;
    // Combines the current position on screen with the size the window has when the window manager
    // does not maximise it.
    return QRect(mapToGlobal(QPoint(0, 0)), normalGeometry().size());
}

void Window_Base::showFixedSize(const QSize &size, int widthLimit, QAction *action)
{
    // Maximising here only sets the geometry, so the normal geometry is
    // the current one.
    setGeometry(QRect(normalGeometry().topLeft(), size));
    // Without this MoveWindow would go on refusing to move the window, and the next maximise click
    // would restore instead.
    m_maximised = false;
    applyWidthLimit(widthLimit, action);
}

void Window_Base::show1024768Response()
{
    showFixedSize(QSize(1024, 768), kWidthLimit1024, m_size1024Action);
}

void Window_Base::show12801024Response()
{
    showFixedSize(QSize(1280, 1024), kWidthLimit1280, m_size1280Action);
}

void Window_Base::showFullScreenResponse()
{
    // The entry is disabled while it is checked, so it only leads into the maximised state; a
    // fixed size leads out of it.
    if (m_subWindow)
        showMaxResponse();
}

void Window_Base::showMinResponse()
{
    showMinimized();
}

void Window_Base::MaxButtonClicked()
{
    if (!m_subWindow) {
        showMaxResponse();
        return;
    }
    QToolButton *button = m_titleBar->maxButton();
    // The menu opens at the button's lower left corner and blocks until it closes; the chosen
    // action's triggered signal does the resizing.
    m_sizeMenu->exec(button->mapToGlobal(QPoint(0, button->height())));
}

QPoint Window_Base::pullInside(const QPoint &topLeft, const QRect &available)
{
    // Keeps at least 3 pixels inside the right and bottom edges and the top edge on screen, so the
    // title bar stays within reach. In an area of 1920 x 1040 at (0,0), (2000,-20) becomes
    // (1917,0). The left side has no limit: x = -500 stays.
    const int right = available.x() + available.width() - 3;
    const int bottom = available.y() + available.height() - 3;
    return QPoint(qMin(topLeft.x(), right), qBound(available.y(), topLeft.y(), bottom));
}

QPoint Window_Base::placeWhole(const QRect &window, const QRect &available)
{
    const auto fit = [](int at, int length, int areaStart, int areaLength) {
        // The area's start wins when the window is too long. In 0 to 1920, a length of 1024 at
        // 1500 moves to 896, while a length of 2000 would give -80 and is put at 0.
        return qMax(areaStart, qMin(at, areaStart + areaLength - length));
    };
    return QPoint(fit(window.x(), window.width(), available.x(), available.width()),
                  fit(window.y(), window.height(), available.y(), available.height()));
}

void Window_Base::MoveWindow(const QPoint &delta)
{
    if (m_maximised)
        return;
    // The screen under the cursor sets the bounds, which lets a drag carry the window to another
    // screen. There is none when the cursor lies outside all screens; the window's own screen is
    // used then.
    QScreen *screen = QGuiApplication::screenAt(QCursor::pos());
    if (!screen)
        screen = this->screen();
    move(pullInside(pos() + delta, screen->availableGeometry()));
}

void Window_Base::LockButtonClicked()
{
    auto *lock = new Widget_Account_Lock;
    Dialog_Base dialog(lock, languageText(1303));
    dialog.closeLocked = true;
    dialog.setDialogWindowFlags(true);
    dialog.activateWindow();
    dialog.raise();
    lock->setPasswordFocus();
    dialog.setCloseButtonVisible(false);
    // Blocks until the dialog ends; closeLocked stays true all that time and is cleared only
    // afterwards.
    dialog.exec();
    dialog.closeLocked = false;
}

void Window_Base::CloseButtonClicked()
{
    if (m_subWindow)
        closeSubWindow();
    else
        emit closeWindowRequest();
}

// Asks when pages play, stops them on yes, deletes every page of the
// window and closes it. No page is deleted while it plays.
void Window_Base::closeSubWindow()
{
    // A copy that includes pages hidden in the menu. The loop that deletes them changes the stack,
    // so it must not walk the stack itself.
    const QList<QWidget *> pages = m_tabWidget->pages();
    QList<TabPage *> busy;
    bool liveView = false;
    bool playback = false;
    bool localPlayback = false;
    for (QWidget *page : pages) {
        TabPage *tabPage = tabPageOf(page);
        if (!tabPage || !tabPage->isBusy())
            continue;
        busy << tabPage;
        liveView |= tabPage->viewType() == ViewType::MainView;
        playback |= tabPage->viewType() == ViewType::Playback;
        localPlayback |= tabPage->viewType() == ViewType::LocalPlayback;
    }
    if (const int question = closeQuestion(liveView, playback, localPlayback);
        question != 0 && !UserPrompt::ask(question))
        return;
    // Reached only after a yes or when no question applies, so a refusal leaves every page
    // playing.
    for (TabPage *tabPage : busy)
        tabPage->stop();
    for (QWidget *page : pages) {
        // Takes the page out of the stack before it is deleted.
        page->setParent(nullptr);
        delete page;
    }
    close();
}

void Window_Base::placeAlarmList(QWidget *list)
{
    // With stretch 0 against the scroll area's 1, the pages take the spare height.
    m_mainLayout->addWidget(list, 0);
}

void Window_Base::setStatusBarRoom(bool room)
{
    m_centralFrame->layout()->setContentsMargins(0, 0, 0, room ? kStatusBarRoom : 0);
}

void Window_Base::tabClosed(QWidget *page)
{
    if (page->objectName() == PageName::AlarmList) {
        // The alarm list goes back below the pages. Its size and buttons
        // there belong to the status bar.
        page->setParent(this);
        placeAlarmList(page);
        // Changing the parent hides a widget, so it has to be shown again.
        page->show();
        setStatusBarRoom(true);
        return;
    }
    // Only pages on the main window's list are deleted here, whichever window they were closed in;
    // the deletion also takes them off that list. Other pages stay alive.
    if (Window_Base *main = mainWindow(); main && main->m_pageList.contains(page)) {
        page->setParent(nullptr);
        delete page;
    }
    // The alarm list has returned above, so closing its tab does not close the window even when it
    // was the last one.
    if (m_tabBar->count() == 0)
        close();
}
