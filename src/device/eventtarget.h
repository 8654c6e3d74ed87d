#pragma once

#include <QCoreApplication>
#include <QEvent>
#include <QMetaObject>
#include <QMutex>
#include <QObject>

#include <memory>

// The receiver of the events of one library operation and the user value
// carried in them. Library callbacks post through it from their own threads.
//
// The receiver is forgotten under the target's lock as soon as it starts to
// be destroyed, so no event is posted to a dead object: an event posted just
// before goes with the object's other pending events. Without this, a page
// closed while its operation still runs would receive a post into freed
// memory. Receivers live in the thread that starts and stops the operation.
class EventTarget
{
public:
    EventTarget() = default;
    EventTarget(QObject *receiver, qintptr userValue) { set(receiver, userValue); }
    ~EventTarget();
    EventTarget(const EventTarget &) = delete;
    EventTarget &operator=(const EventTarget &) = delete;

    void set(QObject *receiver, qintptr userValue);
    // Nothing reaches the old receiver once this returned.
    void clear() { set(nullptr, 0); }

    QObject *receiver() const;
    qintptr userValue() const;

    // When the target has a receiver (and, with needUser, a non-zero user
    // value), calls make(receiver, userValue) under the lock and posts the
    // event it returns; false when nothing was posted.
    template <typename Make>
    bool post(Make &&make, int priority = Qt::NormalEventPriority, bool needUser = false)
    {
        QMutexLocker lock(&m_state->mutex);
        if (!m_state->receiver || (needUser && !m_state->user))
            return false;
        QEvent *event = make(m_state->receiver, m_state->user);
        if (!event)
            return false;
        QCoreApplication::postEvent(m_state->receiver, event, priority);
        return true;
    }

private:
    // Shared with the watch on the receiver's destruction, which may run
    // while the target itself goes away in another thread.
    struct State
    {
        mutable QMutex mutex;
        QObject *receiver = nullptr;
        qintptr user = 0;
    };
    std::shared_ptr<State> m_state = std::make_shared<State>();
    QMetaObject::Connection m_watch;
};
