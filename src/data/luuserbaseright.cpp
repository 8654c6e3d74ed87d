/*
 * Copies and sets the seven rights as one ordered list of flags. Copying, assigning and setAll go
 * through setFlags.
 */
#include "luuserbaseright.h"

LUUserBaseRight::LUUserBaseRight(QObject *parent) : QObject(parent) {}

LUUserBaseRight::LUUserBaseRight(const LUUserBaseRight &other) : QObject(other.parent())
{
    setFlags(other.flags());
}

LUUserBaseRight &LUUserBaseRight::operator=(const LUUserBaseRight &other)
{
    setFlags(other.flags());
    return *this;
}

QList<bool> LUUserBaseRight::flags() const
{
    return {DeviceOP, GroupOP, LogOP, EmapOP, LocalRecordSchuOP, AlarmConfig, GetReportOP};
}

void LUUserBaseRight::setFlags(const QList<bool> &f)
{
    // Same order as flags(); a difference would swap rights on every copy.
    bool *fields[] = {&DeviceOP,          &GroupOP,     &LogOP,      &EmapOP,
                      &LocalRecordSchuOP, &AlarmConfig, &GetReportOP};
    // A short list clears the rest: {true} leaves only DeviceOP on.
    for (int i = 0; i < FlagCount; ++i)
        *fields[i] = i < f.size() && f[i];
}

void LUUserBaseRight::setAll(bool on)
{
    setFlags(QList<bool>(FlagCount, on));
}
