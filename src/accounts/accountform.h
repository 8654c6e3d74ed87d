#pragma once

#include <QString>

class QKeyEvent;
class QLineEdit;
class QWidget;

// What the account dialogs share.
namespace AccountForm {

// Refuses an input: the field takes the focus and the text shows as a tool
// tip at the field's top-left corner.
void refuse(QWidget *field, const QString &text);

// Enter or Return, from the keypad or the main block.
bool isSubmitKey(const QKeyEvent *event);

// Whether the password checks are skipped for this name: the edition
// creates "admin" itself, possibly with an empty password.
bool isAutoCreatedAdmin(const QString &name);

// Language texts of the refusals at the password field.
struct LoginTexts
{
    int empty;
    int tooShort;
    int failed;
};

// The password checks and the login shared by the login and lock forms:
// an empty or short password is refused before anything is looked up, a
// failed login clears the field. True when the user is logged in.
bool tryLogin(const QString &name, QLineEdit *password, const LoginTexts &texts);

} // namespace AccountForm
