/*
 * Keeps a user's eight switches for one channel node and turns them into a positional list and
 * back, so that callers can go by index; granting or denying everything takes the same path.
 */
#include "luchannelright.h"

LUChannelRight::LUChannelRight(QObject *parent) : QObject(parent) {}

LUChannelRight::LUChannelRight(const LUChannelRight &other)
    : QObject(other.parent()), UserID(other.UserID), GroupChannelID(other.GroupChannelID)
{
    setFlags(other.flags());
}

void LUChannelRight::setAllowed(qint64 userId, qint64 groupChannelId)
{
    UserID = userId;
    GroupChannelID = groupChannelId;
    setFlags(QList<bool>(FlagCount, true));
}

void LUChannelRight::setDenied(qint64 userId, qint64 groupChannelId)
{
    UserID = userId;
    GroupChannelID = groupChannelId;
    setFlags(QList<bool>(FlagCount, false));
}

QList<bool> LUChannelRight::flags() const
{
    return {LiveView, PTZControl,     Capture,      Record,
            Playback, DownloadRecord, RemoteRecord, LocalPlayBack};
}

void LUChannelRight::setFlags(const QList<bool> &f)
{
    // Must stay in the order of flags(), or a copied record would swap rights.
    bool *fields[] = {&LiveView, &PTZControl,     &Capture,      &Record,
                      &Playback, &DownloadRecord, &RemoteRecord, &LocalPlayBack};
    // A short list clears the rest: {true} leaves only LiveView set.
    for (int i = 0; i < FlagCount; ++i)
        *fields[i] = i < f.size() && f[i];
}
