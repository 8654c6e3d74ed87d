/*
 * Shares a window's tool buttons between a strip and a popup, according to the strip's width. A
 * resize empties the row, takes the buttons back from the popup, places as many as fit and hands
 * the rest to the popup. The same button objects move back and forth, so their parent at a given
 * moment is either the bar or the popup. Visibility is tied together as well: hiding the bar hides
 * the popup, and closing the popup hides the bar and reports it.
 */
#include "localplayback/widget_localvideo_controlbar.h"

#include "core/iconpath.h"
#include "core/logcategories.h"

#include <QApplication>
#include <QDebug>
#include <QHBoxLayout>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>

// --- popup -------------------------------------------------------------------

Widget_LocalVideo_Controlbar_Menu::Widget_LocalVideo_Controlbar_Menu(
    QWidget *bar, const QList<QToolButton *> &first, const QList<QToolButton *> &second)
    : QFrame(bar), m_first(first), m_second(second), m_row1(new QHBoxLayout),
      m_row2(new QHBoxLayout)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    m_row1->setContentsMargins(0, 0, 0, 0);
    m_row2->setContentsMargins(0, 0, 0, 0);
    m_row2->setSpacing(0);
    column->addLayout(m_row1);
    column->addLayout(m_row2);
    setWindowFlags(Qt::Popup);
}

void Widget_LocalVideo_Controlbar_Menu::setButtons(const QList<QToolButton *> &first,
                                                   const QList<QToolButton *> &second)
{
    m_first = first;
    m_second = second;
    refill();
}

void Widget_LocalVideo_Controlbar_Menu::refill()
{
    setWindowFlags(Qt::Popup);
    while (m_row1->count())
        m_row1->takeAt(0);
    while (m_row2->count())
        m_row2->takeAt(0);
    // Allows 10 pixels plus the width and 4 more for each button: three buttons of 23 pixels need
    // 10 + 3 * 27 = 91.
    auto widthOf = [](const QList<QToolButton *> &list) {
        int w = 10;
        for (QToolButton *b : list)
            w += (b->width() - 1) + 5;
        return w;
    };
    for (const QList<QToolButton *> *list : {&m_first, &m_second}) {
        for (QToolButton *b : *list) {
            // The popup becomes the parent until fitRow takes the button back. A change of parent
            // hides a widget, so show() has to come after it.
            b->setParent(this);
            m_row1->addWidget(b);
            b->show();
        }
    }
    setFixedWidth(std::max(widthOf(m_first), widthOf(m_second)));
    // With no buttons to hold, the popup shrinks to height 0.
    setFixedHeight(m_first.isEmpty() && m_second.isEmpty() ? 0 : 30);
}

void Widget_LocalVideo_Controlbar_Menu::leaveEvent(QEvent *event)
{
    QFrame::leaveEvent(event);
    // Leaving the popup counts as leaving the window under it.
    if (QWidget *bar = parentWidget(); bar && bar->parentWidget()) {
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(bar->parentWidget(), &leave);
    }
}

// --- bar ---------------------------------------------------------------------

Widget_LocalVideo_Controlbar::Widget_LocalVideo_Controlbar(QWidget *window,
                                                           const QList<QToolButton *> &left,
                                                           const QList<QToolButton *> &right)
    : QFrame(window), m_left(left), m_right(right)
{
    buildBar();
}

void Widget_LocalVideo_Controlbar::buildBar()
{
    setObjectName(QStringLiteral("Widget_LocalVideo_Controlbar"));
    m_menuButton = new QToolButton(this);
    m_menuButton->setObjectName(QStringLiteral("right"));
    m_menuButton->setIcon(QIcon(iconPath(QStringLiteral("menubutton"))));
    m_menuButton->setIconSize(QSize(8, 8));
    m_menuButton->hide();
    m_popup = new Widget_LocalVideo_Controlbar_Menu(this, {}, {});
    m_popup->hide();
    // The filter lets the bar see the popup's Hide event, which also comes when Qt closes the
    // popup by itself.
    m_popup->installEventFilter(this);
    connect(m_menuButton, &QToolButton::clicked, this, &Widget_LocalVideo_Controlbar::showMenu);
    m_row = new QHBoxLayout(this);
    m_row->setContentsMargins(m_margin, 2, m_margin, 2);
    m_row->setSpacing(m_spacing);
    // Widths are fixed here because fitRow counts with these same constants. The buttons are not
    // placed yet; that waits for the first resize event.
    for (QToolButton *b : std::as_const(m_left)) {
        b->setFixedWidth(m_leftWidth);
        b->setObjectName(QStringLiteral("localleft"));
        b->setParent(this);
    }
    for (QToolButton *b : std::as_const(m_right)) {
        b->setFixedWidth(m_rightWidth);
        b->setObjectName(QStringLiteral("Localright"));
        b->setParent(this);
    }
    setFixedHeight(30);
}

