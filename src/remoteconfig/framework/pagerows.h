#pragma once

#include <QHBoxLayout>

#include <initializer_list>
#include <utility>

class DateEdit;
class TimeEdit;

// A row of controls, each after a gap of its own, left-aligned.
QHBoxLayout *spacedRow(std::initializer_list<std::pair<int, QWidget *>> items);

// The search range of the log pages: today from 00:00:00 to 23:59:59 by
// the client's clock, in 120 x 23 edits with a calendar popup.
void initDayRange(DateEdit *startDate, TimeEdit *startTime, DateEdit *endDate, TimeEdit *endTime);
