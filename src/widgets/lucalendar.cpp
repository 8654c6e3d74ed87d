/*
 * Shows a month in 42 day cells that are created once and refilled for each display. The
 * constructor builds the form and the cells, then calls showMonth, through which the arrows, a
 * clicked cell and setSelectedDate also go. The shown month and the selected date are separate
 * state: the arrows change only the former, while choosing a date changes both. Each refill ends
 * with dateChanged, the point at which a listener can set record marks for the dates now on
 * display.
 */
#include "lucalendar.h"

#include "lucalendarbutton.h"
#include "persiandate.h"
#include "uifont.h"

#include "core/iconpath.h"
#include "core/languagetable.h"
#include "core/settings.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

// This edition shows the Persian date under the calendar.
constexpr int PersianDateFlag = 14;

namespace {

constexpr int kFirstYear = 2000;
constexpr int kLastYear = 2036;

// The title row has no layout, so its children sit at fixed coordinates; this holds because the
// calendar's size is fixed too.
QToolButton *makeNavigationButton(QWidget *parent, const QRect &geometry, const QString &icon)
{
    auto *button = new QToolButton(parent);
    button->setGeometry(geometry);
    QFont font = button->font();
    font.setPointSize(8);
    button->setFont(font);
    button->setIcon(QIcon(icon));
    button->setIconSize(QSize(20, 20));
    button->setAutoRaise(true);
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

QLabel *makeTitleLabel(QWidget *parent, const QRect &geometry)
{
    auto *label = new QLabel(QStringLiteral("TextLabel"), parent);
    label->setGeometry(geometry);
    label->setFont(uiFont(9));
    label->setAlignment(Qt::AlignCenter);
    return label;
}

} // namespace

// An invalid date falls back to today. m_selectedDate is copied from m_shownMonth, which relies on
// the header declaring m_shownMonth first.
LuCalendar::LuCalendar(const QDate &date, QWidget *parent)
    : QFrame(parent), m_shownMonth(date.isValid() ? date : QDate::currentDate()),
      m_selectedDate(m_shownMonth)
{
    buildForm();
    for (QToolButton *button : {m_monthBack, m_monthForward, m_yearBack, m_yearForward})
        button->setObjectName(QStringLiteral("toolbutton"));
    // The names must be loaded before the first showMonth, which looks them up by month - 1.
    for (int i = 0; i < 12; ++i)
        m_monthNames.append(languageText(1553 + i));

    // Cells run row by row: index 9 lands in row 1, column 2. showMonth relies on this order when
    // it turns dates into indexes.
    for (int i = 0; i < CellCount; ++i) {
        auto *cell = new LuCalendarButton(i, this);
        cell->setIconSize(QSize(16, 16));
        cell->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Expanding);
        cell->setFocusPolicy(Qt::NoFocus);
        m_gridLayout->addWidget(cell, i / 7, i % 7);
        m_buttons.append(cell);
        connect(cell, &QPushButton::clicked, this, &LuCalendar::currentDateChanged);
    }
    connect(m_monthBack, &QToolButton::clicked, this, &LuCalendar::backTOLastMonth);
    connect(m_monthForward, &QToolButton::clicked, this, &LuCalendar::forwordToMonth);
    connect(m_yearBack, &QToolButton::clicked, this, &LuCalendar::backTolastyear);
    connect(m_yearForward, &QToolButton::clicked, this, &LuCalendar::forwordToyear);

    // Needs the labels, month names and all 42 cells in place. The dateChanged it emits here comes
    // too early for the creator of the calendar to receive it.
    showMonth(m_shownMonth);
    for (int i = 0; i < m_weekdayLabels.size(); ++i)
        m_weekdayLabels[i]->setText(languageText(1539 + i));
    // With the line hidden, the day grid takes over its height, as the cells expand vertically.
    if (!Service::getSettings()->editionFlag(PersianDateFlag))
        m_bosiTime->hide();
}

