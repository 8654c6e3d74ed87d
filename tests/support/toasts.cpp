/*
 * Finds the application's Widget_Popup windows among its top-level widgets, so that a test can
 * read, close or click them. toasts() looks at what is visible at the moment of the call, while
 * ToastLog filters the application's events and notes a popup when it is shown. Both describe a
 * popup through textOf(), so their texts can be compared.
 */
#include "support/toasts.h"

#include "core/languagetable.h"
#include "widgets/widget_popup.h"

#include <QApplication>
#include <QLabel>
#include <QTest>

namespace testsupport {

namespace {

QString textOf(const Widget_Popup *popup)
{
    return popup->path().isEmpty() ? popup->textLabel()->text() : popup->path();
}

} // namespace

QStringList toasts()
{
    QStringList texts;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *popup = qobject_cast<Widget_Popup *>(w); popup && popup->isVisible())
            texts << textOf(popup);
    return texts;
}

ToastLog::ToastLog()
{
    qApp->installEventFilter(this);
}

ToastLog::~ToastLog()
{
    qApp->removeEventFilter(this);
}

bool ToastLog::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Show)
        if (auto *popup = qobject_cast<Widget_Popup *>(watched))
            m_texts << textOf(popup);
    // False lets the event go on to the popup; the log only listens.
    return false;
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

bool followToastLink(const QString &text)
{
    for (QWidget *w : QApplication::topLevelWidgets()) {
        auto *popup = qobject_cast<Widget_Popup *>(w);
        if (!popup || !popup->isVisible() || popup->path() != text)
            continue;
        // The link is the last line of the text, which the label centres.
        QLabel *label = popup->textLabel();
        const int used = qMin(label->height(), label->heightForWidth(label->width()));
        // Example: a label 100 high with 40 of text ends at (100 + 40) / 2 = 70; with lines of 16
        // the click lands at 62.
        const int bottom = (label->height() + used) / 2;
        const int line = label->fontMetrics().lineSpacing();
        QTest::mouseClick(label, Qt::LeftButton, {}, QPoint(6, bottom - line / 2));
        return true;
    }
    return false;
}

} // namespace testsupport
