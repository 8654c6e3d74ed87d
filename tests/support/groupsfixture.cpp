/*
 * Fills the client's database with rows and runs the real models over them, so that tests can
 * compare the group tree as text. reset() clears the tables it lists and the logged-in user,
 * login() and the add functions insert rows, and startModels() builds the models behind one static
 * locator. The returned ids link the rows: group and device, then group device, then channel.
 * treeText(), indexOf() and named() read the models through Service, so they need startModels()
 * first.
 */
#include "support/groupsfixture.h"

#include "app/model_servicelocator.h"
#include "core/languagetable.h"
#include "data/dataservices.h"
#include "data/ludevicesmodel.h"
#include "data/lugroupsmodel.h"
#include "data/luuser.h"
#include "support/scriptedprompt.h"

namespace GroupsFixture {

namespace {
Model_ServiceLocator *s_locator = nullptr;
} // namespace

void reset()
{
    // The models go before the rows, so none of them is alive while its tables are emptied.
    stopModels();
    Service::setCurUser(nullptr);
    for (const char *table : {"TUser", "TDevice", "TGroup", "TVirtualChannel",
                              "TLocalRecordSchedule", "TChannelAlarmStrategy",
                              "TAlarmConfig", "TAlarmConfigStrategy"})
        exec(QStringLiteral("DELETE FROM ") + QLatin1String(table));
    // Drops notices left by the previous test; the next takeToasts() would return them otherwise.
    takeToasts();
}

LUUser *login(int type, bool rights, const QString &name)
{
    auto *user = new LUUser;
    user->Name = name;
    user->Type = quint8(type);
    // The rights flag fills four columns of the row; the object itself gets only Name, Type and ID
    // here.
    user->ID =
        insert(QStringLiteral("INSERT INTO TUser(Name, Password, Type, GroupOP, DeviceOP, "
                              "LocalRecordSchuOP, AlarmConfig) VALUES(?, '', ?, ?, ?, ?, ?)"),
               {name, type, int(rights), int(rights), int(rights), int(rights)});
    Service::setCurUser(user);
    return user;
}

Model_ServiceLocator *startModels()
{
    stopModels();
    // Called for its side effect: the first call constructs the static prompt, so it exists before
    // the models do.
    prompt();
    s_locator = new Model_ServiceLocator;
    s_locator->createCoreServices();
    s_locator->createModels();
    return s_locator;
}

void stopModels()
{
    // Deleting null does nothing, so this may run before the first start or twice in a row.
    delete s_locator;
    s_locator = nullptr;
}

qint64 addDevice(const QString &name, const QString &address, int port, int channels,
                 bool isVirtual, const QString &cloudId)
{
    return insert(QStringLiteral("INSERT INTO TDevice(Name, Address, DeviceID, IDType, Port, User, "
                                 "Password, ChannelNum, IsVirtualDevice, FactoryType) "
                                 "VALUES(?, ?, ?, 0, ?, 'admin', '', ?, ?, 0)"),
                  {name, address, cloudId, port, channels, int(isVirtual)});
}

qint64 addVirtualChannel(qint64 virtualDeviceId, qint64 realDeviceId, int channelNo, int rowNo)
{
    return insert(QStringLiteral("INSERT INTO TVirtualChannel(VirtualDeviceID, RealDeviceID, "
                                 "ChannelNo, RowNo) VALUES(?, ?, ?, ?)"),
                  {virtualDeviceId, realDeviceId, channelNo, rowNo});
}

qint64 addGroup(const QString &name, int order)
{
    return insert(QStringLiteral("INSERT INTO TGroup(Name, OrderNum) VALUES(?, ?)"), {name, order});
}

qint64 addGroupDevice(qint64 groupId, qint64 deviceId, const QString &name, int order)
{
    // The statement names DeviceID before GroupID, so the bound values swap the order of the
    // parameters; both are qint64, and a mix-up would compile.
    return insert(QStringLiteral("INSERT INTO TGroupDevice(Name, DeviceID, GroupID, OrderNum) "
                                 "VALUES(?, ?, ?, ?)"),
                  {name, deviceId, groupId, order});
}

qint64 addChannel(qint64 groupDeviceId, const QString &name, int no, int order,
                  qint64 virtualChannelId)
{
    return insert(QStringLiteral("INSERT INTO TGroupChannel(Name, GroupDeviceID, NO, StreamType, "
                                 "StreamContent, StreamProtocol, OrderNum, VirtualChID) "
                                 "VALUES(?, ?, ?, 2, 1, 1, ?, ?)"),
                  {name, groupDeviceId, no, order, virtualChannelId});
}

ScriptedPrompt &prompt()
{
    static ScriptedPrompt s_prompt;
    return s_prompt;
}

QStringList takeToasts()
{
    return prompt().takeTold();
}

} // namespace GroupsFixture

namespace GroupsFixture {

QString treeText()
{
    const LUGroupsModel *model = Service::getGroupsModel();
    QStringList groups;
    for (int g = 0; g < model->rowCount(); ++g) {
        const QModelIndex group = model->index(g, 0);
        QStringList nodes;
        for (int d = 0; d < model->rowCount(group); ++d) {
            const QModelIndex node = model->index(d, 0, group);
            QStringList channels;
            for (int c = 0; c < model->rowCount(node); ++c)
                channels << model->index(c, 0, node).data().toString();
            nodes << node.data().toString() + QLatin1Char('(') + channels.join(QLatin1Char(',')) +
                         QLatin1Char(')');
        }
        groups << group.data().toString() + QLatin1Char('[') + nodes.join(QLatin1Char(',')) +
                      QLatin1Char(']');
    }
    return groups.join(QLatin1Char(';'));
}

QModelIndex indexOf(const QStringList &path)
{
    const LUGroupsModel *model = Service::getGroupsModel();
    // An invalid index stands for the root, so the first name is looked up among the groups. An
    // empty path returns it unchanged, the same result as a name not found.
    QModelIndex at;
    for (const QString &name : path) {
        QModelIndex next;
        // The first match wins with no way back: with two groups named A, a device under the
        // second is not found.
        for (int r = 0; r < model->rowCount(at) && !next.isValid(); ++r) {
            if (model->index(r, 0, at).data().toString() == name)
                next = model->index(r, 0, at);
        }
        if (!next.isValid())
            return QModelIndex();
        at = next;
    }
    return at;
}

LUGroupsModel *groups()
{
    return Service::getGroupsModel();
}

LUDevicesModel *devices()
{
    return Service::getDevicesModel();
}

LUDevice *named(const QString &name)
{
    for (LUDevice *d : devices()->devices()) {
        if (d->Name == name)
            return d;
    }
    return nullptr;
}

QString channelText(int n)
{
    // Takes the wording from language text 477, with n put in place of its marker.
    return languageText(477).arg(n);
}

} // namespace GroupsFixture
