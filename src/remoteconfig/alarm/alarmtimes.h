#pragma once

// What the camera alarm pages share: the list of alarm times and the
// construction of their named controls.

#include <QString>

class CheckBox;
class ComboBox;
class QWidget;

namespace AlarmTimes {

// A 150 x 23 list with an object name.
ComboBox *list(const char *name);
// A check box with a language text and an object name.
CheckBox *box(QWidget *parent, int textId, const char *name);
// Texts 1505, 1507, 1508 and 1509, the first selected.
void fill(ComboBox *box);

} // namespace AlarmTimes
