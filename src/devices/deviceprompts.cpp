/*
 * Resolves language text ids and shows them as a modal question or a toast; the id form of askYes
 * forwards to the text form, which runs the dialog.
 */
#include "deviceprompts.h"

#include "core/languagetable.h"
#include "core/userprompt.h"
#include "widgets/dialog_base.h"
#include "widgets/widget_confirmbox.h"

namespace DevicePrompts {

bool askYes(int messageId, int titleId)
{
    return askYes(languageText(messageId), titleId);
}

bool askYes(const QString &message, int titleId)
{
    Dialog_Base dialog(new Widget_ConfirmBox(message), languageText(titleId));
    dialog.raise();
    dialog.activateWindow();
    return dialog.exec() == RESULT_YES;
}

void tell(int textId)
{
    UserPrompt::tell(languageText(textId));
}

} // namespace DevicePrompts
