#pragma once

#include <QObject>

// Common base of the group-tree nodes and of the device connection object.
// objectKind: 0 group, 1 device (a group device or an LUDevice), 2 channel.
class LUModel_Base : public QObject
{
    Q_OBJECT
public:
    enum Kind { KindGroup = 0, KindDevice = 1, KindChannel = 2 };

    LUModel_Base(int kind, QObject *parent);

    // Stores the check state (0 unchecked, 1 partly, 2 checked).
    virtual bool setChecked(char state);

    char checkState = 0;
    char alarmCheckState = 0;
    int objectKind;

signals:
    void destroyedRequest(QObject *object);
};
