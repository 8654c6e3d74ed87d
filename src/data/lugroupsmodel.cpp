#include "lugroupsmodel.h"

LUGroupsModel::LUGroupsModel(QObject *parent) : QObject(parent) {}

QList<LUGroup *> LUGroupsModel::groups() const
{
    return m_groups;
}
