#pragma once

// Control-port commands about a device's media: faults on its streams,
// one-shot stream events and a look at its record index (README.md).

#include <QJsonObject>

#include <optional>

class SimDevice;

// The answer to a media command, or nothing when cmd is not one.
std::optional<QJsonObject> mediaCommand(SimDevice *device, const QString &cmd,
                                        const QJsonObject &request);
