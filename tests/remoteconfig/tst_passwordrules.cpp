// The password rules of the users page as one table over the edition
// flags, the family code, the device type and nibble, and "admin".
#include "remoteconfig/framework/passwordrules.h"

#include "core/languagetable.h"
#include "support/testhome.h"

#include <QTest>

using namespace RemoteConfig;
using Outcome = PasswordRuleOutcome;

namespace {

// Runs checkPasswordRules() over a table of field contents, edition flags and device kinds, and
// requiredPasswordLength() over a smaller one. Each table entry holds the inputs and the expected
// outcome; rules() copies the inputs into a PasswordRuleInput, then compares the rule reported,
// its message, whether the fields are emptied and, for some rules, the field that gets the focus.
// Messages are expected by text id or literally, so the language table has to be loaded before the
// first row runs.
struct Row
{
    const char *name;
    // Numbers of the flags that are set. rules() maps them to the flag fields of the input, and a
    // number it has no line for would have no effect.
    QList<int> flags;
    int familyCode;
    int type;
    int nibble;
    const char *user;     // the users page's name field
    const char *password; // the password field; the confirmation equals it unless confirm is set
    const char *confirm;
    const char *current;
    bool inUse;
    const char *connectionUser;
    bool firstUnchanged;
    Outcome::Rule rule;
    int textId;          // the message, or 0 with literal
    const char *literal; // or null
    bool clears = false; // a pass that empties the fields
};

// The password the connection is taken to use, the same for each row. It has five characters,
// fewer than the plain length of 6, yet the row that keeps it unchanged passes.
const char *const Conn = "adm1n";

// The rows are best read against each other. "abc123" passes for a plain dvr, which needs 6, and
// fails with family code 2, which needs 8. Twelve characters pass with flag 47, since 13 is the
// top of a range there and not an exact length. An empty password in use reports Empty without
// flags, but EditionLength with flags 18 and 26.
const Row Rows[] = {
    {"dvr: 6 needed, 5 given", {}, 0, 0, 0, "u", "abc12", nullptr, "", true, "admin", false,
     Outcome::Length, 653, nullptr},
    {"dvr: 6 given", {}, 0, 0, 0, "u", "abc123", nullptr, "", true, "admin", false, Outcome::Pass,
     0, nullptr},
    {"dvr, family code 2: 8 needed", {}, 2, 0, 0, "u", "abc123", nullptr, "", true, "admin", false,
     Outcome::Length, 1796, nullptr},
    {"dvr, flag 9: 8 needed", {9}, 0, 0, 0, "u", "abc123", nullptr, "", true, "admin", false,
     Outcome::Length, 1796, nullptr},
    {"dvr, flag 47: 12 of 8-13", {47}, 0, 0, 0, "u", "abcdefgh1234", nullptr, "", true, "admin",
     false, Outcome::Pass, 0, nullptr},
    {"dvr, flag 47: letters only", {47}, 0, 0, 0, "u", "abcdefghij", nullptr, "", true, "admin",
     false, Outcome::Composition, 0, "Password must contains number and character"},
    {"dvr, flag 47: 7 is too short", {47}, 0, 0, 0, "u", "abcd123", nullptr, "", true, "admin",
     false, Outcome::Length, 0, "Password must be 8-13 digits!"},
    {"dvr, flag 26: 5 is outside 6-13", {26}, 0, 0, 0, "u", "abc12", nullptr, "", true, "admin",
     false, Outcome::Length, 0, "Password must be 6-13 digits!"},
    {"hybrid: no exact length", {}, 0, 0, 1, "u", "abcdefg12", nullptr, "", true, "admin", false,
     Outcome::Pass, 0, nullptr},
    {"dvr, flag 15: at least 6", {15}, 0, 0, 0, "u", "abc12", nullptr, "", true, "admin", false,
     Outcome::Length, 1796, nullptr},
    {"nvr, flag 18: the edition's length", {18}, 0, 3, 1, "u", "abc1234", nullptr, "", true,
     "admin", false, Outcome::EditionLength, 1796, nullptr},
    {"nvr, flag 15: the edition's length", {15}, 0, 3, 1, "u", "abc1234", nullptr, "", true,
     "admin", false, Outcome::EditionLength, 1796, nullptr},
    {"flags 18 and 26: any length will do", {18, 26}, 0, 3, 1, "u", "abc1234", nullptr, "", true,
     "admin", false, Outcome::Pass, 0, nullptr},
    {"flags 18 and 26: a mistyped confirmation is still refused", {18, 26}, 0, 3, 1, "u",
     "abc1234", "abc1235", "", true, "admin", false, Outcome::Confirmation, 656, nullptr},
    {"flags 18 and 26: content still checked", {18, 26}, 0, 3, 1, "u", "!!!!!!!", nullptr, "",
     true, "admin", false, Outcome::Characters, 655, nullptr},
    {"flags 18 and 26: empty in use", {18, 26}, 0, 3, 1, "u", "", nullptr, "", true, "admin",
     false, Outcome::EditionLength, 1796, nullptr},
    {"nvr: empty in use", {}, 0, 3, 1, "u", "", nullptr, "", true, "admin", false, Outcome::Empty,
     1782, nullptr},
    {"nvr, \"admin\" without the current password", {}, 0, 3, 1, "admin", "abc123", nullptr, "",
     true, "admin", false, Outcome::AdminPassword, 1791, nullptr},
    {"nvr, \"admin\" with the current password", {}, 0, 3, 1, "admin", "abc123", nullptr, Conn,
     true, "admin", false, Outcome::Pass, 0, nullptr},
    {"nvr, \"admin\" keeping the connection password", {}, 0, 3, 1, "admin", Conn, nullptr, "",
     true, "admin", true, Outcome::Pass, 0, nullptr},
    {"nvr, another login with a wrong current password", {}, 0, 3, 1, "bob", "abc123", nullptr,
     "x", true, "guest", false, Outcome::CurrentPassword, 1791, nullptr},
    {"not in use: emptied and passed", {}, 0, 0, 0, "u", "zz", nullptr, "", false, "admin", false,
     Outcome::Pass, 0, nullptr, true},
    {"nvr, another login: content checked though not in use", {}, 0, 3, 1, "bob", "!!!", nullptr,
     Conn, false, "guest", false, Outcome::Characters, 655, nullptr},
    {"no allowed character", {}, 0, 0, 0, "u", "!!!!!!", nullptr, "", true, "admin", false,
     Outcome::Characters, 655, nullptr},
    {"confirmation differs", {}, 0, 0, 0, "u", "abc123", "abc124", "", true, "admin", false,
     Outcome::Confirmation, 656, nullptr},
};

} // namespace

