/*
 * Finds the window's status label from a page and words the message for a save that did not
 * succeed.
 */
#include "windowstatus.h"

#include "core/languagetable.h"

#include <QLabel>
#include <QWidget>

namespace SystemPages {

void showWindowStatus(QWidget *page, const QString &text)
{
    // The search starts at the parent, so the page itself is not tested. The nearest window by
    // that name ends it, even if it holds no status label.
    for (QWidget *w = page ? page->parentWidget() : nullptr; w; w = w->parentWidget()) {
        if (w->objectName() != QLatin1String("remotesetWidget"))
            continue;
        if (auto *status = w->findChild<QLabel *>(QStringLiteral("statusLabel")))
            status->setText(text);
        return;
    }
}

QString saveFailureText(const QString &action, const ParamWriteStatus &write)
{
    // Stands for a kind the switch does not list; the listed kinds replace it or return.
    int id = 94016;
    switch (write.kind) {
    case ParamWriteStatus::Done:
        // Written, yet the page did not finish: no reason to give.
        return action + QLatin1Char(' ') + languageText(650);
    case ParamWriteStatus::NotSent:
        id = 94017;
        break;
    case ParamWriteStatus::Offline:
        id = 94010;
        break;
    case ParamWriteStatus::NoAnswer:
        id = 94011;
        break;
    case ParamWriteStatus::Refused:
        switch (write.code) {
        case 1:
            id = 94018;
            break;
        case 2:
        case 3:
            id = 94014;
            break;
        case 4:
            id = 94012;
            break;
        case 5:
            id = 94013;
            break;
        case 6:
            id = 94015;
            break;
        case 0:
            // A family that cannot tell why.
            return action + QLatin1Char(' ') + languageText(650);
        default:
            // A code without a text of its own is shown as a number: code 9 fills the action and
            // then 9 into text 94016.
            return languageText(94016).arg(action).arg(write.code);
        }
        break;
    }
    return languageText(id).arg(action);
}

} // namespace SystemPages
