#pragma once

#include <QList>
#include <QObject>

// One channel of the user editor's rights tree or one device of its device
// list: the rights being edited and those that may be granted, flag by flag
// in the order of the rights table's columns. An empty limit grants nothing.
struct RightEntry
{
    QObject *object = nullptr; // LUGroupChannel or LUDevice; not owned
    qint64 objectId = -1;
    QList<bool> value;
    QList<bool> limit;

    bool mayGrant(int flag) const { return limit.value(flag); }
    // What may be written: the value within the limit.
    QList<bool> grantable() const
    {
        QList<bool> out;
        for (qsizetype i = 0; i < value.size(); ++i)
            out << (value[i] && limit.value(i));
        return out;
    }
};
