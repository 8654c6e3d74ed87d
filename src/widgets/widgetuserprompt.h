#pragma once

#include "core/userprompt.h"

// Asks in a modal confirm box (titled "Confirm" in the current language) and
// tells with a toast. Installed by start-up for the whole run.
class WidgetUserPrompt : public UserPrompt
{
public:
    bool confirm(int textId) override;
    void notify(const QString &text) override;
    void notifyWithLink(const QString &text, const QString &link,
                        std::function<void()> action) override;
};
