#include "lurecordschemodelmanager.h"

#include "lulocalrecordstrategy.h"

LURecordScheModelManager *LURecordScheModelManager::instance()
{
    // Made on first use from any thread; kept until the process ends.
    static auto *const s_instance = new LURecordScheModelManager;
    return s_instance;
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
