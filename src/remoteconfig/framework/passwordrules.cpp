/*
 * Decides whether a new device password may be saved, stopping at the first rule that refuses it.
 * checkPasswordRules takes the length from requiredPasswordLength, then checks length, current
 * password, content and confirmation in that order, and each refusal is built by fail. No state is
 * kept and no widget is touched: the outcome tells the caller which field to focus and what a
 * Cancel or a pass empties.
 */
#include "passwordrules.h"

#include "core/languagetable.h"

namespace RemoteConfig {

namespace {

using Outcome = PasswordRuleOutcome;

Outcome fail(Outcome::Rule rule, const QString &message,
             Outcome::Field focus = Outcome::PasswordField, bool cancelClears = true)
{
    Outcome out;
    out.rule = rule;
    out.message = message;
    out.focus = focus;
    out.cancelClears = cancelClears;
    return out;
}

QString lengthMessage(const PasswordRuleInput &in, int required)
{
    if (required == 6)
        return languageText(653);
    if (required == 8)
        return languageText(1796);
    return in.flag26 ? QStringLiteral("Password must be 6-13 digits!")
                     : QStringLiteral("Password must be 8-13 digits!");
}

// One ASCII letter, digit or underscore is enough, whatever the other characters are: "a!!"
// passes, "!!!" does not.
bool hasPasswordCharacter(const QString &password)
{
    for (const QChar c : password) {
        const char16_t u = c.unicode();
        if ((u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '_')
            return true;
    }
    return false;
}

} // namespace

int requiredPasswordLength(const PasswordRuleInput &in)
{
    // Later tests override earlier ones, so 13 wins over 8. The 13 stands for a range that ends
    // there, not for an exact length.
    int n = 6;
    if (in.familyCode == 2 || in.flag9)
        n = 8;
    if (in.flag15 || in.flag21)
        n = 8;
    if (in.flag47 || in.flag26)
        n = 13;
    return n;
}

PasswordRuleOutcome checkPasswordRules(const PasswordRuleInput &in)
{
    const int n = requiredPasswordLength(in);
    const int length = int(in.password.size());
    const bool editionRule = in.flag18 || (in.flag15 && in.deviceType == 3);
    const QString admin = QStringLiteral("admin");

    if (in.deviceType == 0 && in.inUse) {
        // With 13 the range starts at 8, or at 6 under flag 26. A required 6 or 8 must be met
        // exactly, so seven characters fail both.
        const bool outside = n == 13 ? (in.flag26 ? length < 6 || length > 13
                                                  : length < 8 || length > 13)
                                     : length != n;
        if (in.hybridNibble != 1 && !in.flag15 && outside)
            return fail(Outcome::Length, lengthMessage(in, n));
        // Still needed after the range check: with flags 26 and 47 together, seven characters pass
        // the range from 6 and are refused here.
        if (length < 8 && in.flag47)
            return fail(Outcome::Length, n == 13 ? QStringLiteral("Password must be 8-13 digits!")
                                                 : lengthMessage(in, n));
        if (length < 6 && in.flag15)
            return fail(Outcome::Length, lengthMessage(in, n));
    }
    if (editionRule) {
        // With flag 26 any non-empty length will do; the content and the
        // confirmation are still checked below.
        if (in.inUse && (length != n || length == 0) && !(in.flag26 && length != 0))
            return fail(Outcome::EditionLength, languageText(1796));
    } else if (in.deviceType == 3) {
        if (in.inUse && length == 0)
            return fail(Outcome::Empty, languageText(1782));
        if (in.userName == admin) {
            // Either the current password was typed correctly, or the first account is unchanged
            // and the new password equals the connection password.
            const bool known = in.currentPassword == in.connectionPassword ||
                               (in.firstAccountInUseUnchanged &&
                                in.password == in.connectionPassword);
            if (!known)
                return fail(Outcome::AdminPassword, languageText(1791), Outcome::CurrentField,
                            false);
        }
        if (in.connectionUser != admin && in.currentPassword != in.connectionPassword)
            return fail(Outcome::CurrentPassword, languageText(1791), Outcome::CurrentField,
                        false);
    }
    // An empty password, or the in-use choice off, normally ends here as a pass with nothing to
    // set. On device type 3 a typed password goes on to the content checks even with the choice
    // off, if the connection user is not admin.
    if (in.password.isEmpty() || !in.inUse) {
        const bool goOn =
            in.deviceType == 3 && !in.password.isEmpty() && in.connectionUser != admin;
        if (!goOn) {
            Outcome pass;
            pass.clearFields = true;
            return pass;
        }
    }
    if (!hasPasswordCharacter(in.password))
        return fail(Outcome::Characters, languageText(655));
    if (in.confirm != in.password)
        return fail(Outcome::Confirmation, languageText(656), Outcome::ConfirmField);
    // Only flag 47 asks for both kinds: "abcd1234" passes, while "abcdefgh" and "1234567_" fail,
    // as an underscore counts as neither.
    int letters = 0;
    int digits = 0;
    for (const QChar c : in.password) {
        const char16_t u = c.unicode();
        if ((u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z'))
            ++letters;
        else if (u >= '0' && u <= '9')
            ++digits;
    }
    if ((letters && digits) || !in.flag47)
        return {};
    return fail(Outcome::Composition, QStringLiteral("Password must contains number and character"));
}

} // namespace RemoteConfig
