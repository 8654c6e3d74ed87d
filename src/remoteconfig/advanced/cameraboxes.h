#pragma once

#include <QByteArray>
#include <QList>

class CheckBox;
class QGroupBox;

// The camera boxes of the maintenance pages: "Channel" 1 to count, nine to
// a row in the group, all disabled until the device's cameras are known.
QList<CheckBox *> addCameraBoxes(QGroupBox *group, int count);
// The block of the camera commands (48 bytes): the ticked boxes among the
// first count as a channel mask at byte 4.
QByteArray cameraMaskBlock(const QList<CheckBox *> &boxes, int count);
