#pragma once

#include <QDate>
#include <QString>

// A day of the Solar Hijri (Persian) calendar.
struct PersianDate
{
    int year = 0;
    int month = 0;
    int day = 0;
};

// The Persian day of a Gregorian date, by the fixed Farvardin-1-on-March-21
// (March 20 after a Gregorian leap year) rule the client has always shown.
PersianDate persianDateOf(const QDate &gregorian);

// "year-month-day" without leading zeros, as the calendar shows it.
QString persianDateText(const QDate &gregorian);
