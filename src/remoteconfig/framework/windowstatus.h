#pragma once

#include <QString>

class QWidget;

namespace SystemPages {
// Writes the status line of the remote configuration window that holds the
// page; nothing when the page is not in one.
void showWindowStatus(QWidget *page, const QString &text);
}
