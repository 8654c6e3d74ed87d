/*
 * Turns a cross of arrow buttons, a fit button and a zoom slider with two end buttons into
 * signals, and moves or scales nothing itself. Six of the buttons repeat while held: the event
 * filter takes their mouse events, emits the first step on the press and starts a timer, whose
 * ticks click the held button until the release. The fit button and the slider work through their
 * ordinary Qt signals.
 */
#include "widget_emap_movepanel.h"

#include "core/iconpath.h"

#include <QEvent>
#include <QGridLayout>
#include <QSlider>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

Widget_emap_movePanel::Widget_emap_movePanel(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("Widget_emap_movePanel"));
    setFixedSize(90, 250);
    auto *holder = new QWidget(this);
    holder->setObjectName(QStringLiteral("widget"));
    holder->setGeometry(2, 2, 91, 247);
    auto *grid = new QGridLayout(holder);
    grid->setObjectName(QStringLiteral("gridLayout"));
    grid->setSpacing(1);
    grid->setContentsMargins(0, 0, 0, 0);
    const auto button = [holder](const char *name, const char *icon) {
        auto *b = new QToolButton(holder);
        b->setObjectName(QLatin1String(name));
        b->setFixedSize(25, 25);
        b->setIconSize(QSize(30, 30));
        b->setIcon(QIcon(iconPath(QLatin1String(icon))));
        return b;
    };
    m_up = button("m_pButtonTop", "emap-move-up");
    m_left = button("m_pButtonLtft", "emap-move-left");
    m_fit = button("m_pButtonFull", "emap-full-screen");
    m_right = button("m_pButtonRight", "emap-move-right");
    m_down = button("m_pButtonBottom", "emap-move-down");
    m_larger = button("m_pSliderBarAdd", "emap-scacle-add");
    m_smaller = button("m_pSliderbaReduce", "emap-scacle-reduce");
    m_slider = new QSlider(Qt::Vertical, holder);
    m_slider->setObjectName(QStringLiteral("verticalSlider"));
    m_slider->setFixedSize(25, 100);
    // Setting the range lifts the slider's value from 0 to 33. The connection to valueChangedReq
    // comes later, so this goes unreported.
    m_slider->setRange(33, 330);
    // With tracking on, valueChanged also comes during a drag, not just when the handle is let go.
    m_slider->setTracking(true);
    m_slider->setTickPosition(QSlider::TicksBothSides);
    m_slider->setTickInterval(10);
    grid->addWidget(m_up, 0, 1);
    grid->addWidget(m_left, 1, 0);
    grid->addWidget(m_fit, 1, 1);
    grid->addWidget(m_right, 1, 2);
    grid->addWidget(m_down, 2, 1);
    auto *zoom = new QVBoxLayout;
    zoom->setObjectName(QStringLiteral("verticalLayout"));
    zoom->setSpacing(0);
    // The larger button sits on top because a vertical slider has its maximum there.
    zoom->addWidget(m_larger);
    zoom->addWidget(m_slider);
    zoom->addWidget(m_smaller);
    grid->addLayout(zoom, 3, 1);

    m_timer = new QTimer(this);
    for (QToolButton *b : {m_up, m_left, m_fit, m_right, m_down, m_larger, m_smaller}) {
        // Replaces the names given at creation, so all seven buttons share one name and a lookup
        // by "m_pButtonTop" finds nothing.
        b->setObjectName(QStringLiteral("emapmovepanelbutton"));
        b->setFocusPolicy(Qt::NoFocus);
    }
    m_slider->setObjectName(QStringLiteral("movePanelSlider"));
    m_slider->setFocusPolicy(Qt::NoFocus);

    // These clicked connections serve the timer's repeats too, as moveContinue() works through
    // click().
    connect(m_down, &QToolButton::clicked, this, &Widget_emap_movePanel::forwordToDown);
    connect(m_right, &QToolButton::clicked, this, &Widget_emap_movePanel::forwordToRight);
    connect(m_up, &QToolButton::clicked, this, &Widget_emap_movePanel::forwordToUp);
    connect(m_left, &QToolButton::clicked, this, &Widget_emap_movePanel::forwordToLeft);
    connect(m_fit, &QToolButton::clicked, this, &Widget_emap_movePanel::fullScreen);
    connect(m_larger, &QToolButton::clicked, this, &Widget_emap_movePanel::larger);
    connect(m_smaller, &QToolButton::clicked, this, &Widget_emap_movePanel::smaller);
    connect(m_slider, &QSlider::valueChanged, this, &Widget_emap_movePanel::valueChangedReq);
    connect(m_timer, &QTimer::timeout, this, &Widget_emap_movePanel::moveContinue);
    // The fit button is left out: holding it does not repeat, and it fires once through clicked.
    for (QToolButton *b : {m_up, m_left, m_right, m_down, m_larger, m_smaller})
        b->installEventFilter(this);
}

Widget_emap_movePanel::~Widget_emap_movePanel()
{
    m_timer->stop();
}

// Emits the first step of a press directly, because the filter keeps the press from the button and
// no clicked follows. There is no branch for the fit button, which is not filtered.
void Widget_emap_movePanel::emitFor(QToolButton *button)
{
    if (button == m_up)
        emit forwordToUp();
    else if (button == m_left)
        emit forwordToLeft();
    else if (button == m_right)
        emit forwordToRight();
    else if (button == m_down)
        emit forwordToDown();
    else if (button == m_larger)
        emit larger();
    else if (button == m_smaller)
        emit smaller();
}

bool Widget_emap_movePanel::eventFilter(QObject *watched, QEvent *event)
{
    auto *button = qobject_cast<QToolButton *>(watched);
    if (!button)
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    // Qt delivers the second press of a fast pair as a double click, so without this case quick
    // clicking would lose steps.
    case QEvent::MouseButtonDblClick:
        emitFor(button);
        m_repeating = button;
        m_timer->start(RepeatMs);
        // Swallowing the event stops the button from handling the press itself and sending clicked
        // on release, which would add a step.
        return true;
    case QEvent::MouseButtonRelease:
        m_timer->stop();
        m_repeating = nullptr;
        return true;
    default:
        return QWidget::eventFilter(watched, event);
    }
}

// Runs every RepeatMs until the release stops the timer. click() does nothing on a disabled
// button, so disabling the held one pauses its steps.
void Widget_emap_movePanel::moveContinue()
{
    if (m_repeating)
        m_repeating->click();
}
