/*
 * Converts by counting days: the date becomes a day of the Gregorian year, and that number is
 * split into Persian months of 31 or 30 days.
 */
#include "persiandate.h"

namespace {

bool isGregorianLeap(int year)
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

} // namespace

PersianDate persianDateOf(const QDate &gregorian)
{
    static constexpr int kDaysBeforeLeap[12] = {0,   31,  60,  91,  121, 152,
                                                182, 213, 244, 274, 305, 335};
    static constexpr int kDaysBefore[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};

    PersianDate result;
    // An invalid date gives all zeros, which persianDateText shows as "0-0-0".
    if (!gregorian.isValid())
        return result;
    const int y = gregorian.year();
    const int m = gregorian.month();
    int dayOfYear = gregorian.day() + (isGregorianLeap(y) ? kDaysBeforeLeap : kDaysBefore)[m - 1];

    // Day 80, 21 March or 20 March in a leap year, starts the Persian year; earlier days belong to
    // the one before. 1 January 2023 is day 1, plus 10 makes 11: month 10, day 11 of 1401.
    if (dayOfYear <= 79) {
        dayOfYear += 10;
        if (isGregorianLeap(y - 1))
            ++dayOfYear;
        result.year = y - 622;
        const int q = dayOfYear / 30;
        const int r = dayOfYear % 30;
        // A remainder of 0 is the last day of a month: 30 gives month 10, day 30, not day 0 of
        // month 11.
        result.month = r != 0 ? q + 10 : q + 9;
        result.day = r != 0 ? r : 30;
        return result;
    }

    result.year = y - 621;
    const int e = dayOfYear - 79;
    // The first six months have 31 days each, 186 in all; day 187 becomes f = 1, the first of
    // month 7.
    if (e <= 186) {
        const int q = e / 31;
        const int r = e % 31;
        result.month = r != 0 ? q + 1 : q;
        result.day = r != 0 ? r : 31;
    } else {
        const int f = e - 186;
        const int q = f / 30;
        const int r = f % 30;
        result.month = r != 0 ? q + 7 : q + 6;
        result.day = r != 0 ? r : 30;
    }
    return result;
}

QString persianDateText(const QDate &gregorian)
{
    const PersianDate p = persianDateOf(gregorian);
    return QStringLiteral("%1-%2-%3").arg(p.year).arg(p.month).arg(p.day);
}
