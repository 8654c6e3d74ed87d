#pragma once

#include <QDate>
#include <QPushButton>

class LuCalendar;

// One day cell of LuCalendar.
class LuCalendarButton : public QPushButton
{
    Q_OBJECT
public:
    // Style sheets a cell can carry; StyleNone until the first month display.
    enum Style {
        StyleNone = -1,
        StyleDay = 0,
        StyleWeekend = 1,
        StyleSelected = 2,
        StyleOther = 3
    };

    LuCalendarButton(int index, LuCalendar *calendar);

    void setDate(int year, int month, int day);
    QDate date() const { return m_date; }
    int index() const { return m_index; }

    int styleState() const { return m_styleState; }
    // Applies the style sheet of the state only when the state changes.
    void setStyleState(int state);

    bool isMarked() const { return m_marked; }
    void setMarked(bool marked);

    bool assigned = false;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int m_index = 0;
    LuCalendar *m_calendar = nullptr;
    QDate m_date;
    int m_styleState = StyleNone;
    bool m_marked = false;
};
