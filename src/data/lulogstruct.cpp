/*
 * Each of the three log kinds fills its fields at construction and stores itself through its own
 * table class, so a writer can call write() without knowing the kind.
 */
#include "lulogstruct.h"

#include "data/alarmlogtable.h"
#include "data/operationlogtable.h"
#include "data/systemlogtable.h"

LULogStruct::LULogStruct(QObject *parent) : QObject(parent) {}

void LULogStruct::write() {}

// content keeps the whole type, logType only its low eight bits: 300 becomes 44.
LUSystemLog::LUSystemLog(int type)
    : LULogStruct(nullptr), content(quint32(type)), logType(quint8(type))
{}

LUSystemLog::LUSystemLog(QObject *parent) : LULogStruct(parent) {}

void LUSystemLog::write()
{
    SystemLogTable().insertLog(*this);
}

// The braces follow the declaration order of LUNodeLogFields; the four -1 are its IDs.
LUOperationLog::LUOperationLog(int type, int content, int level)
    : LULogStruct(nullptr), LUNodeLogFields{-1, -1, -1, -1, quint32(content), quint8(type), level}
{}

LUOperationLog::LUOperationLog(QObject *parent) : LULogStruct(parent) {}

void LUOperationLog::write()
{
    OperationLogTable().insertLog(*this, level);
}

LUAlarmLog::LUAlarmLog(int type, int level)
    : LULogStruct(nullptr), LUNodeLogFields{-1, -1, -1, -1, quint32(type), quint8(type), level}
{}

LUAlarmLog::LUAlarmLog(QObject *parent) : LULogStruct(parent) {}

void LUAlarmLog::write()
{
    AlarmLogTable().insertLog(*this, level);
}
