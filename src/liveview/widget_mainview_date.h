#pragma once

#include <QFrame>

class QLabel;
class QTimer;

// Today's weekday, day, month and year for the live-view page's control
// bar (the page inserts it at position 0 of the bar's layout). It reads
// LUClock, so a test can set the date, and refreshes once a second so the
// change of day shows within a second.
class Widget_MainView_Date : public QFrame
{
    Q_OBJECT
public:
    explicit Widget_MainView_Date(QWidget *parent = nullptr);
    ~Widget_MainView_Date() override;

    QLabel *monthLabel() const { return m_month; }
    QLabel *dayLabel() const { return m_day; }
    QLabel *weekdayLabel() const { return m_weekday; }
    QLabel *yearLabel() const { return m_year; }

public slots:
    void doCheckDate();

private:
    QLabel *m_month = nullptr;
    QLabel *m_day = nullptr;
    QLabel *m_weekday = nullptr;
    QLabel *m_year = nullptr;
    QTimer *m_timer = nullptr;
};
