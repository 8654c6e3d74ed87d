#include "luemapforwordandbackup.h"

#include "luemapsmodel.h"

LUEmapForwordAndBackup::LUEmapForwordAndBackup(LUEMapsModel *model, QObject *parent)
    : QObject(parent), m_model(model)
{}

void LUEmapForwordAndBackup::visit(int id)
{
    m_back.push(m_currentId);
    m_forward.clear();
    m_currentId = id;
}

bool LUEmapForwordAndBackup::exists(int id) const
{
    return m_model && m_model->hasMap(id);
}

int LUEmapForwordAndBackup::step(QStack<int> &from, QStack<int> &to)
{
    // A deleted map is passed over, and a deleted current map leaves no
    // trace in the other stack. The first existing map reached is shown,
    // the grid included: the current ID always names what is shown.
    while (m_model && !from.isEmpty()) {
        if (exists(m_currentId))
            to.push(m_currentId);
        m_currentId = from.pop();
        if (exists(m_currentId))
            return m_currentId;
    }
    return -2;
}

int LUEmapForwordAndBackup::goBack()
{
    return step(m_back, m_forward);
}

int LUEmapForwordAndBackup::goForward()
{
    return step(m_forward, m_back);
}
