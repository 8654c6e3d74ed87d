#pragma once

#include <QObject>

// A user's rights on one channel node of the group tree: one "TChannelRight" row.
class LUChannelRight : public QObject
{
    Q_OBJECT
public:
    static constexpr int FlagCount = 8;

    explicit LUChannelRight(QObject *parent = nullptr);
    // The copy has the source's parent.
    LUChannelRight(const LUChannelRight &other);

    void setAllowed(qint64 userId, qint64 groupChannelId);
    void setDenied(qint64 userId, qint64 groupChannelId);

    // In the order of the "TChannelRight" columns, LiveView to LocalPlayBack.
    QList<bool> flags() const;
    void setFlags(const QList<bool> &flags);

    qint64 UserID = -1;
    qint64 GroupChannelID = -1;
    bool LiveView = false;
    bool PTZControl = false;
    bool Capture = false;
    bool Record = false;
    bool Playback = false;
    bool DownloadRecord = false;
    bool RemoteRecord = false;
    bool LocalPlayBack = false;
};
