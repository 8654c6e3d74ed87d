/*
 * Keeps each tab's page as a guarded pointer in the tab's own data, so the page goes along when
 * the user moves the tab. Lookups by index or by page read that data through pageAt(). The drop
 * indicator is a child widget laid over the tabs, which setDropIndicator() places, shows and
 * hides.
 */
#include "tabbar.h"

#include "widgets/tabpage.h"

#include <QPointer>
#include <QStyle>

TabBar::TabBar(QWidget *parent) : QTabBar(parent), m_dropIndicator(new QWidget(this))
{
    setExpanding(false);
    setMovable(true);
    setTabsClosable(true);
    setObjectName(QStringLiteral("tabbar"));
    setAcceptDrops(true);
    setDrawBase(false);
    m_dropIndicator->setObjectName(QStringLiteral("dropindicator"));
    m_dropIndicator->setFixedSize(3, 38);
    m_dropIndicator->setStyleSheet(QStringLiteral(
        "background-color: qlineargradient(spread:pad, x1:1, y1:0, x2:1, y2:1,"
        "stop:0 rgba(72, 216, 0, 255),stop:0.414773 rgba(254, 255, 0, 255),"
        "stop:0.636364 rgba(255, 247, 0, 255),stop:1 rgba(77, 232, 0, 255));"));
    m_dropIndicator->hide();
}

void TabBar::setDropIndicator(int position)
{
    if (position == HiddenIndicator) {
        m_dropIndicator->hide();
        return;
    }
    // With tabs 100 pixels wide, position 1 puts the indicator at x = 199, the last pixel column
    // of the second tab.
    if (position == BeforeFirstTab)
        m_dropIndicator->move(0, 3);
    else
        m_dropIndicator->move(tabRect(position).right(), 3);
    // The close buttons are children of the bar too and could otherwise cover the indicator.
    m_dropIndicator->raise();
    m_dropIndicator->show();
}

QWidget *TabBar::pageAt(int index) const
{
    return tabData(index).value<QPointer<QWidget>>();
}

void TabBar::setPageAt(int index, QWidget *page)
{
    // A guarded pointer: a page deleted behind the tab's back reads as none.
    setTabData(index, QVariant::fromValue(QPointer<QWidget>(page)));
    // The control panel's tab is never closed: it offers no close button.
    if (page && page->objectName() == PageName::ControlPanel) {
        // The style decides which side the close button is on, so it must be asked for the side to
        // clear.
        const auto side = ButtonPosition(
            style()->styleHint(QStyle::SH_TabBar_CloseButtonPosition, nullptr, this));
        setTabButton(index, side, nullptr);
    }
}

int TabBar::indexOfPage(const QWidget *page) const
{
    for (int i = 0; i < count(); ++i) {
        // A null page matches the first tab whose page was deleted or never set.
        if (pageAt(i) == page)
            return i;
    }
    return -1;
}

int TabBar::tabsWidth() const
{
    int width = 0;
    for (int i = 0; i < count(); ++i)
        width += tabRect(i).width();
    return width;
}

QSize TabBar::minimumSizeHint() const
{
    return QSize(0, QTabBar::minimumSizeHint().height());
}
