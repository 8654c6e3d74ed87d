#include "support/toasts.h"

#include "core/languagetable.h"
#include "widgets/widget_popup.h"

#include <QApplication>
#include <QLabel>

namespace testsupport {

QStringList toasts()
{
    QStringList texts;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *popup = qobject_cast<Widget_Popup *>(w); popup && popup->isVisible())
            texts << (popup->path().isEmpty() ? popup->textLabel()->text() : popup->path());
    return texts;
}

void closeToasts()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (qobject_cast<Widget_Popup *>(w))
            w->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

bool toasted(int textId)
{
    return toasts().contains(languageText(textId));
}

} // namespace testsupport
