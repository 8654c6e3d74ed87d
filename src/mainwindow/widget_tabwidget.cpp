#include "widget_tabwidget.h"

#include "tabbar.h"
#include "widget_tabbar.h"

#include "core/userprompt.h"
#include "widgets/tabpage.h"

#include <QAction>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The control panel and the alarm list keep their tabs whatever else
// has to make room.
bool keepsTab(const QWidget *page)
{
    return page && (page->objectName() == PageName::ControlPanel ||
                    page->objectName() == PageName::AlarmList);
}

// The question before a busy page's tab is closed; 0 for kinds that have
// none (they are stopped without one).
int closeQuestion(ViewType kind)
{
    switch (kind) {
    case ViewType::MainView:
        return 1190;
    case ViewType::Playback:
        return 1191;
    case ViewType::LocalPlayback:
        return 1192;
    default:
        return 0;
    }
}

} // namespace

Widget_TabWidget::Widget_TabWidget(QWidget *parent)
    : QWidget(parent), m_row(new Widget_TabBar(this)), m_stack(new QStackedWidget(this))
{
    m_tabBar = m_row->tabBar();
    m_tabBar->setIconSize(QSize(32, 32));
    m_layout = new QVBoxLayout(this);
    m_layout->setSpacing(0);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_row->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    m_layout->addWidget(m_row);
    m_layout->addWidget(m_stack, 1);
    connect(m_tabBar, &QTabBar::tabCloseRequested, this,
            qOverload<int>(&Widget_TabWidget::removeTab));
    connect(m_tabBar, &QTabBar::currentChanged, this, &Widget_TabWidget::setWidget);
    connect(m_row, &Widget_TabBar::hiddenPageChosen, this, &Widget_TabWidget::showHideTab);
}

void Widget_TabWidget::insertPage(int index, QWidget *page, const QIcon &icon,
                                  const QString &text)
{
    if (m_stack->indexOf(page) >= 0) {
        if (const int tab = m_tabBar->indexOfPage(page); tab >= 0) {
            m_tabBar->setCurrentIndex(tab);
            return;
        }
        if (QAction *entry = m_row->entryOf(page))
            m_row->removeEntry(entry);
    } else {
        m_stack->addWidget(page);
    }
    m_tabBar->setPageAt(m_tabBar->insertTab(index, icon, text), page);

    if (m_tabBar->count() < 2) {
        m_row->menuButton()->hide();
    } else if (!m_tabBar->isVisible()) {
        // A window filled before it is shown has no width yet; its first
        // showing fits the tabs into the room they get.
    } else if (m_tabBar->tabsWidth() >= m_tabBar->width()) {
        hideTabsFromLeft(m_tabBar->width(), page);
        m_row->menuButton()->show();
    } else if (m_row->entries().isEmpty()) {
        m_row->menuButton()->hide();
    }
    // The first tab of an empty row became current before it carried its
    // page: show the page explicitly.
    m_tabBar->setCurrentIndex(m_tabBar->indexOfPage(page));
    setWidget(m_tabBar->currentIndex());
}

void Widget_TabWidget::addHiddenPage(QWidget *page, const QIcon &icon, const QString &text)
{
    // The width the tab would have, measured on a tab that exists only for
    // this; the row's signals must not see it.
    const bool blocked = m_tabBar->blockSignals(true);
    const int probe = m_tabBar->addTab(icon, text);
    const int width = m_tabBar->tabRect(probe).width();
    m_tabBar->removeTab(probe);
    m_tabBar->blockSignals(blocked);
    m_row->addEntry(page, icon, text, width, false);
    m_stack->addWidget(page);
    m_row->menuButton()->show();
}

int Widget_TabWidget::indexOf(QWidget *page) const
{
    if (const int tab = m_tabBar->indexOfPage(page); tab >= 0)
        return tab;
    if (QAction *entry = m_row->entryOf(page))
        return m_tabBar->count() + int(m_row->entries().indexOf(entry));
    return -1;
}

QList<QWidget *> Widget_TabWidget::pages() const
{
    QList<QWidget *> result;
    for (int i = 0; i < m_stack->count(); ++i)
        result << m_stack->widget(i);
    return result;
}

void Widget_TabWidget::fitTabs()
{
    if (m_tabBar->count() < 2)
        return;
    if (m_tabBar->tabsWidth() >= m_widthLimit) {
        hideTabsFromLeft(m_widthLimit, m_tabBar->pageAt(m_tabBar->currentIndex()));
        m_row->menuButton()->show();
    } else if (m_row->entries().isEmpty()) {
        m_row->menuButton()->hide();
    }
}

void Widget_TabWidget::hideTabsFromLeft(int limit, const QWidget *keep)
{
    int i = 0;
    while (m_tabBar->tabsWidth() >= limit && m_tabBar->count() >= 2 && i < m_tabBar->count()) {
        const QWidget *page = m_tabBar->pageAt(i);
        if (page == keep || keepsTab(page))
            ++i;
        else
            m_row->hideTab(i, false);
    }
}

void Widget_TabWidget::removeTab(int index)
{
    removeTab(index, true);
}

void Widget_TabWidget::removeTab(int index, bool ask)
{
    QWidget *page = m_tabBar->pageAt(index);
    if (!page || page->objectName() == PageName::ControlPanel)
        return;
    if (ask && !mayClose(page))
        return;
    if (m_stack->indexOf(page) < 0)
        return;
    m_stack->removeWidget(page);
    // A question's modal loop may have let the tabs move.
    m_tabBar->removeTab(m_tabBar->indexOfPage(page));

    const QList<QAction *> entries = m_row->entries();
    if (m_tabBar->count() > 0 && !entries.isEmpty()) {
        const int room = m_tabBar->width() - m_tabBar->tabsWidth();
        if (Widget_TabBar::entryWidth(entries.first()) < room)
            showHideTab(entries.first());
    }
    m_row->updateMenuButton();
    if (ask)
        emit widgetRemoved(page);
}

// Asks before a busy page goes and stops it on yes; false when the user
// keeps it.
bool Widget_TabWidget::mayClose(QWidget *page) const
{
    TabPage *tabPage = tabPageOf(page);
    if (!tabPage || !tabPage->isBusy())
        return true;
    if (const int question = closeQuestion(tabPage->viewType());
        question != 0 && !UserPrompt::ask(question))
        return false;
    tabPage->stop();
    return true;
}

void Widget_TabWidget::setWidget(int index)
{
    if (index < 0)
        return;
    if (QWidget *page = m_tabBar->pageAt(index))
        m_stack->setCurrentWidget(page);
}

void Widget_TabWidget::showHideTab(QAction *entry)
{
    QWidget *page = entry ? Widget_TabBar::entryPage(entry) : nullptr;
    if (!page)
        return;
    // insertPage takes the entry out of the menu.
    insertPage(-1, page, entry->icon(), entry->text());
}
