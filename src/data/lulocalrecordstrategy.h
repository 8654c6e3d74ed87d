#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QTime>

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

    // -1 until its row is stored.
    qint64 ID = -1;
    QString Name;
    // 0 main stream, 1 sub stream.
    qint16 LocalRecordStreamType = 0;
    // Minutes after which a record continues in a new file.
    qint16 SwitchFileTime = 30;
    // Read by the record operator thread under the schedule manager's mutex.
    QList<LUGroupChannel *> channels;
    // Kept by the record operator: when it last switched the files.
    QTime lastSwitchTime{0, 0, 0, 0};
};
