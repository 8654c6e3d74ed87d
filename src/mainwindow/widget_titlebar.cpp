/*
 * Builds the window's title bar and turns mouse input on it into signals. A left press stores the
 * global cursor position, each move while dragging emits the step since that position and stores
 * the new one, and the release ends the drag. The title label stays outside the layout and is
 * stretched over the bar on every resize.
 */
#include "widget_titlebar.h"

#include "core/appglobals.h"
#include "core/iconpath.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPixmap>
#include <QToolButton>

namespace {

// The button has no parent yet; adding it to the bar's layout gives it one. Without a focus policy
// a click leaves the keyboard focus where it was.
QToolButton *titleButton(const QString &iconName, const QString &objectName)
{
    auto *button = new QToolButton;
    button->setObjectName(objectName);
    button->setIcon(QIcon(iconPath(iconName)));
    button->setIconSize(QSize(16, 16));
    button->setAutoRaise(true);
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

} // namespace

Widget_TitleBar::Widget_TitleBar(QWidget *parent)
    : QFrame(parent), m_logo(new QLabel), m_title(new QLabel(this)),
      m_min(titleButton(QStringLiteral("minbutton"), QStringLiteral("minbutton"))),
      m_max(titleButton(QStringLiteral("maxbutton"), QStringLiteral("maxbutton"))),
      m_close(titleButton(QStringLiteral("closebutton"), QStringLiteral("closebutton"))),
      m_lock(titleButton(QStringLiteral("lockbutton"), QStringLiteral("lockbutton")))
{
    if (const QPixmap logo(appWindowIconPath()); !logo.isNull())
        m_logo->setPixmap(logo.scaled(24, 24, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    m_logo->setObjectName(QStringLiteral("logo"));
    m_title->setObjectName(QStringLiteral("title"));
    m_title->setText(productNameOf(appBaseName()));
    m_title->setAlignment(Qt::AlignCenter);
    // The title lies under the buttons; clicks on it belong to the bar.
    m_title->setAttribute(Qt::WA_TransparentForMouseEvents);

    m_layout = new QHBoxLayout(this);
    m_layout->addWidget(m_logo);
    m_layout->addStretch(1);
    m_layout->addWidget(m_lock);
    m_layout->addWidget(m_min);
    m_layout->addWidget(m_max);
    m_layout->addWidget(m_close);
    m_layout->setSpacing(0);
    m_layout->setContentsMargins(0, 0, 0, 0);
    setFixedHeight(30);
    setObjectName(QStringLiteral("widget_titlebar"));
}

void Widget_TitleBar::insertWidget(QWidget *widget)
{
    // Index 0 is the logo, so a second inserted widget lands to the left of the first, and the
    // stretch stays to the right of both.
    m_layout->insertWidget(1, widget);
}

void Widget_TitleBar::resizeEvent(QResizeEvent *event)
{
    QFrame::resizeEvent(event);
    // Centred over the whole bar, not over the room the buttons leave.
    m_title->setGeometry(0, 0, width(), height());
    m_title->lower();
}

void Widget_TitleBar::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        m_lastGlobalPos = event->globalPosition().toPoint();
        m_dragging = true;
    }
    // An ignored event goes on to the parent widget, here as in the other mouse handlers.
    event->ignore();
}

void Widget_TitleBar::mouseMoveEvent(QMouseEvent *event)
{
    if (m_dragging) {
        const QPoint current = event->globalPosition().toPoint();
        emit moveWindowRequest(current - m_lastGlobalPos);
        // Makes the next report relative to this one: a press at (100,100) and moves to (110,105)
        // and (112,105) emit (10,5) and then (2,0).
        m_lastGlobalPos = current;
    }
    event->ignore();
}

void Widget_TitleBar::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        m_dragging = false;
    event->ignore();
}

void Widget_TitleBar::mouseDoubleClickEvent(QMouseEvent *event)
{
    // This handler does not start a drag, so moving with the second click still held leaves the
    // window in place.
    emit maxWindowRequest();
    event->ignore();
}
