#include "lugroup.h"

LUGroup::LUGroup(QObject *parent) : QObject(parent) {}
