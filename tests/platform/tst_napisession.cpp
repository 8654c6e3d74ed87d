// Logins of the second family's command library against the emulator: how
// sessions lost at once are paced, and what a refused certificate says.
#include "support/devsim/devsimfixture.h"
#include "support/hangguard.h"
#include "support/stderrcapture.h"
#include "support/testhome.h"

#include "dodiv/pacing.h"
#include "napi/napi.h"
#include "napi/napisession.h"

#include <QFile>
#include <QJsonArray>
#include <QScopeGuard>
#include <QTemporaryFile>
#include <QTest>

#include <cstdio>
#include <mutex>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

const QString Password = QStringLiteral("adm1n");

// The reports of one login.
struct Reports
{
    std::mutex mutex;
    std::vector<int> types;

    static int32_t onLogin(int32_t type, void *user, const void *, int32_t, int32_t)
    {
        auto *r = static_cast<Reports *>(user);
        std::lock_guard lock(r->mutex);
        r->types.push_back(type);
        return 0;
    }
    std::vector<int> now()
    {
        std::lock_guard lock(mutex);
        return types;
    }
};

int32_t command(const std::string &json, uint32_t *handle = nullptr, int32_t *error = nullptr)
{
    return NAPI_JsonCommand(json.c_str(), handle, nullptr, 0, error);
}

// A login with the library's own reconnection pacing, logged out at its end.
class Login
{
public:
    Login() = default;
    explicit Login(quint16 port) { start(port); }
    // True when the login runs (handle set).
    bool start(quint16 port)
    {
        command(R"({"KEY":"LOGIN","PARAM":{"DEVIP":"127.0.0.1","DEVPORT":)" +
                    std::to_string(port) + R"(,"USERNAME":"admin","PASSWORD":")" +
                    Password.toStdString() + R"(","CALLBACK":)" +
                    std::to_string(reinterpret_cast<uintptr_t>(&Reports::onLogin)) +
                    R"(,"USERDATA":)" + std::to_string(reinterpret_cast<uintptr_t>(&reports)) +
                    "}}",
                &handle, &error);
        return handle != 0;
    }
    ~Login()
    {
        if (handle)
            command(R"({"KEY":"LOGOUT","PARAM":{"HDEV":)" + std::to_string(handle) + "}}");
    }
    Login(const Login &) = delete;
    Login &operator=(const Login &) = delete;

    Reports reports;
    uint32_t handle = 0;
    int32_t error = 0;
};

} // namespace

class TestNapiSession : public QObject
{
    Q_OBJECT

    DevsimFixture devsim;

    quint16 port() const { return devsim.port(QStringLiteral("rm")); }
    qint64 logins()
    {
        return qint64(
            devsim.command({{"cmd", "closeAfterLogin"}, {"device", "rm"}})["logins"].toDouble(-1));
    }
    bool closeAfterLogin(bool on)
    {
        return devsim.ok({{"cmd", "closeAfterLogin"}, {"device", "rm"}, {"on", on}});
    }
    // The session of a login made while the device closes each session
    // right behind its login reply, once the device took count logins of
    // it; null when it did not start.
    std::shared_ptr<napi::Session> sessionUntilLogins(Login &login, qint64 count)
    {
        const qint64 before = logins();
        if (!closeAfterLogin(true) || !login.start(port()))
            return nullptr;
        auto session = napi::sessionOfLogin(login.handle);
        if (!QTest::qWaitFor([&] { return logins() >= before + count; }, DeviceHangMs))
            return nullptr;
        return session;
    }

private slots:
    void initTestCase()
    {
        const QJsonObject admin{{"name", "admin"}, {"password", Password}};
        QVERIFY2(devsim.start(QJsonObject{
                     {"devices", QJsonArray{QJsonObject{{"name", "rm"},
                                                        {"family", "second"},
                                                        {"users", QJsonArray{admin}}}}}}),
                 qPrintable(devsim.error()));
        QCOMPARE(command(R"({"KEY":"INIT"})"), NAPI_OK);
    }

    void cleanupTestCase() { command(R"({"KEY":"UNINIT"})"); }

    void init() { QVERIFY(closeAfterLogin(false)); }

    // A device that closes each session right behind its login reply gets
    // its logins paced: each loss adds to the pause, none starts it again.
    void lossesRightAfterLoginArePaced()
    {
        Login login;
        const auto session = sessionUntilLogins(login, 4);
        QVERIFY(session);
        const int attempts = session->pacedAttempts();
        QVERIFY2(attempts >= 4, qPrintable(QString::number(attempts)));
    }

    // Once a session held, its loss is taken up at once, the first attempt
    // of a new series.
    void aSessionThatHeldStartsThePausesAgain()
    {
        Login login;
        const auto session = sessionUntilLogins(login, 3);
        QVERIFY(session);
        QVERIFY(closeAfterLogin(false));
        QTRY_COMPARE_WITH_TIMEOUT(session->pacedAttempts(), 0, DeviceHangMs);
        const size_t held = login.reports.now().size();
        QVERIFY(devsim.ok({{"cmd", "drop"}, {"device", "rm"}}));
        QTRY_VERIFY_WITH_TIMEOUT(login.reports.now().size() >= held + 2, DeviceHangMs);
        QCOMPARE(login.reports.now()[held], NAPI_CB_LOST);
        QCOMPARE(login.reports.now()[held + 1], NAPI_CB_CONNECTED);
        QCOMPARE(session->pacedAttempts(), 1);
    }

    // The entry that lets the device in again is named once, however often
    // the client tries the refused device, and again after it was trusted
    // and changed once more.
    void refusedCertificateNamedOnce()
    {
        {
            Login first(port());
            QVERIFY(first.handle);
        }
        QVERIFY(devsim.ok({{"cmd", "recertify"}, {"device", "rm"}}));
        StderrCapture terminal;
        for (int i = 0; i < 3; ++i) {
            Login refused(port());
            QCOMPARE(refused.handle, 0u);
            QCOMPARE(refused.error, NAPI_REFUSED_CERTIFICATE);
        }
        NAPI_ForgetPin("127.0.0.1", port());
        {
            Login trusted(port());
            QVERIFY(trusted.handle);
        }
        QVERIFY(devsim.ok({{"cmd", "recertify"}, {"device", "rm"}}));
        {
            Login refused(port());
            QCOMPARE(refused.error, NAPI_REFUSED_CERTIFICATE);
        }
        QCOMPARE(terminal.lines().filter(QStringLiteral("Trust the new certificate...")).size(), 2);
    }
};

OCELLUS_TEST_MAIN_CORE(TestNapiSession)
#include "tst_napisession.moc"
