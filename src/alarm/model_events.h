#pragma once

#include "core/serviceslot.h"
#include <QDateTime>
#include <QList>
#include <QObject>

class QStandardItemModel;

// The event list beside the alarm list: plain texts with the time they
// were added, newest on top.
class Model_Events : public QObject
{
    Q_OBJECT
public:
    struct Event
    {
        QDateTime time;
        QString text;
    };

    explicit Model_Events(QObject *parent = nullptr);

    void addEvent(const QString &text);
    void rebuildTable();
    const QList<Event> &events() const { return m_events; }
    QStandardItemModel *table() const { return m_table; }

private:
    QList<Event> m_events; // oldest first
    QStandardItemModel *m_table = nullptr;
};

namespace Service {
inline Model_Events *getEventsModel()
{
    return ServiceSlot<Model_Events>::instance;
}
} // namespace Service
