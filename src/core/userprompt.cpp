/*
 * Passes questions and messages to the one installed prompt; with none installed, a question
 * counts as declined and a message goes to the debug log.
 */
#include "userprompt.h"

#include "logcategories.h"

namespace {
UserPrompt *s_prompt = nullptr;
}

void UserPrompt::install(UserPrompt *prompt)
{
    s_prompt = prompt;
}

UserPrompt *UserPrompt::installed()
{
    return s_prompt;
}

bool UserPrompt::ask(int textId)
{
    return s_prompt && s_prompt->confirm(textId);
}

void UserPrompt::tell(const QString &text)
{
    if (s_prompt)
        s_prompt->notify(text);
    else
        qCDebug(lcCore).noquote() << text;
}

// Without a prompt, the link is dropped and the action never runs.
void UserPrompt::tell(const QString &text, const QString &link, std::function<void()> action)
{
    if (s_prompt)
        s_prompt->notifyWithLink(text, link, std::move(action));
    else
        qCDebug(lcCore).noquote() << text;
}
