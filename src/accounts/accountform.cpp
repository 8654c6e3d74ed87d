/*
 * Shared password checks and feedback for dialogs that log a user in. tryLogin tests in a fixed
 * order and stops at the first failure: empty, then shorter than six characters, then the login
 * itself. A failure leads to refuse, which moves the focus and shows the reason.
 */
#include "accountform.h"

#include "core/languagetable.h"
#include "core/settings.h"
#include "data/dataservices.h"
#include "data/luusersmodel.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QToolTip>
#include <QWidget>

namespace AccountForm {

void refuse(QWidget *field, const QString &text)
{
    field->setFocus();
    QToolTip::showText(field->mapToGlobal(QPoint(0, 0)), text, field);
}

bool isSubmitKey(const QKeyEvent *event)
{
    return event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
}

bool isAutoCreatedAdmin(const QString &name)
{
    return Service::getSettings()->autoCreateSuper.value() && name == QLatin1String("admin");
}

bool tryLogin(const QString &name, QLineEdit *password, const LoginTexts &texts)
{
    const QString typed = password->text();
    // With the setting on, admin skips both checks, so even an empty password goes straight to the
    // login.
    if (!isAutoCreatedAdmin(name)) {
        if (typed.isEmpty()) {
            refuse(password, languageText(texts.empty));
            return false;
        }
        if (typed.size() < 6) {
            refuse(password, languageText(texts.tooShort));
            return false;
        }
    }
    if (!Service::getUsersModel()->login(name, typed)) {
        password->clear();
        refuse(password, languageText(texts.failed));
        return false;
    }
    return true;
}

} // namespace AccountForm
