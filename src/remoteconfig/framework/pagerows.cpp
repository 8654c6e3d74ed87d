/*
 * Layout and set-up helpers for rows of page controls and for the date and time edits of a search
 * range.
 */
#include "pagerows.h"

#include "remoteconfig/framework/paramwidgets.h"

#include "data/luclock.h"

#include <QSignalBlocker>

QHBoxLayout *spacedRow(std::initializer_list<std::pair<int, QWidget *>> items)
{
    auto *layout = new QHBoxLayout;
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    for (const auto &[gap, w] : items) {
        layout->addSpacing(gap);
        layout->addWidget(w);
    }
    // The stretch takes the spare width, so the gaps keep their given size.
    layout->addStretch();
    return layout;
}

void initDayRange(DateEdit *startDate, TimeEdit *startTime, DateEdit *endDate, TimeEdit *endTime)
{
    // Read once, so both dates agree even if midnight passes during the call.
    const QDate today = LUClock::instance()->now().date();
    for (DateEdit *edit : {startDate, endDate}) {
        edit->setFixedSize(120, 23);
        edit->setCalendarPopup(true);
        // Keeps setting the initial date from emitting change signals.
        const QSignalBlocker quiet(edit);
        edit->setDate(today);
    }
    for (TimeEdit *edit : {startTime, endTime}) {
        edit->setFixedSize(120, 23);
        edit->setDisplayFormat(QStringLiteral("hh:mm:ss"));
    }
    startTime->setTime(QTime(0, 0, 0));
    endTime->setTime(QTime(23, 59, 59));
}
