// The device password dialog against emulated devices: on a device whose
// login checks the long password fields the new password must land there
// too, so that a fresh login with it succeeds; a password the device's
// record cannot hold is refused before anything is written.
#include "core/appglobals.h"
#include "core/languagetable.h"
#include "device/ludevice.h"
#include "mediaui/widget_changepwd.h"
#include "support/devicefixture.h"
#include "support/testhome.h"

#include <QJsonArray>
#include <QLineEdit>
#include <QToolTip>
#include <QTest>

#include <memory>

namespace {

// mid() cuts at the end of the record, so a record that is too short yields fewer bytes and fails
// the comparison instead of being read past its end.
QByteArray field(const QByteArray &record, int offset, int size)
{
    return record.mid(offset, size);
}

// Filling with zeros lets a test compare the whole field, so bytes left over from an earlier,
// longer password are noticed. The text must not be longer than the field.
QByteArray padded(const QByteArray &text, int size)
{
    return text + QByteArray(size - int(text.size()), '\0');
}

} // namespace

class TestChangePassword : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void newPasswordReachesTheLogin_data();
    void newPasswordReachesTheLogin();
    void nonAsciiIsRefused();

private:
    // Reads the account records from the emulator itself rather than through the client, so the
    // checks do not rely on what the dialog believes it wrote.
    QList<QByteArray> accounts(const QString &device);

    DevsimFixture m_devsim;
};

void TestChangePassword::initTestCase()
{
    // The emulator has to run before the device libraries start, since they are given its search
    // port. The language table is loaded here because nonAsciiIsRefused compares a tool tip with
    // one of its texts.
    initClientValues();
    loadLanguageTable(TestHome::binDir() + QStringLiteral("/Language/ENU.xml"));
    // The second user is there to show that changing one account leaves the other alone. The two
    // devices differ only in longPasswords.
    const QJsonArray users{QJsonObject{{"name", "admin"}, {"password", FleetPassword}},
                           QJsonObject{{"name", "guest"}, {"password", "guest1"}}};
    const QJsonArray devices{
        DevsimFixture::device("long", "dvr", {}, {}, {{"users", users}, {"longPasswords", true}}),
        DevsimFixture::device("short", "dvr", {}, {}, {{"users", users}})};
    QVERIFY2(m_devsim.start(QJsonObject{{"devices", devices}}), qPrintable(m_devsim.error()));
    const QString error = startDeviceLibraries(m_devsim.searchPort());
    QVERIFY2(error.isEmpty(), qPrintable(error));
}

void TestChangePassword::cleanupTestCase()
{
    DevCleanup();
}

// Each element of the reply is one record in base64. A reply without elements gives an empty list,
// which the size checks in the tests catch.
QList<QByteArray> TestChangePassword::accounts(const QString &device)
{
    QList<QByteArray> records;
    const QJsonObject reply = m_devsim.command({{"cmd", "param"}, {"device", device}, {"id", 505}});
    for (const QJsonValue &e : reply.value(QStringLiteral("elements")).toArray())
        records << QByteArray::fromBase64(e.toString().toLatin1());
    return records;
}

void TestChangePassword::newPasswordReachesTheLogin_data()
{
    QTest::addColumn<QString>("device");
    QTest::addColumn<bool>("longFields");
    QTest::newRow("long passwords") << "long" << true;
    QTest::newRow("short passwords") << "short" << false;
}

void TestChangePassword::newPasswordReachesTheLogin()
{
    QFETCH(QString, device);
    QFETCH(bool, longFields);
    // The password is put back first, because both this test and nonAsciiIsRefused use the device
    // "long" and a successful change would otherwise lock the next login out.
    QVERIFY(m_devsim.ok({{"cmd", "password"}, {"device", device}, {"user", "admin"},
                         {"password", FleetPassword}}));
    auto old = loggedIn(m_devsim, device, FleetPassword);
    QVERIFY(old);
    const QList<QByteArray> before = accounts(device);
    QCOMPARE(before.size(), 2);

    Widget_ChangePwd dialog(old.get());
    QObject *result = nullptr;
    bool done = false;
    connect(&dialog, &Widget_DialogBase::doneRequest, this,
            [&](ResultType, QObject *object) {
                done = true;
                result = object;
            });
    const QString password = QStringLiteral("Q7!x-2");
    dialog.newPasswordEdit()->setText(password);
    dialog.confirmPasswordEdit()->setText(password);
    dialog.OnModifyPwd();
    // No event loop runs in between, so the dialog must have reported its result before
    // OnModifyPwd returned.
    QVERIFY(done);
    // The test takes over the object handed out with the signal and deletes it at the end.
    std::unique_ptr<QObject> copy(result);
    QVERIFY(copy);
    QCOMPARE(dialog.passwordState(), int(Widget_ChangePwd::Changed));

    const QList<QByteArray> after = accounts(device);
    QCOMPARE(after.size(), 2);
    QCOMPARE(after.at(1), before.at(1));
    const QByteArray first = after.at(0);
    // The six characters of the password plus one zero fill the seven bytes at 8 to 14, and again
    // those at 16 to 22. These short fields are expected on both devices.
    QCOMPARE(field(first, 8, 7), padded(password.toLatin1(), 7));
    QCOMPARE(field(first, 16, 7), padded(password.toLatin1(), 7));
    if (longFields) {
        // The long fields follow each other: bytes 80 to 111 and 112 to 143.
        QCOMPARE(field(first, 80, 32), padded(password.toLatin1(), 32));
        QCOMPARE(field(first, 112, 32), padded(password.toLatin1(), 32));
    } else {
        // The same 64 bytes, 80 to 143, must be as they were before on a device without long
        // passwords.
        QCOMPARE(field(first, 80, 64), field(before.at(0), 80, 64));
    }
    // The old login is dropped first, so that the one below stands on the new password alone.
    old.reset();
    // The device's own login takes the new password.
    QVERIFY(loggedIn(m_devsim, device, password));
}

void TestChangePassword::nonAsciiIsRefused()
{
    QVERIFY(m_devsim.ok({{"cmd", "password"}, {"device", "long"}, {"user", "admin"},
                         {"password", FleetPassword}}));
    auto device = loggedIn(m_devsim, "long", FleetPassword);
    QVERIFY(device);
    const QList<QByteArray> before = accounts("long");
    Widget_ChangePwd dialog(device.get());
    dialog.show();
    bool done = false;
    connect(&dialog, &Widget_DialogBase::doneRequest, this, [&] { done = true; });
    // Five characters would fit even the seven-byte field, so the refusal is due to the letter
    // outside ASCII and not to the length.
    const QString password = QStringLiteral("pä55w");
    dialog.newPasswordEdit()->setText(password);
    dialog.confirmPasswordEdit()->setText(password);
    dialog.OnModifyPwd();
    QVERIFY(!done);
    QCOMPARE(QToolTip::text(), languageText(93600));
    QCOMPARE(dialog.passwordState(), int(Widget_ChangePwd::MustChange));
    // Comparing the complete records shows that nothing was written, not even to part of a field.
    QCOMPARE(accounts("long"), before);
}

OCELLUS_TEST_MAIN(TestChangePassword)
#include "tst_changepassword.moc"
