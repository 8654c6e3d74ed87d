#pragma once

#include <QObject>
#include <QString>

// A named alarm linkage strategy: one TAlarmConfigStrategy row. Its three
// configurations (one per alarm kind) are LUAlarmConfig records.
class LUAlarmConfigStrategy : public QObject
{
    Q_OBJECT
public:
    explicit LUAlarmConfigStrategy(QObject *parent = nullptr) : QObject(parent) {}

    // -1 until its row is stored.
    qint64 ID = -1;
    QString Name;
};
