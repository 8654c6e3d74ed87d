/*
 * Lays out a video pane's control bar and moves the buttons that don't fit into a popup menu. On a
 * resize, layOut takes the buttons back, refills the row from the left and right lists and hands
 * the rest to the menu. The button widgets are shared: they change parent between bar and menu and
 * are not copied. Bar and menu also hide together, through hideEvent in one direction and the
 * event filter in the other.
 */
#include "liveview/widget_video_controlbar.h"

#include "core/iconpath.h"

#include <QCoreApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

constexpr int HiddenSixth = 5;

// Deletes the layout items but not the buttons they refer to, which can then be added to another
// row.
void clearLayout(QLayout *layout)
{
    while (QLayoutItem *item = layout->takeAt(0))
        delete item;
}

} // namespace

Widget_Video_Controlbar_Menu::Widget_Video_Controlbar_Menu(Widget_Video_Controlbar *bar,
                                                           const QList<QWidget *> &first,
                                                           const QList<QWidget *> &second)
    : QFrame(bar, Qt::Popup), m_bar(bar), m_first(first), m_second(second),
      m_firstRow(new QHBoxLayout), m_secondRow(new QHBoxLayout)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    m_firstRow->setContentsMargins(0, 0, 0, 0);
    m_secondRow->setContentsMargins(0, 0, 0, 0);
    m_secondRow->setSpacing(0);
    column->addLayout(m_firstRow);
    column->addLayout(m_secondRow);
    fill();
}

void Widget_Video_Controlbar_Menu::setButtons(const QList<QWidget *> &first,
                                              const QList<QWidget *> &second)
{
    if (first != m_first)
        m_first = first;
    if (second != m_second)
        m_second = second;
    fill();
}

// Adding a button to a row makes the menu its parent, which is why layOut later takes it back.
void Widget_Video_Controlbar_Menu::fill()
{
    clearLayout(m_firstRow);
    clearLayout(m_secondRow);
    auto widthOf = [](const QList<QWidget *> &list) {
        // Ten pixels of base plus four per button: three buttons of 20 give 10 + 3 * 24 = 82. An
        // empty list gives 10, so the longer list decides the width.
        int width = 10;
        for (QWidget *w : list)
            width += w->width() + 4;
        return width;
    };
    for (const QList<QWidget *> *list : {&m_first, &m_second}) {
        for (QWidget *w : *list) {
            m_firstRow->addWidget(w);
            w->show();
        }
    }
    setFixedHeight(m_first.isEmpty() && m_second.isEmpty() ? 0 : Widget_Video_Controlbar::BarHeight);
    setFixedWidth(qMax(widthOf(m_first), widthOf(m_second)));
}

// The popup is a window of its own, so leaving it is passed on to the bar's parent as a leave
// event. sendEvent delivers at once and takes no ownership, which allows the event to live on the
// stack.
void Widget_Video_Controlbar_Menu::leaveEvent(QEvent *event)
{
    QFrame::leaveEvent(event);
    if (QWidget *host = m_bar->parentWidget()) {
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(host, &leave);
    }
}

Widget_Video_Controlbar::Widget_Video_Controlbar(QWidget *parent)
    : Widget_Video_Controlbar(parent, {}, {})
{
}

Widget_Video_Controlbar::Widget_Video_Controlbar(QWidget *parent, const QList<QWidget *> &left,
                                                 const QList<QWidget *> &right)
    : QFrame(parent), m_layout(new QHBoxLayout(this)), m_left(left), m_right(right),
      m_menuButton(new QToolButton(this)), m_menu(new Widget_Video_Controlbar_Menu(this, {}, {}))
{
    m_layout->setContentsMargins(Margin, 2, Margin, 2);
    m_layout->setSpacing(Spacing);
    takeButtons(m_left, LeftWidth, QStringLiteral("left"));
    takeButtons(m_right, RightWidth, QStringLiteral("right"));
    m_menuButton->setObjectName(QStringLiteral("right"));
    m_menuButton->setIcon(QIcon(iconPath(QStringLiteral("menubutton"))));
    m_menuButton->setIconSize(QSize(8, 8));
    m_menuButton->hide();
    m_menu->hide();
    // The filter lets the bar notice the popup closing, including when a click outside closes it.
    m_menu->installEventFilter(this);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(BarHeight);
    connect(m_menuButton, &QToolButton::clicked, this, &Widget_Video_Controlbar::showMenu);
}

