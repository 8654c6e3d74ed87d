#pragma once

class QString;
class QWidget;

// Questions and notices of the device list and group tree.
namespace DevicePrompts {

// A Yes/Cancel confirm box with the language texts of message and title;
// true only for Yes.
bool askYes(int messageId, int titleId);
// The same with a text of its own, e.g. one that names what is deleted.
bool askYes(const QString &message, int titleId);
// A toast with the language text.
void tell(int textId);

} // namespace DevicePrompts
