#pragma once

#include "support/dbfixture.h"

#include <QModelIndex>
#include <QString>
#include <QStringList>
#include <QVariant>

class LUDevice;
class LUDevicesModel;
class LUGroupsModel;
class LUUser;
class Model_ServiceLocator;
class ScriptedPrompt;

// A database and the global models for the group tree and device list
// tests: the shipped default.db at the client's path, rows made with bound
// statements, and the models created the way start-up creates them.
namespace GroupsFixture {

// Once per process: application values, English texts, the database.
using ClientDb::setUp;
// Models gone, nobody logged in, every user, device, group and strategy row
// (record and alarm) deleted.
void reset();

// A user row of the type with every function right (or none), logged in
// (the service locator owns the record).
LUUser *login(int type, bool rights = true, const QString &name = QStringLiteral("tester"));

// The toast model, the hub, the devices, LAN and group models, as start-up
// makes them; startModels() again after stopModels() is a restart.
Model_ServiceLocator *startModels();
void stopModels();

using ClientDb::exec;
using ClientDb::insert;
using ClientDb::rows;
using ClientDb::value;

qint64 addDevice(const QString &name, const QString &address, int port, int channels,
                 bool isVirtual = false, const QString &cloudId = QString());
qint64 addVirtualChannel(qint64 virtualDeviceId, qint64 realDeviceId, int channelNo, int rowNo);
qint64 addGroup(const QString &name, int order);
qint64 addGroupDevice(qint64 groupId, qint64 deviceId, const QString &name, int order);
qint64 addChannel(qint64 groupDeviceId, const QString &name, int no, int order,
                  qint64 virtualChannelId = 0);

// The answers to the models' questions (installed by setUp()).
ScriptedPrompt &prompt();
// Texts of the notices the models showed since the last call.
QStringList takeToasts();

// The tree as text: "group[device(channel,channel),device()];group[]".
QString treeText();
// Index of a node by the names on its path (group, then device, then channel).
QModelIndex indexOf(const QStringList &path);

// The global group tree and device list, and a device of the list by name
// (null when it has none).
LUGroupsModel *groups();
LUDevicesModel *devices();
LUDevice *named(const QString &name);
// The tree's text for channel N.
QString channelText(int n);

} // namespace GroupsFixture
