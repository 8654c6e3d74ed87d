#pragma once

#include "passwordrules.h"

// What the window asks of the users page around a save: the fields the
// password rules read, and the answers to a refused rule.
class PasswordForm
{
public:
    virtual ~PasswordForm() = default;

    // The page's fields; the window adds the device and the edition.
    virtual RemoteConfig::PasswordRuleInput passwordFields() const = 0;
    virtual void focusPasswordField(RemoteConfig::PasswordRuleOutcome::Field field) = 0;
    // Cancel on a refusal: the in-use choice off, and the entries emptied
    // when clearText.
    virtual void resetPasswordEntry(bool clearText) = 0;
    // A pass with nothing to set empties the password and confirmation.
    virtual void clearPasswordFields() = 0;
    // The check of the current password that some editions ask first.
    virtual bool verifyPassword() = 0;
    // Called after every query of the users page.
    virtual void connectUserList() = 0;
};
