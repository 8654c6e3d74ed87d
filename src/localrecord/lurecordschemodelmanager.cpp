/*
 * Holds one shared list of record strategies and finds them by ID; the list owns them, as
 * deleteAllStrategies() deletes each one, so pointers from strategyById() are dead after that
 * call.
 */
#include "lurecordschemodelmanager.h"

#include "lulocalrecordstrategy.h"

#include <atomic>

LURecordScheModelManager *LURecordScheModelManager::instance()
{
    static std::atomic<LURecordScheModelManager *> s_instance{nullptr};
    LURecordScheModelManager *current = s_instance.load(std::memory_order_acquire);
    if (current)
        return current;
    auto *made = new LURecordScheModelManager;
    if (s_instance.compare_exchange_strong(current, made, std::memory_order_acq_rel))
        return made;
    // A thread that loses the race drops its own object and returns the winner's, which the failed
    // exchange has put into current.
    delete made;
    return current;
}

void LURecordScheModelManager::addStrategy(LULocalRecordStrategy *strategy)
{
    if (strategy && !m_strategies.contains(strategy))
        m_strategies.append(strategy);
}

LULocalRecordStrategy *LURecordScheModelManager::strategyById(qint64 strategyId) const
{
    for (LULocalRecordStrategy *strategy : m_strategies) {
        if (strategy->StrategyID == strategyId)
            return strategy;
    }
    return nullptr;
}

void LURecordScheModelManager::deleteAllStrategies()
{
    qDeleteAll(m_strategies);
    m_strategies.clear();
}
