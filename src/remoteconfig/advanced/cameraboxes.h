#pragma once

#include <QList>

class CheckBox;
class QGroupBox;

// The camera boxes of the maintenance pages: "Channel" 1 to count, nine to
// a row in the group, all disabled until the device's cameras are known.
QList<CheckBox *> addCameraBoxes(QGroupBox *group, int count);
