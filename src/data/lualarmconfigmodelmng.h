#pragma once

#include "core/serviceslot.h"

#include <QList>
#include <QObject>
#include <QStringList>

class LUAlarmConfig;
class LUAlarmConfigStrategy;
class LUGroupChannel;

// The one holder of the alarm linkage strategies and their configurations
// for the whole run, loaded once. Which channel uses which strategy lives in
// the group tree; the manager hands the stored assignments to it once, when
// it is made. A strategy and its three configurations are stored together
// or not at all, and memory follows only what the database took.
//
// A configuration record, once listed, lives as long as the manager, also
// after its strategy is removed: the page and the alarm list hold them.
// Failures are told through UserPrompt (texts 431 to 434).
class LUAlarmConfigModelMng : public QObject
{
    Q_OBJECT
public:
    explicit LUAlarmConfigModelMng(QObject *parent = nullptr);
    ~LUAlarmConfigModelMng() override;
    LUAlarmConfigModelMng(const LUAlarmConfigModelMng &) = delete;
    LUAlarmConfigModelMng &operator=(const LUAlarmConfigModelMng &) = delete;

    // The service locator's manager; a program without the locator gets
    // one made here on first use.
    static LUAlarmConfigModelMng *instance();

    // False for a database made before the alarm tables existed: nothing
    // is loaded or created then.
    bool tablesPresent() const { return m_tablesPresent; }

    const QList<LUAlarmConfigStrategy *> &strategies() const { return m_strategies; }
    const QList<LUAlarmConfig *> &configs() const { return m_configs; }

    // Stores and lists a strategy with its three default configurations;
    // null (nothing stored or listed, text 431 or 434 told) on failure.
    LUAlarmConfigStrategy *addStrategy(const QString &name);
    // Deletes the strategy at the row with its configurations and channel
    // rows; its configuration records stay alive. Text 432 or 433 on failure.
    bool removeStrategy(int row);
    // Takes the strategy's configurations out of the list without deleting
    // them; true when there were exactly three.
    bool removeStrategyConfigs(const LUAlarmConfigStrategy *strategy);
    // The configurations of the strategy at the row, in list order; empty
    // for a row out of range.
    QList<LUAlarmConfig *> strategyConfigs(int row) const;
    LUAlarmConfigStrategy *findStrategy(qint64 id) const;
    // The configurations of the channel's strategy; empty for none.
    QList<LUAlarmConfig *> channelConfigs(const LUGroupChannel *channel) const;
    bool updateConfig(const LUAlarmConfig *config);
    // The strategies' names in list order, after making strategy 0 when
    // there is none (empty when the tables are missing).
    QStringList fillStrategyList();

    // Writes the edited values of the records (same order) and the tree's
    // channel rows in one write. Only when that landed do the records take
    // the values and the channels' alarm sound masks follow; false leaves
    // memory and database as they were.
    bool saveConfigs(const QList<LUAlarmConfig *> &records,
                     const QList<const LUAlarmConfig *> &values);
    // Sets or clears the config's sound bit for every channel of its
    // strategy, in the mask of the device that carries the channel.
    static void applySoundMask(const LUAlarmConfig *config);

private:
    void load();

    bool m_tablesPresent = false;
    QList<LUAlarmConfigStrategy *> m_strategies;
    QList<LUAlarmConfig *> m_configs;
    // Configurations of removed strategies, still held by others.
    QList<LUAlarmConfig *> m_retired;
};

namespace Service {
inline LUAlarmConfigModelMng *getAlarmConfigModelMng()
{
    return ServiceSlot<LUAlarmConfigModelMng>::instance;
}
} // namespace Service
