#pragma once

#include <QObject>

// The seven function rights of a user, kept in his "TUser" row.
class LUUserBaseRight : public QObject
{
    Q_OBJECT
public:
    static constexpr int FlagCount = 7;

    explicit LUUserBaseRight(QObject *parent = nullptr);
    // The copy has the source's parent.
    LUUserBaseRight(const LUUserBaseRight &other);
    LUUserBaseRight &operator=(const LUUserBaseRight &other);

    // In the order of the "TUser" columns.
    QList<bool> flags() const;
    void setFlags(const QList<bool> &flags);
    void setAll(bool on);

    bool DeviceOP = false;
    bool GroupOP = false;
    bool LogOP = false;
    bool EmapOP = false;
    bool LocalRecordSchuOP = false;
    bool AlarmConfig = false;
    bool GetReportOP = false;
};
