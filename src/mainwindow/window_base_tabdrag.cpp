// Dragging tabs between windows: the event filter on each window's tab bar.

#include "window_base.h"

#include "tabbar.h"
#include "tabdragregistry.h"
#include "tabdropposition.h"
#include "widget_tabwidget.h"

#include "core/logcategories.h"
#include "widgets/tabpage.h"

#include <QCoreApplication>
#include <QCursor>
#include <QDrag>
#include <QDropEvent>
#include <QGuiApplication>
#include <QMimeData>
#include <QMouseEvent>
#include <QScreen>

namespace {

// The picture that follows the mouse: the page itself, 400 px high.
constexpr int kDragPictureHeight = 400;

bool keepsItsWindow(const QWidget *page)
{
    return page->objectName() == PageName::ControlPanel ||
           page->objectName() == PageName::AlarmList;
}

} // namespace

bool Window_Base::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_tabBar)
        return QFrame::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        armTabDrag(static_cast<QMouseEvent *>(event));
        return false;
    case QEvent::MouseButtonRelease:
        m_tabDrag = false;
        return false;
    case QEvent::MouseMove:
        return m_tabDrag && tabDragMouseMove(static_cast<QMouseEvent *>(event));
    case QEvent::DragEnter:
        return tabDragEnter(static_cast<QDragEnterEvent *>(event));
    case QEvent::DragMove:
        return tabDragMove(static_cast<QDragMoveEvent *>(event));
    case QEvent::DragLeave:
        m_tabBar->setDropIndicator(TabBar::HiddenIndicator);
        return false;
    case QEvent::Drop:
        return tabDrop(static_cast<QDropEvent *>(event));
    default:
        return false;
    }
}

// Only a left press on a tab arms the drag; any other press, and every
// release, disarms it, so a drag never starts for a tab pressed earlier.
void Window_Base::armTabDrag(const QMouseEvent *event)
{
    m_tabDrag = false;
    m_draggedPage = nullptr;
    if (event->button() != Qt::LeftButton)
        return;
    const int tab = m_tabBar->tabAt(event->position().toPoint());
    if (tab < 0)
        return;
    m_tabDrag = true;
    m_draggedPage = m_tabBar->pageAt(tab);
}

// True when the move was taken: a drag ran, or it was refused.
bool Window_Base::tabDragMouseMove(const QMouseEvent *event)
{
    const QPoint pos = event->position().toPoint();
    const bool inRow = pos.x() >= 0 && pos.x() <= m_tabBar->width() && pos.y() >= 0 &&
                       pos.y() <= m_tabBar->height();
    if (inRow || !(event->buttons() & Qt::LeftButton))
        return false;
    // A refused drag stays armed and swallows the moves until the button
    // is let go; the tab must not move within the row meanwhile either.
    if (!mayGiveAwayTab())
        return true;
    // Ends the tab bar's own handling of the press (moving the tab within
    // the row) before the tab leaves it.
    QMouseEvent release(QEvent::MouseButtonRelease, event->position(), event->globalPosition(),
                        Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(m_tabBar, &release);
    m_tabDrag = false;
    runTabDrag();
    return true;
}

// The main window keeps the control panel, the alarm list and its last
// tab; a secondary window gives away any tab, its last one included.
bool Window_Base::mayGiveAwayTab() const
{
    if (!m_draggedPage)
        return false;
    if (m_subWindow)
        return true;
    return !keepsItsWindow(m_draggedPage) && m_tabBar->count() > 1;
}

void Window_Base::runTabDrag()
{
    QWidget *page = m_draggedPage;
    const int index = m_tabBar->indexOfPage(page);
    if (index < 0)
        return;
    const TabDragData data{page, m_tabBar->tabIcon(index), m_tabBar->tabText(index)};

    // The tab bar is the drag's source: drops check that it is one of ours.
    auto *drag = new QDrag(m_tabBar);
    if (const QPixmap picture = page->grab(); !picture.isNull())
        drag->setPixmap(picture.scaledToHeight(kDragPictureHeight, Qt::FastTransformation));
    QMimeData *mimeData = TabDragRegistry::add(data);
    drag->setMimeData(mimeData);

    m_tabWidget->removeTab(index, false);
    // Closing deletes the window only after the drag's own event loop has
    // ended, so this function and the drag finish first.
    if (m_subWindow && m_tabBar->count() == 0)
        close();

    drag->exec(Qt::MoveAction);
    // A tab row that took the page also took its entry. Whatever else
    // happened (dropped on the desktop, on another program, refused), the
    // page must not stay without a window.
    if (const std::optional<TabDragData> left = TabDragRegistry::take(mimeData);
        left && left->page)
        openInNewWindow(*left);
    drag->deleteLater();
}

void Window_Base::openInNewWindow(const TabDragData &data)
{
    auto *window = new Window_Base;
    window->initSubWindow();
    if (TabPage *tabPage = tabPageOf(data.page))
        tabPage->setHostWindow(window);
    window->m_tabWidget->insertPage(-1, data.page, data.icon, data.text);
    const QPoint cursor = QCursor::pos();
    QScreen *screen = QGuiApplication::screenAt(cursor);
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    // Opened at the cursor, a window dropped near an edge would hang mostly
    // off the screen; it is moved just far enough to lie whole on it.
    window->move(placeWhole(QRect(cursor, window->size()), screen->availableGeometry()));
    window->show();
    // Dropped over a maximised window, the new one would open behind it.
    window->raise();
    window->activateWindow();
}

// A drag is taken only from a tab bar of this process that names a tab
// being dragged; anything else (another program's drag, stale or made-up
// drag data) is left alone.
bool Window_Base::acceptsTabDrag(const QDropEvent *event) const
{
    return qobject_cast<TabBar *>(event->source()) && TabDragRegistry::contains(event->mimeData());
}

bool Window_Base::tabDragEnter(QDragEnterEvent *event)
{
    if (!acceptsTabDrag(event))
        return false;
    event->setDropAction(Qt::MoveAction);
    event->accept();
    return true;
}

bool Window_Base::tabDragMove(QDragMoveEvent *event)
{
    if (!acceptsTabDrag(event))
        return false;
    m_tabBar->setDropIndicator(TabBar::HiddenIndicator);
    m_tabBar->setDropIndicator(
        TabDropPosition::indicator(tabRects(), event->position().toPoint().x()));
    event->setDropAction(Qt::MoveAction);
    event->accept();
    return true;
}

bool Window_Base::tabDrop(QDropEvent *event)
{
    m_tabBar->setDropIndicator(TabBar::HiddenIndicator);
    if (!qobject_cast<TabBar *>(event->source()))
        return false;
    const std::optional<TabDragData> data = TabDragRegistry::take(event->mimeData());
    if (!data || !data->page) {
        qCDebug(lcWidgets) << "tab drag: the drop names no tab being dragged";
        return false;
    }
    const int index = TabDropPosition::insertIndex(tabRects(), event->position().toPoint().x());
    if (TabPage *tabPage = tabPageOf(data->page))
        tabPage->setHostWindow(this);
    m_tabWidget->insertPage(index, data->page, data->icon, data->text);
    event->setDropAction(Qt::MoveAction);
    event->accept();
    return true;
}

QList<QRect> Window_Base::tabRects() const
{
    QList<QRect> rects;
    for (int i = 0; i < m_tabBar->count(); ++i)
        rects << m_tabBar->tabRect(i);
    return rects;
}
