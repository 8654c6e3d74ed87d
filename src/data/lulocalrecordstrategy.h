#pragma once

#include <QList>
#include <QObject>
#include <QString>

class LUGroupChannel;

// A weekly local-record strategy and the channel nodes assigned to it. The
// channels only point to it; the schedule manager owns it.
class LULocalRecordStrategy : public QObject
{
    Q_OBJECT
public:
    explicit LULocalRecordStrategy(QObject *parent = nullptr);

    // Removes the first occurrence of the channel from the assigned channels.
    void removeChannel(LUGroupChannel *channel);

    qint64 StrategyID = -1;
    QString Name;
    // Read by the record operator thread under the schedule manager's mutex.
    QList<LUGroupChannel *> channels;
};
