#include "widget_tabbar.h"

#include "tabbar.h"
#include "widget_cpu.h"

#include <QAction>
#include <QHBoxLayout>
#include <QMenu>
#include <QResizeEvent>
#include <QToolButton>

namespace {

// What a menu entry remembers of its page.
struct HiddenPage
{
    int width = 0;
    QPointer<QWidget> page;
};

} // namespace

Q_DECLARE_METATYPE(HiddenPage)

Widget_TabBar::Widget_TabBar(QWidget *parent)
    : QFrame(parent), m_menu(new QMenu(this)), m_tabBar(new TabBar(this))
{
    m_menuButton = new QToolButton(this);
    m_menuButton->setObjectName(QStringLiteral("hiddenpagesbutton"));
    // The whole button opens the menu: it has nothing else to do.
    m_menuButton->setPopupMode(QToolButton::InstantPopup);
    m_menuButton->setArrowType(Qt::DownArrow);
    m_menuButton->setMenu(m_menu);
    m_menuButton->setStyleSheet(
        QStringLiteral("QToolButton{border:0px;padding:0px 4px;margin:1px; min-height:40px;}"
                       "QToolButton::menu-indicator{image:none;}"));
    // The button keeps its room while hidden: the tabs' room must not
    // change when the first tab goes into the menu, or that would push out
    // the next one.
    QSizePolicy keepRoom = m_menuButton->sizePolicy();
    keepRoom.setRetainSizeWhenHidden(true);
    m_menuButton->setSizePolicy(keepRoom);
    m_menuButton->hide();
    m_cpu = new Widget_Cpu(this);

    m_layout = new QHBoxLayout(this);
    m_layout->addWidget(m_tabBar, 1);
    m_layout->addStretch(0);
    m_layout->addWidget(m_menuButton);
    m_layout->addWidget(m_cpu);
    m_layout->setSpacing(0);
    m_layout->setContentsMargins(0, 0, 0, 0);
    setObjectName(QStringLiteral("widget_tabbar"));
    setAutoFillBackground(true);
    m_tabBar->setUsesScrollButtons(false);
    m_tabBar->setElideMode(Qt::ElideNone);

    connect(m_menu, &QMenu::triggered, this, &Widget_TabBar::hiddenPageChosen);
    m_tabBar->installEventFilter(this);
}

void Widget_TabBar::hideTab(int index, bool atTop)
{
    addEntry(m_tabBar->pageAt(index), m_tabBar->tabIcon(index), m_tabBar->tabText(index),
             m_tabBar->tabRect(index).width(), atTop);
    m_tabBar->removeTab(index);
}

QAction *Widget_TabBar::addEntry(QWidget *page, const QIcon &icon, const QString &text,
                                 int width, bool atTop)
{
    auto *entry = new QAction(icon, text, this);
    entry->setData(QVariant::fromValue(HiddenPage{width, page}));
    const QList<QAction *> existing = m_menu->actions();
    if (atTop && !existing.isEmpty())
        m_menu->insertAction(existing.first(), entry);
    else
        m_menu->addAction(entry);
    return entry;
}

void Widget_TabBar::removeEntry(QAction *entry)
{
    m_menu->removeAction(entry);
    // The entry may be the sender of the signal being handled.
    entry->deleteLater();
}

QList<QAction *> Widget_TabBar::entries() const
{
    return m_menu->actions();
}

QAction *Widget_TabBar::entryOf(const QWidget *page) const
{
    for (QAction *entry : m_menu->actions()) {
        if (entryPage(entry) == page)
            return entry;
    }
    return nullptr;
}

QWidget *Widget_TabBar::entryPage(const QAction *entry)
{
    return entry->data().value<HiddenPage>().page;
}

int Widget_TabBar::entryWidth(const QAction *entry)
{
    return entry->data().value<HiddenPage>().width;
}

void Widget_TabBar::updateMenuButton()
{
    m_menuButton->setVisible(!m_menu->isEmpty());
}

bool Widget_TabBar::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_tabBar && event->type() == QEvent::Resize)
        fitTabsToRoom();
    return QFrame::eventFilter(watched, event);
}

// Follows the room of the tabs, whatever changed it: the row, or the
// first showing of a window whose pages were added before it had a size.
void Widget_TabBar::fitTabsToRoom()
{
    if (!hideOverflowFromRight())
        bringBackEntries();
    updateMenuButton();
}

// True when the tabs overflowed and some were hidden.
bool Widget_TabBar::hideOverflowFromRight()
{
    int overflow = m_tabBar->tabsWidth() - m_tabBar->width();
    if (overflow <= 0)
        return false;
    while (overflow > 0 && m_tabBar->count() > 1) {
        const int last = m_tabBar->count() - 1;
        const int victim = last == m_tabBar->currentIndex() ? last - 1 : last;
        overflow -= m_tabBar->tabRect(victim).width();
        hideTab(victim, true);
    }
    return true;
}

void Widget_TabBar::bringBackEntries()
{
    int room = m_tabBar->width() - m_tabBar->tabsWidth();
    while (!m_menu->isEmpty()) {
        QAction *entry = m_menu->actions().first();
        const int entryWidth = Widget_TabBar::entryWidth(entry);
        if (entryWidth > room)
            break;
        if (QWidget *page = entryPage(entry))
            m_tabBar->setPageAt(m_tabBar->addTab(entry->icon(), entry->text()), page);
        removeEntry(entry);
        room -= entryWidth;
    }
}