// Creates everything but the day cells. The texts set here are placeholders that the constructor
// or showMonth replaces.
void LuCalendar::buildForm()
{
    setObjectName(QStringLiteral("LuCalendar"));
    setFixedSize(183, 200);
    setFont(uiFont(9));
    setFrameShape(QFrame::StyledPanel);
    setFrameShadow(QFrame::Raised);

    auto *verticalLayout_4 = new QVBoxLayout(this);
    verticalLayout_4->setSpacing(0);
    verticalLayout_4->setContentsMargins(0, 0, 0, 0);

    m_title = new QWidget(this);
    m_title->setObjectName(QStringLiteral("title"));
    m_title->setFixedHeight(28);
    const QString back = iconPath(QStringLiteral("mainview_ptz_13"));
    const QString forward = iconPath(QStringLiteral("mainview_ptz_16"));
    m_monthBack = makeNavigationButton(m_title, QRect(5, 5, 20, 20), back);
    m_labelMonth = makeTitleLabel(m_title, QRect(25, 5, 30, 20));
    m_monthForward = makeNavigationButton(m_title, QRect(55, 5, 20, 20), forward);
    m_yearBack = makeNavigationButton(m_title, QRect(100, 5, 20, 20), back);
    m_labelYear = makeTitleLabel(m_title, QRect(120, 5, 35, 20));
    m_yearForward = makeNavigationButton(m_title, QRect(155, 5, 20, 20), forward);
    verticalLayout_4->addWidget(m_title);

    auto *verticalLayout_3 = new QVBoxLayout;
    verticalLayout_3->setContentsMargins(3, 0, 3, 0);
    verticalLayout_3->setSpacing(0);

    m_bosiTime = new QLabel(QStringLiteral("TextLabel"), this);
    m_bosiTime->setFixedHeight(20);
    m_bosiTime->setAlignment(Qt::AlignCenter);
    verticalLayout_3->addWidget(m_bosiTime);

    m_frame = new QFrame(this);
    m_frame->setObjectName(QStringLiteral("frame"));
    m_frame->setFixedHeight(25);
    m_frame->setFrameShape(QFrame::StyledPanel);
    m_frame->setFrameShadow(QFrame::Raised);
    auto *horizontalLayout_3 = new QHBoxLayout(m_frame);
    horizontalLayout_3->setSpacing(0);
    horizontalLayout_3->setContentsMargins(0, 0, 0, 0);
    static const char *const kHeaders[7] = {"S", "M", "T", "W", "T", "F", "S"};
    for (const char *header : kHeaders) {
        auto *label = new QLabel(tr(header), m_frame);
        label->setFont(uiFont(9));
        label->setAlignment(Qt::AlignCenter);
        horizontalLayout_3->addWidget(label);
        m_weekdayLabels.append(label);
    }
    verticalLayout_3->addWidget(m_frame);

    m_gridLayout = new QGridLayout;
    m_gridLayout->setHorizontalSpacing(0);
    m_gridLayout->setVerticalSpacing(0);
    verticalLayout_3->addLayout(m_gridLayout);

    verticalLayout_4->addLayout(verticalLayout_3);
}

