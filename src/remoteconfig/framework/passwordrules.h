#pragma once

#include <QString>

// The rules a new device password must pass before the users page is
// written: a pure function of the page's fields, the device and the
// edition, giving the first rule that failed with its message and what the
// answer to the message does.
namespace RemoteConfig {

struct PasswordRuleInput
{
    // The users page.
    QString userName;
    QString password;
    QString confirm;
    QString currentPassword;
    bool inUse = false; // the password-in-use choice
    // The first account's stored in-use flag equals the one the page loaded.
    bool firstAccountInUseUnchanged = false;
    // The device.
    int deviceType = 0;
    int hybridNibble = 0;
    int familyCode = 0;
    QString connectionUser;
    QString connectionPassword;
    // The edition flags the rules read.
    bool flag9 = false;
    bool flag15 = false;
    bool flag18 = false;
    bool flag21 = false;
    bool flag26 = false;
    bool flag47 = false;
};

struct PasswordRuleOutcome
{
    enum Rule {
        Pass,
        Length,        // rule 1: device type 0
        EditionLength, // rule 2: the edition's own length
        Empty,         // rule 3a
        AdminPassword, // rule 3b: "admin" needs the connection password
        CurrentPassword, // rule 4
        Characters,    // rule 6
        Confirmation,  // rule 6
        Composition,   // rule 7
    };
    enum Field { PasswordField, ConfirmField, CurrentField };

    Rule rule = Pass;
    QString message;
    // Yes: this field gets the focus and the status line text 794.
    Field focus = PasswordField;
    // Cancel: the password and confirmation are emptied too (always: the
    // in-use choice goes off and the status line is emptied).
    bool cancelClears = true;
    // A pass that empties the password and confirmation (nothing to set).
    bool clearFields = false;

    bool failed() const { return rule != Pass; }
};

// The required length: 6, 8 for family code 2 or flags 9, 15, 21, 13 for
// flags 47 or 26.
int requiredPasswordLength(const PasswordRuleInput &in);
PasswordRuleOutcome checkPasswordRules(const PasswordRuleInput &in);

} // namespace RemoteConfig
