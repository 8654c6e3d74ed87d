/*
 * Turns value changes made under the pointer into edit events for the page. event() keeps
 * m_hovered current from Enter and Leave, and OnValueChanged reads it before looking for the page
 * among the parents.
 */
#include "slider.h"

#include "pageeditstate.h"

#include <QCoreApplication>
#include <QEvent>

using namespace RemoteConfig;

Slider::Slider(Qt::Orientation orientation, QWidget *parent) : QSlider(orientation, parent)
{
    connect(this, &QSlider::valueChanged, this, &Slider::OnValueChanged);
}

bool Slider::event(QEvent *event)
{
    if (event->type() == QEvent::Enter)
        m_hovered = true;
    else if (event->type() == QEvent::Leave)
        m_hovered = false;
    QSlider::event(event);
    return false;
}

void Slider::OnValueChanged(int value)
{
    Q_UNUSED(value);
    if (!m_hovered)
        return;
    QWidget *w = parentWidget();
    // Checks at most ten ancestors. Whichever of the two names comes first decides: the window's
    // ends the search silently, the page's gets the event.
    for (int level = 0; w && level < 10; ++level, w = w->parentWidget()) {
        if (w->objectName() == QLatin1String("remotesetWidget"))
            return;
        if (w->objectName() == QLatin1String("pageWidget")) {
            QCoreApplication::postEvent(w, new QEvent(ParamChangedEventType));
            return;
        }
    }
}
