/*
 * Brings up the client's device libraries against an emulated fleet and records the device events
 * they deliver. startFleet() starts the emulator before the libraries, because the search port
 * they are given is known only once the emulator has bound it. loggedIn() and FacadeLogin then
 * open connections on the local host. Events posted to an EventRecorder are flattened into
 * SeenEvent copies, and its waits run the event loop until the stored copies meet their condition.
 */
#include "support/devicefixture.h"

#include "core/appglobals.h"
#include "core/settings.h"
#include "napi/napi.h"
#include "support/testhome.h"

#include <QTest>

#include "support/trywaits.h"

#include <algorithm>
#include <cstring>

int EventRecorder::count(int type) const
{
    return int(ofType(type).size());
}

QList<SeenEvent> EventRecorder::ofType(int type) const
{
    QList<SeenEvent> out;
    for (const SeenEvent &e : events) {
        if (e.type == type)
            out.append(e);
    }
    return out;
}

namespace {

// As a QTRY waits (support/trywaits.h): a loaded machine may take any time
// to bring the event, so the wait lasts a minute at least.
int hangGuardMs(int ms)
{
    return std::max(ms, testsupport::TryHangGuardMs);
}

} // namespace

bool EventRecorder::waitFor(int type, int n, int ms)
{
    // The count covers what `events` already holds, so an event that came before the call
    // satisfies the wait at once. n is a total and not a number of new events: with two already
    // recorded, a test that wants one more passes 3.
    return QTest::qWaitFor([&] { return count(type) >= n; }, hangGuardMs(ms));
}

bool EventRecorder::waitForCode(int type, int code, int ms)
{
    return QTest::qWaitFor(
        [&] {
            // An older event with this code matches too. After a reconnect, a second wait for the
            // same code returns at once unless the test emptied `events` first.
            for (const SeenEvent &e : events) {
                if (e.type == type && e.code == code)
                    return true;
            }
            return false;
        },
        hangGuardMs(ms));
}

bool EventRecorder::event(QEvent *event)
{
    const int type = event->type();
    // The recorded types form one closed range. Events outside it, Qt's own among them, must go on
    // to QObject, or deferred deletes and the like would be lost on this object.
    if (type < ConnectStatusEventType || type > ParamReplyEventType)
        return QObject::event(event);
    SeenEvent seen;
    seen.type = type;
    // Qt deletes a posted event after delivery, so what a test needs is copied out now. The first
    // cast that fits decides which fields are filled. An event in the range that fits none of
    // these classes is still recorded, with its type alone.
    if (auto *e = dynamic_cast<DeviceCodeEvent *>(event)) {
        seen.code = e->code();
        seen.user = e->userValue();
    } else if (auto *e = dynamic_cast<DeviceBlockEvent *>(event)) {
        seen.code = e->code();
        seen.user = e->userValue();
        seen.data = e->data();
    } else if (auto *e = dynamic_cast<QDevDataEvent *>(event)) {
        seen.data = e->data();
        seen.user = e->userValue();
    } else if (auto *e = dynamic_cast<QFileEvent *>(event)) {
        seen.code = e->code();
        seen.value = e->value();
        seen.total = e->total();
        seen.user = e->userValue();
        seen.extra = e->extra();
    } else if (auto *e = dynamic_cast<QRGBImageEvent *>(event)) {
        seen.namedReceiver = e->receiver();
        seen.user = e->userValue();
        seen.image = e->image();
        seen.frameValue = e->frameValue();
    } else if (auto *e = dynamic_cast<QCrossDayEvent *>(event)) {
        seen.code = e->code();
        seen.handle = e->handle();
    } else if (auto *e = dynamic_cast<QQueryLogEvent *>(event)) {
        seen.namedReceiver = e->receiver();
        seen.data = e->data();
    } else if (auto *e = dynamic_cast<QPreviewStatus *>(event)) {
        seen.code = e->status();
    }
    events.append(seen);
    return true;
}

