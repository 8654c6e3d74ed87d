/*
 * Keeps the latest rule geometry of one channel, with one mutex per kind, so updating one kind
 * never waits for readers of the other. A setter replaces everything of its kind, and empty
 * vectors clear it.
 */
#include "luinanalysis.h"

LUInAnalysis::LUInAnalysis(QObject *parent) : QObject(parent) {}

void LUInAnalysis::setPeaData(const QVector<PeaLine> &lines, const QVector<PeaArea> &areas)
{
    QMutexLocker lock(&mPeaMutex);
    mPeaLines = lines;
    mPeaAreas = areas;
}

void LUInAnalysis::setOscData(const QVector<OscArea> &areas)
{
    QMutexLocker lock(&mOscMutex);
    mOscAreas = areas;
}

void LUInAnalysis::getPeaData(QVector<PeaLine> &lines, QVector<PeaArea> &areas) const
{
    QMutexLocker lock(&mPeaMutex);
    lines = mPeaLines;
    areas = mPeaAreas;
}

void LUInAnalysis::getOscData(QVector<OscArea> &areas) const
{
    QMutexLocker lock(&mOscMutex);
    areas = mOscAreas;
}

bool LUInAnalysis::hasPeaData() const
{
    QMutexLocker lock(&mPeaMutex);
    // The answer may be outdated once the lock is released.
    return !mPeaLines.isEmpty() || !mPeaAreas.isEmpty();
}

bool LUInAnalysis::hasOscData() const
{
    QMutexLocker lock(&mOscMutex);
    return !mOscAreas.isEmpty();
}