void Widget_Video_Controlbar::takeButtons(const QList<QWidget *> &buttons, int width,
                                          const QString &name)
{
    for (QWidget *button : buttons) {
        if (!button)
            continue;
        button->setFixedWidth(width);
        button->setObjectName(name);
        // setParent also hides the button; it becomes visible again when layOut or the menu shows
        // it.
        button->setParent(this);
    }
}

QSize Widget_Video_Controlbar::sizeHint() const
{
    return {100, BarHeight};
}

void Widget_Video_Controlbar::resizeEvent(QResizeEvent *event)
{
    QFrame::resizeEvent(event);
    layOut();
}

// Every place of the row is counted as a left button's, also for right
// buttons, while the menu button's test counts each list at its own width;
// the two differ on purpose (a bar can overflow without a menu button).
void Widget_Video_Controlbar::layOut()
{
    clearLayout(m_layout);
    m_menuButton->hide();
    // Buttons may still belong to the menu from the previous pass, so all return to the bar hidden
    // before places are given out.
    for (QWidget *button : m_left + m_right) {
        if (!button)
            continue;
        button->hide();
        button->setParent(this);
    }
    m_overflow.clear();
    const int available = width() - 2 * Margin;
    // Whole places only: if a place took 30 pixels, 200 available would give 6. Four left buttons
    // then leave 2 places for right ones, and further right buttons overflow. A bar narrower than
    // one place puts no button in the row.
    const int places = available / (LeftWidth + Spacing);
    int i = 0;
    for (; i < m_left.size() && i < places; ++i) {
        if (QWidget *button = m_left[i]) {
            m_layout->addWidget(button);
            button->show();
        }
    }
    m_layout->addStretch(1);
    for (; i < m_left.size() && m_left[i]; ++i)
        m_overflow.append(m_left[i]);
    int r = 0;
    // When the left list alone fills the row, the difference is zero or negative and the right
    // buttons all go on to the overflow loop.
    for (; r < m_right.size() && r < places - m_left.size(); ++r) {
        QWidget *button = m_right[r];
        m_layout->addWidget(button);
        // The sixth right button keeps its place in the count when m_hideSixth is set, but it is
        // shown neither here nor in the menu.
        button->setVisible(!(r == HiddenSixth && m_hideSixth));
    }
    for (; r < m_right.size(); ++r)
        if (!(r == HiddenSixth && m_hideSixth))
            m_overflow.append(m_right[r]);
    m_layout->addWidget(m_menuButton);
    if (m_right.size() * (RightWidth + Spacing) + m_left.size() * (LeftWidth + Spacing) > available)
        m_menuButton->show();
    if (!m_overflow.isEmpty())
        m_menu->setButtons(m_overflow, {});
}

void Widget_Video_Controlbar::showMenu()
{
    const QPoint corner = m_menuButton->mapToGlobal(QPoint(0, 0));
    // Aligns the right edges: a button at x 500, 16 wide, with a menu of 82 puts the menu at 500 +
    // 16 - 82 = 434, directly below the button.
    m_menu->move(corner.x() + m_menuButton->width() - m_menu->width(),
                 corner.y() + m_menuButton->height());
    m_menu->show();
}

void Widget_Video_Controlbar::hideMenu()
{
    // If the menu was open and the bar is visible, the event filter hides the bar as well and
    // emits controlBarWasHiden.
    m_menu->hide();
}

void Widget_Video_Controlbar::hideEvent(QHideEvent *event)
{
    QFrame::hideEvent(event);
    if (m_menu->isVisible())
        m_menu->hide();
}

bool Widget_Video_Controlbar::eventFilter(QObject *watched, QEvent *event)
{
    // The isVisible test breaks the circle: when the bar hides first, its hideEvent closes the
    // menu, and the resulting event finds the bar already hidden, so no signal is sent.
    if (watched == m_menu && event->type() == QEvent::Hide && isVisible()) {
        hide();
        emit controlBarWasHiden();
    }
    return QFrame::eventFilter(watched, event);
}
