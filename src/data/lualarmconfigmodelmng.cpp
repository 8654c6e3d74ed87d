/*
 * Keeps alarm strategies and their per-kind settings in memory alongside their database tables.
 * load fills the lists at construction and hands the channel assignments to the groups model.
 * addStrategy and saveConfigs write to the database first and touch memory only after the commit.
 * Configs and channels refer to a strategy by ID, and that ID is how the lookups join them. A save
 * ends by passing the sound choice on to the sound masks of the devices.
 */
#include "lualarmconfigmodelmng.h"

#include "core/languagetable.h"
#include "core/userprompt.h"
#include "data/alarmconfigstrategytable.h"
#include "data/alarmconfigtable.h"
#include "data/channelalarmstrategytable.h"
#include "data/dataservices.h"
#include "data/dbatomicwrite.h"
#include "data/lualarmconfig.h"
#include "data/lualarmconfigstrategy.h"
#include "data/luchannelalarmstrategy.h"
#include "data/lugroup.h"
#include "data/lugroupchannel.h"
#include "data/lugroupdevice.h"
#include "data/lugroupsmodel.h"
#include "device/ludevice.h"

#include <memory>
#include <utility>
#include <vector>

namespace {
void tell(int textId)
{
    UserPrompt::tell(languageText(textId));
}
} // namespace

LUAlarmConfigModelMng::LUAlarmConfigModelMng(QObject *parent) : QObject(parent)
{
    load();
}

LUAlarmConfigModelMng::~LUAlarmConfigModelMng()
{
    qDeleteAll(m_strategies);
    qDeleteAll(m_configs);
    // Configs of removed strategies wait here until the manager itself goes.
    qDeleteAll(m_retired);
}

LUAlarmConfigModelMng *LUAlarmConfigModelMng::instance()
{
    // A reference, so the assignment below fills the shared slot itself. The destroyed handler
    // empties it again, and a later call then builds a new manager instead of returning a dangling
    // pointer.
    LUAlarmConfigModelMng *&slot = ServiceSlot<LUAlarmConfigModelMng>::instance;
    if (!slot) {
        slot = new LUAlarmConfigModelMng;
        QObject::connect(slot, &QObject::destroyed,
                         [] { ServiceSlot<LUAlarmConfigModelMng>::instance = nullptr; });
    }
    return slot;
}

void LUAlarmConfigModelMng::load()
{
    const QStringList tables = DbConnection().tables();
    m_tablesPresent = tables.contains(QStringLiteral("TAlarmConfigStrategy")) &&
                      tables.contains(QStringLiteral("TAlarmConfig"));
    // Without both tables the lists stay empty and fillStrategyList offers no names.
    if (!m_tablesPresent)
        return;
    m_strategies = AlarmConfigStrategyTable().selectAll();
    m_configs = AlarmConfigTable().selectAll();
    QList<LUChannelAlarmStrategy> rows = ChannelAlarmStrategyTable().loadAll();
    if (LUGroupsModel *groups = Service::getGroupsModel()) {
        QList<LUChannelAlarmStrategy *> pointers;
        pointers.reserve(rows.size());
        // The pointers refer to elements of rows, so rows must not grow after this, and they are
        // valid only until load returns.
        for (LUChannelAlarmStrategy &row : rows)
            pointers.append(&row);
        groups->applyAlarmStrategies(pointers);
    }
}

LUAlarmConfigStrategy *LUAlarmConfigModelMng::addStrategy(const QString &name)
{
    // Until the commit the new objects belong to unique_ptrs, so each early return frees them and
    // the lists never see a half-stored strategy.
    auto strategy = std::make_unique<LUAlarmConfigStrategy>();
    strategy->Name = name;
    std::vector<std::unique_ptr<LUAlarmConfig>> made;
    {
        DbAtomicWrite write;
        if (!write.started() || !AlarmConfigStrategyTable().insert(strategy.get())) {
            tell(431);
            return nullptr;
        }
        AlarmConfigTable table;
        // One config per kind. The strategy row goes in first because each config takes its ID.
        for (int kind = 0; kind < LUAlarmConfig::KindCount; ++kind) {
            auto config = std::make_unique<LUAlarmConfig>(strategy->ID);
            config->AlarmType = kind;
            if (!table.insert(config.get())) {
                tell(434);
                return nullptr;
            }
            made.push_back(std::move(config));
        }
        if (!write.commit()) {
            tell(431);
            return nullptr;
        }
    }
    // Committed, so the lists take ownership. The returned pointer is only borrowed:
    // removeStrategy or the destructor deletes the strategy.
    for (auto &config : made)
        m_configs.append(config.release());
    m_strategies.append(strategy.get());
    return strategy.release();
}

bool LUAlarmConfigModelMng::removeStrategy(int row)
{
    if (row < 0 || row >= m_strategies.size()) {
        tell(432);
        return false;
    }
    LUAlarmConfigStrategy *strategy = m_strategies.at(row);
    // The table comes first, so a failed delete leaves the lists as they were.
    if (!AlarmConfigStrategyTable().remove(strategy)) {
        tell(433);
        return false;
    }
    // Must run before the strategy is deleted, since it matches configs by the strategy's ID.
    removeStrategyConfigs(strategy);
    m_strategies.removeAt(row);
    delete strategy;
    return true;
}

