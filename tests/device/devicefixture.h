#pragma once

// What the device tests share: a receiver that keeps copies of the device
// events it gets.

#include "device/devicecustomevents.h"

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QObject>

// One device event as its receiver saw it.
struct SeenEvent
{
    int type = 0;
    int code = 0; // code, status, or 0
    qintptr user = 0;
    QByteArray data;
    int value = 0, total = 0, extra = 0;
    QImage image;
    unsigned frameValue = 0;
    const void *handle = nullptr;
    QObject *namedReceiver = nullptr; // the receiver an event names (1009, 1017)
};

class EventRecorder : public QObject
{
    Q_OBJECT
public:
    QList<SeenEvent> events;

    int count(int type) const;
    QList<SeenEvent> ofType(int type) const;
    // Waits until at least n events of the type came.
    bool waitFor(int type, int n = 1, int ms = 5000);
    // Waits for an event of the type with this code.
    bool waitForCode(int type, int code, int ms = 5000);

protected:
    bool event(QEvent *event) override;
};
