/*
 * Ties a receiver and its user value together in a shared state, changed only under its mutex, and
 * watches the receiver's destruction to clear both.
 */
#include "eventtarget.h"

EventTarget::~EventTarget()
{
    QObject::disconnect(m_watch);
}

void EventTarget::set(QObject *receiver, qintptr userValue)
{
    QObject::disconnect(m_watch);
    m_watch = {};
    {
        QMutexLocker lock(&m_state->mutex);
        m_state->receiver = receiver;
        m_state->user = receiver ? userValue : 0;
    }
    if (!receiver)
        return;
    // A direct call in the destroying thread, before the object's pending
    // events are dropped.
    m_watch = QObject::connect(receiver, &QObject::destroyed, [state = m_state, receiver] {
        QMutexLocker lock(&state->mutex);
        // A watch set for an earlier receiver may still run after set chose another; the
        // comparison keeps it from clearing the new one.
        if (state->receiver == receiver) {
            state->receiver = nullptr;
            state->user = 0;
        }
    });
}

QObject *EventTarget::receiver() const
{
    QMutexLocker lock(&m_state->mutex);
    return m_state->receiver;
}

qintptr EventTarget::userValue() const
{
    QMutexLocker lock(&m_state->mutex);
    return m_state->user;
}
