#pragma once

#include <QList>
#include <QMutex>
#include <QObject>

class LULocalRecordStrategy;

// Owner of the local-record strategies. Its mutex serialises the record
// operator thread with changes to devices and to the group tree; when the
// operator's mutex is needed as well, this one is taken first.
class LURecordScheModelManager : public QObject
{
    Q_OBJECT
public:
    static LURecordScheModelManager *instance();

    // Takes ownership.
    void addStrategy(LULocalRecordStrategy *strategy);
    LULocalRecordStrategy *strategyById(qint64 strategyId) const;
    QList<LULocalRecordStrategy *> strategies() const { return m_strategies; }
    // Deletes every strategy; called once at the end of the run.
    void deleteAllStrategies();

    QMutex mutex;
    // Guards the record operator's lists of channels; the group tree holds it
    // while it takes channel nodes out, so the operator thread never sees a
    // node that is being deleted. Taken after mutex when both are needed.
    QMutex channelMutex;

private:
    LURecordScheModelManager() = default;
    QList<LULocalRecordStrategy *> m_strategies;
};
