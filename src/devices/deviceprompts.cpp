#include "deviceprompts.h"

#include "core/languagetable.h"
#include "core/userprompt.h"
#include "widgets/dialog_base.h"
#include "widgets/widget_confirmbox.h"

namespace DevicePrompts {

bool askYes(int messageId, int titleId)
{
    Dialog_Base dialog(new Widget_ConfirmBox(languageText(messageId)), languageText(titleId));
    dialog.raise();
    dialog.activateWindow();
    return dialog.exec() == RESULT_YES;
}

void tell(int textId)
{
    UserPrompt::tell(languageText(textId));
}

} // namespace DevicePrompts
