// Stored password form: salted PBKDF2 text, constant-time check, legacy
// clear text, damaged values.
#include "core/passwordhash.h"
#include "core/settings.h"
#include "support/testhome.h"

#include <QTest>

// The slots share one configured iteration count, 1000, and depend on it: the stored form is
// checked for that number, and the verify rows call a hash weak or current by comparison with it.
class TestPasswordHash : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void iterationsComeFromTheSetting();
    void hashHasTheStoredForm();
    void verify_data();
    void verify();
};

void TestPasswordHash::initTestCase()
{
    initClientValues();
    setConfigValue(PasswordHash::iterationsKey(), 1000);
}

void TestPasswordHash::iterationsComeFromTheSetting()
{
    // An invalid QVariant stands for a setting without a value, which must read as the default.
    setConfigValue(PasswordHash::iterationsKey(), QVariant());
    QCOMPARE(PasswordHash::iterations(), PasswordHash::DefaultIterations);
    setConfigValue(PasswordHash::iterationsKey(), 1200);
    QCOMPARE(PasswordHash::iterations(), 1200);
    // Nonsense never turns the stretching off.
    setConfigValue(PasswordHash::iterationsKey(), 0);
    // Zero is raised to 1, whereas the text in the next step isn't a number at all and gives the
    // default.
    QCOMPARE(PasswordHash::iterations(), 1);
    setConfigValue(PasswordHash::iterationsKey(), QStringLiteral("many"));
    QCOMPARE(PasswordHash::iterations(), PasswordHash::DefaultIterations);
    // Qt Test runs slots in declaration order, so the count must be back at 1000 before the next
    // slot looks for it in the hash.
    setConfigValue(PasswordHash::iterationsKey(), 1000);
}

void TestPasswordHash::hashHasTheStoredForm()
{
    const QString a = PasswordHash::hash(QStringLiteral("secret1"));
    const QString b = PasswordHash::hash(QStringLiteral("secret1"));
    // Base64 never contains a dollar sign, so the split can't cut through the salt or the hash.
    const QStringList parts = a.split(QLatin1Char('$'));
    QCOMPARE(parts.size(), 4);
    QCOMPARE(parts[0], QStringLiteral("pbkdf2-sha256"));
    QCOMPARE(parts[1], QStringLiteral("1000"));
    QCOMPARE(QByteArray::fromBase64(parts[2].toLatin1()).size(), 16);
    QCOMPARE(QByteArray::fromBase64(parts[3].toLatin1()).size(), 32);
    QVERIFY(!a.contains(QStringLiteral("secret1")));
    QVERIFY2(a != b, "every hash has its own salt");
    QVERIFY(PasswordHash::isHash(a));
    QVERIFY(!PasswordHash::isHash(QStringLiteral("secret1")));
}

void TestPasswordHash::verify_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("expected");
    using R = PasswordHash::Result;
    const QString hashed = PasswordHash::hash(QStringLiteral("right-one"));
    // The explicit 10 overrides the configured 1000, giving a hash that still matches but asks to
    // be made again.
    const QString weak = PasswordHash::hash(QStringLiteral("right-one"), 10);
    const QString emptyHashed = PasswordHash::hash(QString());
    QTest::newRow("hash, right") << hashed << "right-one" << int(R::Match);
    QTest::newRow("hash, wrong") << hashed << "right-onE" << int(R::Mismatch);
    QTest::newRow("hash, empty typed") << hashed << "" << int(R::Mismatch);
    // Typing the stored text itself must fail; otherwise reading the settings would be enough to
    // log in.
    QTest::newRow("typed text is the hash") << hashed << hashed << int(R::Mismatch);
    QTest::newRow("empty password hashed") << emptyHashed << "" << int(R::Match);
    QTest::newRow("fewer iterations than set") << weak << "right-one" << int(R::MatchNeedsRehash);
    QTest::newRow("legacy clear text, right") << "right-one"
                                              << "right-one" << int(R::MatchNeedsRehash);
    QTest::newRow("legacy clear text, wrong") << "right-one"
                                              << "right-on" << int(R::Mismatch);
    QTest::newRow("legacy empty") << ""
                                  << "" << int(R::MatchNeedsRehash);
    // A damaged hash never turns into a clear-text password one could type.
    const QString damaged = hashed.left(hashed.size() - 4);
    // The 32 hash bytes take 44 base64 characters; without the last 4, only 30 bytes are left.
    // Compared as clear text the two equal strings would match, so a mismatch shows that path
    // isn't taken.
    QTest::newRow("damaged hash, its own text") << damaged << damaged << int(R::Mismatch);
    // Salt and hash have their usual 16 and 32 bytes, leaving the iteration count as the only odd
    // part.
    QTest::newRow("absurd iterations")
        << QStringLiteral("pbkdf2-sha256$999999999$AAAAAAAAAAAAAAAAAAAAAA==$") +
               QString::fromLatin1(QByteArray(32, 'x').toBase64())
        << "x" << int(R::Mismatch);
}

void TestPasswordHash::verify()
{
    QFETCH(QString, stored);
    QFETCH(QString, typed);
    QFETCH(int, expected);
    // The typed text goes first, the reverse of the column order; both are QString, so a swap
    // would still compile.
    QCOMPARE(int(PasswordHash::verify(typed, stored)), expected);
}

OCELLUS_TEST_MAIN_CORE(TestPasswordHash)
#include "tst_passwordhash.moc"