// Places the selected date first, wherever it falls in the grid, and then fills the remaining
// cells of the shown, previous and next month. The assigned flag keeps those loops from restyling
// the selected cell.
void LuCalendar::showMonth(const QDate &date)
{
    m_labelYear->setText(QString::number(date.year()));
    m_labelMonth->setText(m_monthNames.value(date.month() - 1));
    if (Service::getSettings()->editionFlag(PersianDateFlag))
        m_bosiTime->setText(persianDateText(date));

    for (LuCalendarButton *cell : std::as_const(m_buttons)) {
        cell->assigned = false;
        cell->setEnabled(true);
    }

    const QDate first(date.year(), date.month(), 1);
    // dayOfWeek runs from 1 for Monday to 7 for Sunday, so it directly gives the cells before day
    // 1. March 2024 starts on a Friday: 5 leading cells, day 1 in column 5. A month starting on
    // Sunday gets a full leading row. The last day is at most at index 7 + 31 - 1 = 37, so the 42
    // cells suffice.
    m_firstWeekday = first.dayOfWeek();
    const int n = first.daysInMonth();
    const int leading = m_firstWeekday; // cells before day 1; Sunday-first columns
    auto place = [](LuCalendarButton *cell, const QDate &day, int style) {
        cell->setDate(day.year(), day.month(), day.day());
        cell->setStyleState(style);
        cell->assigned = true;
    };

    if (m_selectedDate.year() == first.year() && m_selectedDate.month() == first.month())
        place(m_buttons[leading + m_selectedDate.day() - 1], m_selectedDate,
              LuCalendarButton::StyleSelected);
    for (int d = 1; d <= n; ++d) {
        LuCalendarButton *cell = m_buttons[leading + d - 1];
        if (cell->assigned)
            continue;
        cell->setMarked(false);
        const QDate day(first.year(), first.month(), d);
        place(cell, day,
              day.dayOfWeek() >= 6 ? LuCalendarButton::StyleWeekend : LuCalendarButton::StyleDay);
    }

    const QDate previous = first.addMonths(-1);
    // The leading cells hold the last days of the previous month. For March 2024, p is 29 and
    // leading is 5, so they show 25 to 29 February. A selected 27 February gives 29 - 27 = 2,
    // below 5, and goes to index 5 - 2 - 1 = 2; 24 February gives 5 and is not on display.
    const int p = previous.daysInMonth();
    if (m_selectedDate.year() == previous.year() && m_selectedDate.month() == previous.month() &&
        p - m_selectedDate.day() < leading)
        place(m_buttons[leading - (p - m_selectedDate.day()) - 1], m_selectedDate,
              LuCalendarButton::StyleSelected);
    for (int i = leading - 1, day = p; i >= 0; --i, --day) {
        LuCalendarButton *cell = m_buttons[i];
        if (cell->assigned)
            continue;
        cell->setMarked(false);
        place(cell, QDate(previous.year(), previous.month(), day), LuCalendarButton::StyleOther);
    }

    const QDate next = first.addMonths(1);
    const int start = leading + n;
    // For March 2024, start is 5 + 31 = 36 and count is 6, so a selected date from 1 to 6 April is
    // visible here.
    const int count = CellCount - start;
    if (m_selectedDate.year() == next.year() && m_selectedDate.month() == next.month() &&
        m_selectedDate.day() <= count)
        place(m_buttons[start + m_selectedDate.day() - 1], m_selectedDate,
              LuCalendarButton::StyleSelected);
    for (int i = start, day = 1; i < CellCount; ++i, ++day) {
        LuCalendarButton *cell = m_buttons[i];
        if (cell->assigned)
            continue;
        cell->setMarked(false);
        place(cell, QDate(next.year(), next.month(), day), LuCalendarButton::StyleOther);
    }

    // Keeping the first day means that stepping by months or years never has to shorten a day such
    // as the 31st.
    m_shownMonth = first;
    emit dateChanged();
}

void LuCalendar::setSelectedDate(const QDate &date)
{
    if (!date.isValid())
        return;
    m_selectedDate = date;
    showMonth(date);
}

void LuCalendar::clearRecordMarks()
{
    for (LuCalendarButton *cell : std::as_const(m_buttons))
        cell->setMarked(false);
}

// The cells hold consecutive dates, so at most one matches. Days of the neighbouring months can be
// marked too; a date not on display is ignored.
void LuCalendar::setRecordMark(const QDate &date)
{
    for (LuCalendarButton *cell : std::as_const(m_buttons)) {
        if (cell->date() == date) {
            cell->setMarked(true);
            return;
        }
    }
}

void LuCalendar::currentDateChanged()
{
    // The clicked cell is known only through sender(), so a direct call does nothing.
    auto *cell = qobject_cast<LuCalendarButton *>(sender());
    if (!cell)
        return;
    m_selectedDate = cell->date();
    // Clicking a day of a neighbouring month also turns the calendar to that month.
    showMonth(m_selectedDate);
}

void LuCalendar::backTOLastMonth()
{
    // Only January of the first year stops here; from January 2001 the step still reaches December
    // 2000.
    if (m_shownMonth.year() == kFirstYear && m_shownMonth.month() == 1)
        return;
    showMonth(m_shownMonth.addMonths(-1));
}

void LuCalendar::forwordToMonth()
{
    if (m_shownMonth.year() == kLastYear && m_shownMonth.month() == 12)
        return;
    showMonth(m_shownMonth.addMonths(1));
}

void LuCalendar::backTolastyear()
{
    // The month is kept when the year changes, so comparing the year is enough.
    if (m_shownMonth.year() == kFirstYear)
        return;
    showMonth(m_shownMonth.addYears(-1));
}

void LuCalendar::forwordToyear()
{
    if (m_shownMonth.year() == kLastYear)
        return;
    showMonth(m_shownMonth.addYears(1));
}
