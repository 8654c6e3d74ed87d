#pragma once

class QWidget;

// Questions and notices of the device list and group tree.
namespace DevicePrompts {

// A Yes/Cancel confirm box with the language texts of message and title;
// true only for Yes.
bool askYes(int messageId, int titleId);
// A toast with the language text.
void tell(int textId);

} // namespace DevicePrompts