bool LUAlarmConfigModelMng::removeStrategyConfigs(const LUAlarmConfigStrategy *strategy)
{
    int taken = 0;
    // Runs backwards because takeAt moves later elements down; a forward loop would skip the one
    // after each match.
    for (int i = int(m_configs.size()) - 1; i >= 0; --i) {
        if (m_configs.at(i)->StrategyID == strategy->ID) {
            // Retired rather than deleted: pointers given out by strategyConfigs or channelConfigs
            // stay valid while the manager lives.
            m_retired.append(m_configs.takeAt(i));
            ++taken;
        }
    }
    // True only for a full set of three, one config per kind as addStrategy makes them. The
    // configs are taken out either way.
    return taken == LUAlarmConfig::KindCount;
}

QList<LUAlarmConfig *> LUAlarmConfigModelMng::strategyConfigs(int row) const
{
    QList<LUAlarmConfig *> configs;
    if (row < 0 || row >= m_strategies.size())
        return configs;
    const qint64 id = m_strategies.at(row)->ID;
    for (LUAlarmConfig *config : m_configs) {
        if (config->StrategyID == id)
            configs.append(config);
    }
    return configs;
}

LUAlarmConfigStrategy *LUAlarmConfigModelMng::findStrategy(qint64 id) const
{
    for (LUAlarmConfigStrategy *strategy : m_strategies) {
        if (strategy->ID == id)
            return strategy;
    }
    return nullptr;
}

QList<LUAlarmConfig *> LUAlarmConfigModelMng::channelConfigs(const LUGroupChannel *channel) const
{
    QList<LUAlarmConfig *> configs;
    // An alarmStrategyID of -1 means that the channel has no strategy.
    if (!channel || channel->alarmStrategyID == -1)
        return configs;
    for (LUAlarmConfig *config : m_configs) {
        if (config->StrategyID == channel->alarmStrategyID)
            configs.append(config);
    }
    return configs;
}

bool LUAlarmConfigModelMng::updateConfig(const LUAlarmConfig *config)
{
    // Writes the given values to the table only. The records in m_configs and the sound masks
    // change through saveConfigs.
    return config && AlarmConfigTable().update(config);
}

QStringList LUAlarmConfigModelMng::fillStrategyList()
{
    QStringList names;
    if (!m_tablesPresent)
        return names;
    // An empty list first gets a default strategy, named from text 862 with the number 0. If
    // storing it fails, the names stay empty.
    if (m_strategies.isEmpty())
        addStrategy(languageText(862).arg(0));
    for (const LUAlarmConfigStrategy *strategy : std::as_const(m_strategies))
        names.append(strategy->Name);
    return names;
}

bool LUAlarmConfigModelMng::saveConfigs(const QList<LUAlarmConfig *> &records,
                                        const QList<const LUAlarmConfig *> &values)
{
    // records[i] and values[i] form a pair, so unequal lengths would leave one side without a
    // partner.
    if (records.size() != values.size())
        return false;
    {
        DbAtomicWrite write;
        AlarmConfigTable table;
        // ok carries the first failure forward: once it is false, the && skips the remaining
        // writes and the commit.
        bool ok = write.started();
        for (const LUAlarmConfig *value : values)
            ok = ok && table.update(value);
        // The channel assignments go into the same atomic write as the settings. Having no groups
        // model skips this step and does not count as a failure.
        if (LUGroupsModel *groups = Service::getGroupsModel())
            ok = ok && groups->saveAlarmStrategy();
        if (!ok || !write.commit())
            return false;
    }
    // Records change only after the commit, so a failed save leaves the old values in memory. The
    // copy comes before applySoundMask, which reads the strategy, kind and sound choice from the
    // record.
    for (int i = 0; i < records.size(); ++i) {
        records[i]->copyValuesFrom(*values[i]);
        applySoundMask(records[i]);
    }
    return true;
}

void LUAlarmConfigModelMng::applySoundMask(const LUAlarmConfig *config)
{
    LUGroupsModel *groups = Service::getGroupsModel();
    const int bit = LUAlarmConfig::soundBitOf(config->AlarmType);
    // A bit of 0 means an unknown kind, which has no place in the mask.
    if (!groups || bit == 0)
        return;
    for (LUGroup *group : groups->groups()) {
        for (LUGroupDevice *node : group->groupDevices()) {
            for (LUGroupChannel *channel : node->channels()) {
                LUDevice *device = channel->realDevice.data();
                // Skips channels without a device and those under another strategy.
                if (!device || channel->alarmStrategyID != config->StrategyID)
                    continue;
                const int bits = device->alarmBits(channel->NO);
                // Changes this kind's bit and keeps the others: for VideoLoss, bit 2, a mask of 5
                // becomes 7 with sound on, and 7 becomes 5 with it off.
                device->setAlarmBits(channel->NO, config->TriggerSound ? bits | bit : bits & ~bit);
            }
        }
    }
}