QList<QToolButton *> Widget_LocalVideo_Controlbar::rowButtons() const
{
    QList<QToolButton *> placed;
    for (int i = 0; i < m_row->count(); ++i) {
        // The trailing stretch is an item without a widget, so the cast gives null and it is
        // skipped.
        auto *b = qobject_cast<QToolButton *>(m_row->itemAt(i)->widget());
        if (b && b != m_menuButton)
            placed.append(b);
    }
    return placed;
}

void Widget_LocalVideo_Controlbar::place(QToolButton *button)
{
    m_row->addWidget(button);
    button->show();
}

void Widget_LocalVideo_Controlbar::resizeEvent(QResizeEvent *event)
{
    QFrame::resizeEvent(event);
    // The stretch added at the end of the previous pass is an item too and goes with the rest, so
    // stretches do not pile up.
    while (m_row->count())
        delete m_row->takeAt(0); // the layout's item, not the button
    fitRow(width());
    // The buttons stay together at the left of a wide window, not spread
    // over its width.
    m_row->addStretch(1);
}

void Widget_LocalVideo_Controlbar::paintEvent(QPaintEvent *event)
{
    // A dim strip, so that the buttons read over bright video and the
    // picture's own texts do not show between them.
    QPainter(this).fillRect(rect(), QColor(0, 0, 0, 120));
    QFrame::paintEvent(event);
}

void Widget_LocalVideo_Controlbar::fitRow(int w)
{
    m_menuButton->hide();
    // Buttons lent to the popup at the last width are taken back and hidden, so that each pass
    // starts from the same state whatever the width was before.
    for (const QList<QToolButton *> *list : {&m_left, &m_right}) {
        for (QToolButton *b : *list) {
            b->hide();
            b->setParent(this);
        }
    }
    const int avail = w - 2 * m_margin;
    auto showMenuButton = [this] {
        m_row->addWidget(m_menuButton);
        m_menuButton->show();
    };
    if (!m_left.isEmpty()) {
        // One transport button takes 30 + 4 = 34 pixels. At width 80 there are 70 available, so n
        // is 2: with five transport buttons, two are placed, and the other three go to the popup
        // with all the tools.
        const int n = std::max(0, avail / (m_leftWidth + m_spacing));
        for (int i = 0; i < std::min<int>(n, m_left.size()); ++i)
            place(m_left[i]);
        if (n < m_left.size()) {
            m_popup->setButtons(m_left.mid(n), m_right);
            showMenuButton();
            return;
        }
        // The free room after the transport is counted in transport-button
        // units, which the narrower tool buttons fit into.
        const int r = n - int(m_left.size());
        // Returning here keeps the loop below from reading past the end of m_right. At width 300,
        // n is 290 / 34 = 8; five transport buttons leave r = 3, so two tools are placed here,
        // while six tools put three in the row and three in the popup. Exactly three tools pass
        // through the loop and leave the popup empty.
        if (m_right.size() < r) {
            for (QToolButton *b : std::as_const(m_right))
                place(b);
            m_popup->setButtons({}, {});
            return;
        }
        for (int i = 0; i < r; ++i)
            place(m_right[i]);
        m_popup->setButtons({}, m_right.mid(r));
        if (r < m_right.size())
            showMenuButton();
        return;
    }
    // Without transport buttons the unit is a tool button, 23 + 4 = 27 pixels.
    const int n = std::max(0, avail / (m_rightWidth + m_spacing));
    for (int i = 0; i < std::min<int>(n, m_right.size()); ++i)
        place(m_right[i]);
    if (n < m_right.size()) {
        m_popup->setButtons(m_right.mid(n), {});
        showMenuButton();
    }
}

void Widget_LocalVideo_Controlbar::showMenu()
{
    m_popup->raise();
    // The popup is a window, so it is placed in global coordinates, with its right edge at the
    // menu button's right edge. For a corner at (500, 300) and a popup 91 wide, it opens at (409,
    // 300).
    const QPoint corner = m_menuButton->mapToGlobal(QPoint(m_menuButton->width(), m_menuButton->height()));
    m_popup->move(corner.x() - m_popup->width(), corner.y());
    m_popup->show();
    qCDebug(lcPlayback) << "control bar popup holds" << m_popup->firstButtons().size() << "and"
                        << m_popup->secondButtons().size() << "buttons";
}

void Widget_LocalVideo_Controlbar::hidePopup()
{
    // If both are showing, this also hides the bar and emits controlBarWasHiden, through the event
    // filter.
    m_popup->hide();
}

void Widget_LocalVideo_Controlbar::hideEvent(QHideEvent *event)
{
    QFrame::hideEvent(event);
    // Qt does not hide a child that is a window of its own along with its parent, so it is done
    // here.
    if (m_popup->isVisible())
        m_popup->hide();
}

bool Widget_LocalVideo_Controlbar::eventFilter(QObject *watched, QEvent *event)
{
    // A click outside the popup closes it, and the bar goes with it.
    if (watched == m_popup && event->type() == QEvent::Hide && isVisible()) {
        hide();
        emit controlBarWasHiden();
    }
    return QFrame::eventFilter(watched, event);
}