QString startDeviceLibraries(quint16 searchPort)
{
    initClientValues();
    setConfigValue(QStringLiteral("device/reconnectMs"), 100);
    setConfigValue(QStringLiteral("device/loginRetries"), 2);
    // A handshake or a device's answer comes late on a loaded machine, never
    // this late; below the tests' own waits for a device, so that a test
    // still sees what follows a time-out.
    setConfigValue(QStringLiteral("device/connectTimeoutMs"), DeviceHangMs / 2);
    setConfigValue(QStringLiteral("device/requestTimeoutMs"), DeviceHangMs / 2);
    setConfigValue(QStringLiteral("device/searchMs"), 400);
    setConfigValue(QStringLiteral("device/searchPort"), searchPort);
    // The second family's library takes its time-outs from no setting.
    NAPI_SetOption(NAPI_OPT_CONNECT_TIMEOUT_MS, DeviceHangMs / 2);
    NAPI_SetOption(NAPI_OPT_REPLY_TIMEOUT_MS, DeviceHangMs / 2);
    DevPrepare();
    // Any result but 0 counts as a failed start, and startFleet() hands the text on to the test.
    if (DevSetEncryption(0, 1) != 0)
        return QStringLiteral("the device libraries did not start");
    return {};
}

QJsonObject recorderWithRecordings(const QString &name)
{
    // The account is the one startFleet() gives its own devices, so loggedIn() works on this
    // recorder with its default password.
    return DevsimFixture::device(name, QStringLiteral("nvr"), QStringLiteral("admin"),
                                 FleetPassword,
                                 {{"channels", 8}, {"mediaSeed", 7}, {"recordEnd", "2024-03-20"}});
}

std::unique_ptr<LUDevice> loggedIn(DevsimFixture &devsim, const QString &name,
                                   const QString &password, int timeoutMs, int family)
{
    auto device = std::make_unique<LUDevice>();
    device->ID = 1;
    device->Name = name;
    device->Address = QStringLiteral("127.0.0.1");
    device->Port = devsim.port(name);
    device->User = QStringLiteral("admin");
    device->Password = password;
    device->FactoryType = family;
    device->login();
    LUDevice *d = device.get();
    // The time-out is used as given, without the one-minute minimum of EventRecorder's waits, so a
    // test that expects a refused login can pass a short one. On a time-out the unique_ptr
    // destroys the connection object on the way out.
    if (!QTest::qWaitFor([d] { return d->getLoginState() == LUDevice::Online; }, timeoutMs))
        return nullptr;
    return device;
}

QString startFleet(DevsimFixture *devsim, const QJsonArray &more)
{
    const QJsonArray users{QJsonObject{{"name", "admin"}, {"password", FleetPassword}}};
    // User and password stay empty here because device() ignores them when the extra values bring
    // a "users" list.
    QJsonArray devices{
        DevsimFixture::device("dvr", "dvr", {}, {}, {{"users", users}, {"channels", 4}}),
        DevsimFixture::device("cam", "camera", {}, {}, {{"users", users}})};
    for (const QJsonValue &d : more)
        devices.append(d);
    if (!devsim->start(QJsonObject{{"devices", devices}}))
        return devsim->error();
    return startDeviceLibraries(devsim->searchPort());
}

FacadeLogin::FacadeLogin(quint16 port, const QString &user, const QString &password,
                         qintptr userValue)
    : m_user(user.toUtf8()), m_password(password.toUtf8())
{
    DevLoginBlockEx block;
    // Fields not set below must read as zero and not as what was on the stack.
    std::memset(&block, 0, sizeof block);
    // The block holds bare pointers into the member byte arrays, not into temporaries, so the
    // texts last as long as this object.
    block.basic.address = m_address.constData();
    block.basic.port = port;
    block.basic.user = m_user.constData();
    block.basic.password = m_password.constData();
    block.basic.reconnect = 1;
    block.basic.userValue = userValue;
    block.basic.receiver = &receiver;
    session = DevLoginEx(0, &block);
}

FacadeLogin::~FacadeLogin()
{
    // The body runs before the members are destroyed, so the receiver still exists while the
    // session ends.
    logout();
}

void FacadeLogin::logout()
{
    DevLogout(session);
    // After an explicit logout() the destructor comes here again; clearing the pointer keeps the
    // ended session from being passed on a second time.
    session = nullptr;
}
