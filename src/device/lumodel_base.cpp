/*
 * Holds a node's kind and check state; setChecked takes any value.
 */
#include "lumodel_base.h"

LUModel_Base::LUModel_Base(int kind, QObject *parent) : QObject(parent), objectKind(kind) {}

bool LUModel_Base::setChecked(char state)
{
    checkState = state;
    return true;
}
