/*
 * Shows the current date in four small labels, month and day above weekday and year. The
 * constructor builds the labels, fills them through doCheckDate and then starts a timer that calls
 * the same slot again. Month and weekday names come from the language table by number, worked out
 * from LUClock's date.
 */
#include "widget_mainview_date.h"

#include "core/languagetable.h"
#include "data/luclock.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QTimer>

namespace {

constexpr int Width = 100;
constexpr int InitialHeight = 53;
constexpr int RefreshMs = 1000;
constexpr int FirstMonthText = 1553;  // January; December is 1564
constexpr int MondayText = 1533;      // up to Saturday 1538
constexpr int SundayText = 1532;

QLabel *makeLabel(QWidget *parent, const char *name, const char *placeholder, const char *font)
{
    auto *label = new QLabel(QLatin1String(placeholder), parent);
    label->setObjectName(QLatin1String(name));
    label->setFixedSize(43, 19);
    label->setStyleSheet(QLatin1String(font));
    return label;
}

// Sunday needs its own case because its text stands before Monday's, while Qt numbers it 7.
// Wednesday is 3, giving 1533 + 3 - 1 = 1535.
int weekdayText(int dayOfWeek)
{
    return dayOfWeek == Qt::Sunday ? SundayText : MondayText + dayOfWeek - Qt::Monday;
}

} // namespace

Widget_MainView_Date::Widget_MainView_Date(QWidget *parent)
    : QFrame(parent), m_timer(new QTimer(this))
{
    // Equal minimum and maximum fix the width; the height below is just a starting size that a
    // layout may change.
    setMinimumWidth(Width);
    setMaximumWidth(Width);
    resize(Width, InitialHeight);
    setFrameShape(QFrame::StyledPanel);
    setFrameShadow(QFrame::Raised);

    m_month = makeLabel(this, "m_pDatemonth", "MM", "QLabel{font:18px;}");
    m_day = makeLabel(this, "m_pDateday", "dd", "QLabel{font:24px;}");
    m_weekday = makeLabel(this, "m_pDateweek", "ww", "QLabel{font:20px;}");
    m_year = makeLabel(this, "m_pDateyear", "yy", "QLabel{font:15px;}");

    auto *grid = new QGridLayout(this);
    grid->setSpacing(3);
    grid->setContentsMargins(3, 3, 1, 3);
    auto *top = new QHBoxLayout;
    top->addWidget(m_month);
    top->addWidget(m_day);
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(m_weekday);
    bottom->addWidget(m_year);
    grid->addLayout(top, 0, 0);
    grid->addLayout(bottom, 1, 0);

    // Called before the timer starts, so the placeholders are replaced without waiting for the
    // first tick.
    doCheckDate();
    connect(m_timer, &QTimer::timeout, this, &Widget_MainView_Date::doCheckDate);
    m_timer->start(LUClock::instance()->timerInterval(RefreshMs));
}

Widget_MainView_Date::~Widget_MainView_Date() = default;

void Widget_MainView_Date::doCheckDate()
{
    // Read once for all four labels, so they cannot mix two dates around midnight.
    const QDate today = LUClock::instance()->now().date();
    m_year->setText(today.toString(QStringLiteral("yyyy")));
    // Months count from 1, hence the - 1: March gives 1553 - 1 + 3 = 1555.
    m_month->setText(languageText(FirstMonthText - 1 + today.month()));
    m_day->setText(today.toString(QStringLiteral("d")));
    m_weekday->setText(languageText(weekdayText(today.dayOfWeek())));
}