class TestPasswordRules : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void rules_data();
    void rules();
    void requiredLength_data();
    void requiredLength();
};

void TestPasswordRules::initTestCase()
{
    // The expected messages are looked up by id through languageText(), which needs this table.
    loadLanguageTable(TestHome::binDir() + QStringLiteral("/Language/ENU.xml"));
}

void TestPasswordRules::rules_data()
{
    // Only the index goes through the test data; rules() takes the row itself from Rows.
    QTest::addColumn<int>("row");
    for (int i = 0; i < int(std::size(Rows)); ++i)
        QTest::newRow(Rows[i].name) << i;
}

void TestPasswordRules::rules()
{
    QFETCH(int, row);
    const Row &r = Rows[row];
    PasswordRuleInput in;
    in.userName = QString::fromUtf8(r.user);
    in.password = QString::fromUtf8(r.password);
    // A row gives a confirmation only when it differs from the password.
    in.confirm = QString::fromUtf8(r.confirm ? r.confirm : r.password);
    in.currentPassword = QString::fromUtf8(r.current);
    in.inUse = r.inUse;
    in.firstAccountInUseUnchanged = r.firstUnchanged;
    in.deviceType = r.type;
    in.hybridNibble = r.nibble;
    in.familyCode = r.familyCode;
    in.connectionUser = QString::fromUtf8(r.connectionUser);
    in.connectionPassword = QString::fromUtf8(Conn);
    in.flag9 = r.flags.contains(9);
    in.flag15 = r.flags.contains(15);
    in.flag18 = r.flags.contains(18);
    in.flag21 = r.flags.contains(21);
    in.flag26 = r.flags.contains(26);
    in.flag47 = r.flags.contains(47);
    const Outcome out = checkPasswordRules(in);
    QCOMPARE(int(out.rule), int(r.rule));
    // A literal wins over a text id; a row with neither expects no message, as the passing rows
    // do.
    const QString message = r.literal ? QString::fromUtf8(r.literal)
                            : r.textId ? languageText(r.textId)
                                       : QString();
    QCOMPARE(out.message, message);
    QCOMPARE(out.clearFields, r.clears);
    // Both rules concern the current password, so the focus belongs in that field, and
    // cancelClears has to stay off.
    if (r.rule == Outcome::AdminPassword || r.rule == Outcome::CurrentPassword) {
        QCOMPARE(int(out.focus), int(Outcome::CurrentField));
        QVERIFY(!out.cancelClears);
    }
    if (r.rule == Outcome::Confirmation)
        QCOMPARE(int(out.focus), int(Outcome::ConfirmField));
}

void TestPasswordRules::requiredLength_data()
{
    QTest::addColumn<QList<int>>("flags");
    QTest::addColumn<int>("familyCode");
    QTest::addColumn<int>("length");
    QTest::newRow("plain") << QList<int>{} << 0 << 6;
    QTest::newRow("family code 2") << QList<int>{} << 2 << 8;
    // Code 3 keeps the plain length, so the 8 belongs to code 2 and not to any code above zero.
    QTest::newRow("family code 3") << QList<int>{} << 3 << 6;
    QTest::newRow("flag 21") << QList<int>{21} << 0 << 8;
    // Flag 9 alone asks for 8; with flag 26 added the length is 13, the top of that flag's range
    // of 6 to 13.
    QTest::newRow("flag 26 over flag 9") << QList<int>{9, 26} << 0 << 13;
    QTest::newRow("flag 47 over family code 2") << QList<int>{47} << 2 << 13;
}

void TestPasswordRules::requiredLength()
{
    QFETCH(QList<int>, flags);
    QFETCH(int, familyCode);
    QFETCH(int, length);
    // Only the family code and five flags are filled in; user, password and device fields keep
    // their defaults, and so does flag 18.
    PasswordRuleInput in;
    in.familyCode = familyCode;
    in.flag9 = flags.contains(9);
    in.flag15 = flags.contains(15);
    in.flag21 = flags.contains(21);
    in.flag26 = flags.contains(26);
    in.flag47 = flags.contains(47);
    QCOMPARE(requiredPasswordLength(in), length);
}

OCELLUS_TEST_MAIN_CORE(TestPasswordRules)
#include "tst_passwordrules.moc"
