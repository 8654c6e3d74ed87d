#pragma once

#include <QObject>
#include <QString>

// A top-level node of the group tree, one "TGroup" row. Only what the
// change of user needs exists so far; the group tree fills in the rest.
class LUGroup : public QObject
{
    Q_OBJECT
public:
    explicit LUGroup(QObject *parent = nullptr);

    qint64 ID = -1;
    QString Name;
};
