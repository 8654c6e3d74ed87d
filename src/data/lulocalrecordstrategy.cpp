/*
 * Builds a strategy and unlinks channels from it without deleting them.
 */
#include "lulocalrecordstrategy.h"

LULocalRecordStrategy::LULocalRecordStrategy(QObject *parent) : QObject(parent) {}

void LULocalRecordStrategy::removeChannel(LUGroupChannel *channel)
{
    channels.removeOne(channel);
}
