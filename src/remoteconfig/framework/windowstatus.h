#pragma once

#include "device/paramwrite.h"

#include <QString>

class QWidget;

namespace SystemPages {
// Writes the status line of the remote configuration window that holds the
// page; nothing when the page is not in one.
void showWindowStatus(QWidget *page, const QString &text);

// The status line after a failed save of the action ("Save", "Save All"):
// refused by the device, with its reason where its code gives one, or not
// reached; a write that never went out (the page refused the input and said
// why) is no failure of the device.
QString saveFailureText(const QString &action, const ParamWriteStatus &write);
}
