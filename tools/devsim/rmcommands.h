#pragma once

// Control-port commands about a second-family device (README.md).

#include <QJsonObject>

class RmDevice;

QJsonObject secondFamilyCommand(RmDevice *device, const QString &cmd, const QJsonObject &request);
