#pragma once

#include <QDate>
#include <QFrame>
#include <QList>
#include <QStringList>

class LuCalendarButton;
class QGridLayout;
class QLabel;
class QToolButton;

// Month calendar: 6 x 7 day cells, Sunday in the first column, under a title
// with month and year navigation (January 2000 to December 2036). Edition
// flag 14 adds a line with the shown day in the Persian calendar.
class LuCalendar : public QFrame
{
    Q_OBJECT
public:
    static constexpr int CellCount = 42;

    explicit LuCalendar(const QDate &date, QWidget *parent = nullptr);

    QDate selectedDate() const { return m_selectedDate; }
    void setSelectedDate(const QDate &date);
    // First day of the month on display.
    QDate shownMonth() const { return m_shownMonth; }
    // Day of the week of the shown month's first day, 1 Monday to 7 Sunday.
    int firstWeekday() const { return m_firstWeekday; }

    void clearRecordMarks();
    void setRecordMark(const QDate &date);

    const QList<LuCalendarButton *> &buttons() const { return m_buttons; }
    QLabel *persianLabel() const { return m_bosiTime; }
    QLabel *monthLabel() const { return m_labelMonth; }
    QLabel *yearLabel() const { return m_labelYear; }

signals:
    void dateChanged();

public slots:
    void backTOLastMonth();
    void forwordToMonth();
    void backTolastyear();
    void forwordToyear();
    void currentDateChanged();

private:
    void buildForm();
    void showMonth(const QDate &date);

    QStringList m_monthNames;
    QDate m_shownMonth;
    int m_firstWeekday = 1;
    QDate m_selectedDate;
    QList<LuCalendarButton *> m_buttons;

    QWidget *m_title = nullptr;
    QToolButton *m_monthBack = nullptr;
    QLabel *m_labelMonth = nullptr;
    QToolButton *m_monthForward = nullptr;
    QToolButton *m_yearBack = nullptr;
    QLabel *m_labelYear = nullptr;
    QToolButton *m_yearForward = nullptr;
    QLabel *m_bosiTime = nullptr;
    QFrame *m_frame = nullptr;
    QList<QLabel *> m_weekdayLabels;
    QGridLayout *m_gridLayout = nullptr;
};
