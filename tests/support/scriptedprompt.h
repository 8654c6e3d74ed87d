#pragma once

#include "core/userprompt.h"

#include <QList>
#include <QStringList>

#include <functional>

// Answers the models' questions in a test and keeps what they asked and
// told. Installed for its lifetime; without an answer function every
// question is answered "no", as with no prompt at all.
class ScriptedPrompt : public UserPrompt
{
public:
    ScriptedPrompt() { install(this); }
    ~ScriptedPrompt() override
    {
        if (installed() == this)
            install(nullptr);
    }
    ScriptedPrompt(const ScriptedPrompt &) = delete;
    ScriptedPrompt &operator=(const ScriptedPrompt &) = delete;

    bool confirm(int textId) override
    {
        asked << textId;
        return answer && answer(textId);
    }
    void notify(const QString &text) override { told << text; }

    // The notices since the last call.
    QStringList takeTold()
    {
        QStringList texts;
        texts.swap(told);
        return texts;
    }

    std::function<bool(int textId)> answer;
    QList<int> asked;
    QStringList told;
};
