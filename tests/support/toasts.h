#pragma once

// The client's toasts as a test sees them: every visible one, by its text or,
// for a toast that links a file, by the file's path.

#include <QStringList>

namespace testsupport {

QStringList toasts();
// Closes every toast, shown or not, and lets them go at once.
void closeToasts();
// Whether a visible toast shows the language text of that id.
bool toasted(int textId);
// Clicks the link under the text of the visible toast that shows `text`;
// false when no such toast is shown.
bool followToastLink(const QString &text);

} // namespace testsupport
