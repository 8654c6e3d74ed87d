/*
 * Creates the shared LUTreeModel on first use and keeps it.
 */
#include "lutreemodel.h"

LUTreeModel *LUTreeModel::instance()
{
    static LUTreeModel *model = new LUTreeModel;
    return model;
}

void LUTreeModel::recordVideoFilePathChange() {}
