/*
 * Turns questions into a modal dialog and messages into toasts. Both notify methods look up the
 * toast model at the time of the call and write the text to the debug log when there is none.
 */
#include "widgetuserprompt.h"

#include "core/languagetable.h"
#include "core/logcategories.h"
#include "dialog_base.h"
#include "model_msghelper.h"
#include "widget_confirmbox.h"

bool WidgetUserPrompt::confirm(int textId)
{
    Dialog_Base dialog(new Widget_ConfirmBox(languageText(textId)), languageText(1630));
    dialog.raise();
    dialog.activateWindow();
    // Blocks until the dialog ends; an end other than yes counts as a no.
    return dialog.exec() == RESULT_YES;
}

void WidgetUserPrompt::notify(const QString &text)
{
    if (Model_MsgHelper *toasts = Service::getMsgHelper())
        toasts->showMessage(text);
    else
        qCDebug(lcWidgets).noquote() << text;
}

void WidgetUserPrompt::notifyWithLink(const QString &text, const QString &link,
                                      std::function<void()> action)
{
    // Without the model the link and the action are dropped, so the action does not run.
    if (Model_MsgHelper *toasts = Service::getMsgHelper())
        toasts->showMessage(text, link, std::move(action));
    else
        qCDebug(lcWidgets).noquote() << text;
}
