#pragma once

#include <QString>

#include <functional>

// What a model asks of the person at the screen: a yes/no question by
// language text id, or a notice that needs no answer. Models never open a
// window themselves; start-up installs the widgets' implementation and tests
// install their own answers. With none installed every question is answered
// "no" and a notice goes to the debug log, so nothing is changed behind the
// user's back. GUI thread only.
class UserPrompt
{
public:
    virtual ~UserPrompt() = default;

    // True when the person answered yes.
    virtual bool confirm(int textId) = 0;
    virtual void notify(const QString &text) = 0;
    // A note that offers one thing to do: `link` shown with it runs
    // `action` when followed. Without a place for links, the note alone.
    virtual void notifyWithLink(const QString &text, const QString &link,
                                std::function<void()> action)
    {
        Q_UNUSED(link);
        Q_UNUSED(action);
        notify(text);
    }

    // The installed prompt is not owned; null removes it.
    static void install(UserPrompt *prompt);
    static UserPrompt *installed();

    static bool ask(int textId);
    static void tell(const QString &text);
    static void tell(const QString &text, const QString &link, std::function<void()> action);
};
