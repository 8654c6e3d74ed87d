/*
 * Displays one day as a push button whose look comes from one of four style sheets, chosen by
 * state and edition flag. The calendar sets the date and the state on each refill, while the mark
 * is independent of both and is painted as a corner triangle over the finished button.
 */
#include "lucalendarbutton.h"

#include "lucalendar.h"

#include "core/settings.h"

#include <QPainter>
#include <QPolygon>

// This edition's calendar buttons are teal.
constexpr int TealFlag = 40;

namespace {

// Default look: grey gradient cells, red weekend days, a dark selected day
// written in white so that its number stays readable.
const char *const kDefaultStyles[4] = {
    "QPushButton{border-color:rgb(135,135,135);border-radius:4px;background-color: "
    "qlineargradient(spread:pad, x1:0, y1:1, x2:0, y2:0, stop:0 rgba(179,176, 176, 255),  "
    "stop:0.48 rgba(173,170, 170, 255), stop:0.5 rgba(191,187, 187, 255),stop:1 rgba(230, 230, "
    "230, 255));color:black}                                            "
    "QPushButton:hover{background-color: qlineargradient(spread:pad, x1:0, y1:1, x2:0, y2:0, "
    "stop:0 rgba(211,180, 6, 255), stop:1 rgba(253, 255, 65, "
    "255))}QPushButton:disabled{color:rgb(129,120,137)}",
    "QPushButton{border-color:rgb(135,135,135);border-radius:4px;background-color: "
    "qlineargradient(spread:pad, x1:0, y1:1, x2:0, y2:0, stop:0 rgba(179,176, 176, 255),  "
    "stop:0.48 rgba(173,170, 170, 255), stop:0.5 rgba(191,187, 187, 255),stop:1 rgba(230, 230, "
    "230, 255));color:red}                                                "
    "QPushButton:hover{background-color: qlineargradient(spread:pad, x1:0, y1:1, x2:0, y2:0, "
    "stop:0 rgba(211,180, 6, 255), stop:1 rgba(253, 255, 65, "
    "255))}QPushButton:disabled{color:rgb(129,120,137)}",
    "QPushButton{border-color:rgb(135,135,135);border-radius:4px;background-color: "
    "qlineargradient(spread:pad, x1:0, y1:1, x2:0, y2:0, stop:0 rgba(113,113, 113, 255), stop:1 "
    "rgba(80, 80, 80, 255));color:white;}QPushButton:disabled{color:rgb(0,0,0)}",
    "QPushButton{border-color:rgb(135,135,135);border-radius:4px;background-color: "
    "qlineargradient(spread:pad, x1:0, y1:1, x2:0, y2:0, stop:0 rgba(179,176, 176, 255),  "
    "stop:0.48 rgba(173,170, 170, 255), stop:0.5 rgba(191,187, 187, 255),stop:1 rgba(230, 230, "
    "230, 255));color:rgb(129,120,137);}QPushButton:disabled{color:rgb(129,120,137)}",
};

// Teal look of edition flag 40; weekends look like other days there. Days of
// other months are a pale teal, the selected day white on orange, both
// readable on their grounds.
const char *const kTealDay =
    "QPushButton{border-color:rgb(255,255,255);border-radius:1px;background-color: "
    "rgb(0,174,151);color:white}                               "
    "QPushButton:hover{background-color: rgb(255,128,0)}QPushButton:disabled{color:white}";
// Both tables are indexed by the Style values, so their entries must stay in the order day,
// weekend, selected, other month.
const char *const kTealStyles[4] = {
    kTealDay,
    kTealDay,
    "QPushButton{border-color:rgb(255,255,255);border-radius:1px;background-color: "
    "rgb(255,128,0);color:white;}QPushButton:disabled{color:rgb(129,120,137)}",
    "QPushButton{border-color:rgb(255,255,255);border-radius:1px;background-color: "
    "rgb(0,174,151);color:rgb(178,226,219);}QPushButton:disabled{color:rgb(129,120,137)}",
};

} // namespace

// The calendar is also the Qt parent and therefore deletes the cell.
LuCalendarButton::LuCalendarButton(int index, LuCalendar *calendar)
    : QPushButton(calendar), m_index(index), m_calendar(calendar)
{}

void LuCalendarButton::setDate(int year, int month, int day)
{
    m_date = QDate(year, month, day);
    setText(QString::number(day));
}

// Setting a style sheet makes Qt restyle the widget, so an unchanged state returns early; turning
// a month leaves many of the 42 cells in the same state. The range check keeps the table index
// within 0 to 3, so StyleNone cannot be applied again. The edition flag is read only when the
// state changes.
void LuCalendarButton::setStyleState(int state)
{
    if (state == m_styleState || state < StyleDay || state > StyleOther)
        return;
    m_styleState = state;
    const bool teal = Service::getSettings()->editionFlag(TealFlag);
    setStyleSheet(QLatin1String((teal ? kTealStyles : kDefaultStyles)[state]));
}

// Only schedules a repaint, so clearing and setting marks in one go does not paint in between.
void LuCalendarButton::setMarked(bool marked)
{
    m_marked = marked;
    update();
}

void LuCalendarButton::paintEvent(QPaintEvent *event)
{
    // The base class paints first; otherwise the button's background would cover the mark.
    QPushButton::paintEvent(event);
    if (!m_marked)
        return;
    QPainter painter(this);
    const QColor mark(255, 85, 0);
    painter.setPen(mark);
    painter.setBrush(mark);
    const int w = width();
    const int h = height();
    // Fills the bottom right corner with legs of a third of each side: a cell of 24 x 21 gives the
    // points (24, 21), (16, 21) and (24, 14).
    painter.drawPolygon(QPolygon({QPoint(w, h), QPoint(w - w / 3, h), QPoint(w, h - h / 3)}));
}
