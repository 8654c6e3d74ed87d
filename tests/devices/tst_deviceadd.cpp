// The add and modify form: how an address text becomes a connection method
// (the form and addressType read it alike), the order of its refusals, what
// a modify keeps, and the edition switches of its fields.
#include "support/groupsfixture.h"

#include "core/languagetable.h"
#include "core/settings.h"
#include "data/dataservices.h"
#include "data/ludevicesmodel.h"
#include "data/luuser.h"
#include "device/ludevice.h"
#include "devices/addresskinds.h"
#include "devices/widget_device_add.h"
#include "support/testhome.h"
#include "widgets/dialog_base.h"

#include <QApplication>
#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QToolTip>
#include <QTest>

#include <memory>

using namespace GroupsFixture;

namespace {

// Supplies fixed rules, so the expectations here don't depend on the shipped settings. The three
// hosts are different loopback addresses, which lets the formHost column tell exactly which one
// the form picked.
AddressRules testRules()
{
    AddressRules rules;
    rules.kind5Prefix = QStringLiteral("tqa");
    rules.kind6Prefixes[0] = QStringLiteral("tqbb");
    rules.kind6Prefixes[1] = QStringLiteral("tqcc");
    rules.kind9Prefix = QStringLiteral("tqdd");
    rules.customerPrefix = QStringLiteral("zq");
    rules.defaultHost = QStringLiteral("127.0.0.2");
    rules.editionHost = QStringLiteral("127.0.0.3");
    rules.editionSecondHost = QStringLiteral("127.0.0.4");
    return rules;
}

// The fields by the object names of their labels: the fields themselves all
// carry the style's name "lineedit".
QLineEdit *addField(Widget_Device_Add *form, const QString &labelName)
{
    // Tries each line edit in turn and asks the form layout for its label. An unknown name gives
    // null, and the callers use the result unchecked, so the name must be one that the form really
    // has.
    for (QLineEdit *edit : form->findChildren<QLineEdit *>()) {
        // The fields are expected in a QFormLayout nested as the first item of the form's own
        // layout. With any other structure the cast gives null and no field is found.
        auto *layout = qobject_cast<QFormLayout *>(form->layout()->itemAt(0)->layout());
        auto *label = layout ? qobject_cast<QLabel *>(layout->labelForField(edit)) : nullptr;
        if (label && label->objectName() == labelName)
            return edit;
    }
    return nullptr;
}

// The reverse of addField: from a field to its label's name. A widget without a label, or a null
// one, should not match any expected name, so the empty result makes the comparison in refusals()
// fail visibly.
QString labelOf(Widget_Device_Add *form, QWidget *widget)
{
    auto *layout = qobject_cast<QFormLayout *>(form->layout()->itemAt(0)->layout());
    auto *label = layout ? qobject_cast<QLabel *>(layout->labelForField(widget)) : nullptr;
    return label ? label->objectName() : QString();
}

// Holds one form for the length of a scope. The members are initialised in the order they are
// declared, so content must stay first: both the dialog and the spy are built from it.
struct Form
{
    // A null device opens the form for adding and a stored one for modifying; a batch other than 0
    // selects batch adding. The dialog is shown rather than executed, so the constructor returns
    // and the caller can drive the form.
    explicit Form(LUDevice *stored = nullptr, int batch = 0)
        : content(new Widget_Device_Add(stored, nullptr, batch)), dialog(content, QString()),
          done(content, &Widget_DialogBase::doneRequest)
    {
        dialog.show();
    }
    // Overwrites all five fields, prefilled ones included. Leaving out the password clears that
    // field instead of keeping its text.
    void fill(const QString &name, const QString &address, const QString &port, const QString &user,
              const QString &password = QString())
    {
        addField(content, QStringLiteral("label"))->setText(name);
        addField(content, QStringLiteral("IPAddressLabel"))->setText(address);
        addField(content, QStringLiteral("PortLabel"))->setText(port);
        addField(content, QStringLiteral("label_5"))->setText(user);
        addField(content, QStringLiteral("label_8"))->setText(password);
    }
    // The device handed over by the add button, null when refused.
    std::unique_ptr<LUDevice> submit()
    {
        // Drops the signals of earlier presses, so that first() below belongs to this press and an
        // empty spy afterwards means that this press was refused.
        done.clear();
        content->findChild<QPushButton *>(QStringLiteral("pushbutton"))->click();
        // The empty check has to come first, because first() must not be called on an empty list.
        // A signal with a result other than RESULT_ACCEPTED counts as a refusal as well.
        if (done.isEmpty() || done.first().at(0).value<ResultType>() != RESULT_ACCEPTED)
            return nullptr;
        // The device travels as a plain QObject pointer in the second signal argument. From here
        // the caller owns it and frees it through the unique_ptr.
        return std::unique_ptr<LUDevice>(
            qobject_cast<LUDevice *>(done.first().at(1).value<QObject *>()));
    }
    Widget_Device_Add *content;
    Dialog_Base dialog;
    QSignalSpy done;
};

// The list is the complete set of flags, not an addition: everything is cleared first, so an empty
// list switches all editions off. Call it before building a Form whose behaviour should depend on
// the flags.
void setFlags(const QList<int> &flags)
{
    Settings *settings = Service::getSettings();
    settings->clearEditionFlags();
    for (int flag : flags)
        settings->setEditionFlag(flag, true);
}

} // namespace

// QTest runs init() and cleanup() around each data row, not just around each function, so every
// row starts with the same stored device, the test rules and no edition flag.
class TestDeviceAdd : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void classification_data();
    void classification();
    void prefixSettings();
    void refusals_data();
    void refusals();
    void refusalKeepsTheForm();
    void returnActsLikeTheButton();
    void modifyShowsAndKeeps();
    void editionSwitches();
};

void TestDeviceAdd::initTestCase()
{
    // QSignalSpy can only record arguments whose type the meta-type system knows, and submit()
    // reads the ResultType back from the spy.
    qRegisterMetaType<ResultType>("ResultType");
    setUp();
}

void TestDeviceAdd::init()
{
    reset();
    login(LUUser::SuperUser);
    // Stored before startModels(), so that the model has the device from the start. The duplicate
    // checks compare with this name, address and port, and modifyShowsAndKeeps() takes it as the
    // first device.
    const qint64 stored =
        addDevice(QStringLiteral("Stored DVR"), QStringLiteral("127.0.0.1"), 8000, 8);
    QVERIFY(stored > 0);
    startModels();
    // addressType() takes no rules argument, so it depends on the rules installed here. They
    // outlive a single test, which is why cleanup() resets them.
    AddressRules::setCurrent(testRules());
    setFlags({});
}

void TestDeviceAdd::cleanup()
{
    AddressRules::resetCurrent();
    setFlags({});
    reset();
}

// The form columns hold what submitting the form gives, and plainKind what addressType() gives for
// the same raw text. The two kinds differ in the last two rows only, where the form refuses empty
// text or strips spaces first.
void TestDeviceAdd::classification_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("editionHosts");
    QTest::addColumn<int>("formKind"); // -1: the form refuses the text
    QTest::addColumn<int>("formPort");
    QTest::addColumn<QString>("formHost");
    QTest::addColumn<int>("plainKind"); // addressType on the unchanged text

    const QString dflt = QStringLiteral("127.0.0.2");
    const QString own = QStringLiteral("127.0.0.3");
    const QString second = QStringLiteral("127.0.0.4");
    // With a three-letter prefix this makes exactly 19 characters; one more letter makes 20, where
    // the prefix no longer counts and the text falls back to kind 2.
    const QString pad16 = QStringLiteral("0123456789abcdef");
    QTest::newRow("a dot wins over sn") << "sn1.2" << false << 0 << 8000 << dflt << 0;
    QTest::newRow("IPv4 address") << "192.168.1.10" << false << 0 << 8000 << dflt << 0;
    QTest::newRow("address under flag 9 gets the edition host")
        << "cam.example" << true << 0 << 8000 << own << 0;
    // An sn text and a customer prefix both give kind 1, but sn stores port 0 while the customer
    // prefix keeps 8000. The kind alone therefore does not say whether the port is kept.
    QTest::newRow("sn drops the port") << "sn1234567" << false << 1 << 0 << dflt << 1;
    QTest::newRow("SN is case-sensitive") << "SN1234567" << false << 2 << 8000 << dflt << 2;
    QTest::newRow("ai drops the port") << "ai00112233" << false << 3 << 0 << dflt << 3;
    QTest::newRow("AI in any case") << "AI00112233" << false << 3 << 0 << dflt << 3;
    QTest::newRow("kind 5 at 19 characters") << "TQA" + pad16 << false << 5 << 8000 << dflt << 5;
    QTest::newRow("kind 5 at 20 characters")
        << "tqa" + pad16 + "x" << false << 2 << 8000 << dflt << 2;
    QTest::newRow("luv at 19 characters") << "luv" + pad16 << false << 7 << 8000 << dflt << 7;
    QTest::newRow("LUV at 20 characters") << "LUV" + pad16 + "x" << false << 2 << 8000 << dflt << 2;
    QTest::newRow("first kind 6 prefix") << "TQBB0001" << false << 6 << 8000 << dflt << 6;
    QTest::newRow("second kind 6 prefix") << "tqcc0001" << false << 6 << 8000 << dflt << 6;
    QTest::newRow("kind 9 in mixed case") << "TqDd0001" << false << 9 << 8000 << dflt << 9;
    QTest::newRow("LUHS") << "LUHS0001" << false << 8 << 8000 << dflt << 8;
    QTest::newRow("luhs is case-sensitive") << "luhs0001" << false << 2 << 8000 << dflt << 2;
    QTest::newRow("customer prefix keeps the port") << "zq123" << false << 1 << 8000 << dflt << 1;
    QTest::newRow("customer prefix under flag 9: second host")
        << "zq123" << true << 1 << 8000 << second << 1;
    QTest::newRow("customer prefix is lower case only") << "ZQ123" << true << 2 << 8000 << own << 2;
    // Shorter than each prefix of testRules(), so it must fall through to kind 2 instead of
    // matching on its first letter.
    QTest::newRow("one letter") << "z" << false << 2 << 8000 << dflt << 2;
    QTest::newRow("one dot") << "." << false << 0 << 8000 << dflt << 0;
    // Only the -1 and the 2 are checked in this row: classification() returns after the refusal,
    // before it compares port and host.
    QTest::newRow("empty: refused by the form") << "" << false << -1 << 0 << dflt << 2;
    // Stripped of spaces the text is "sn123", which is kind 1 and drops the port. Unstripped it
    // begins with a space, matches no prefix and stays kind 2.
    QTest::newRow("spaces: the form removes them, addressType does not")
        << " sn 1 23 " << false << 1 << 0 << dflt << 2;
}

void TestDeviceAdd::classification()
{
    QFETCH(QString, text);
    QFETCH(bool, editionHosts);
    QFETCH(int, formKind);
    QFETCH(int, formPort);
    QFETCH(QString, formHost);
    QFETCH(int, plainKind);
    setFlags(editionHosts ? QList<int>{EditionP2PHostsFlag} : QList<int>{});

    QCOMPARE(addressType(text), plainKind);

    Form form;
    form.fill(QStringLiteral("New"), text, QStringLiteral("8000"), QStringLiteral("admin"));
    std::unique_ptr<LUDevice> device = form.submit();
    // The early return is needed because a refusal leaves no device to look into. The refusal text
    // is the one for a missing address.
    if (formKind < 0) {
        QVERIFY(!device);
        QCOMPARE(form.content->refusalText(), languageText(962));
        return;
    }
    QVERIFY(device);
    QCOMPARE(device->IDType, formKind);
    QCOMPARE(int(device->Port), formPort);
    QCOMPARE(form.content->p2pServer(), formHost);
    // Spaces are the only thing the form may change. For " sn 1 23 " both address members must
    // read "sn123", and the letter case stays as typed.
    QString stored = text;
    stored.remove(QLatin1Char(' '));
    QCOMPARE(device->Address, stored);
    QCOMPARE(device->secondAddress, stored);
    QVERIFY(device->DeviceID.isEmpty());
}

void TestDeviceAdd::prefixSettings()
{
    // The shipped file's prefixes keep their lengths and cases.
    const AddressRules shipped = AddressRules::fromDistSettings();
    // Reads the shipped settings directly, not the rules that init() installed. The lengths matter
    // because the 19-character limit is tested with a three-letter prefix, and the customer prefix
    // must equal its own lower-case form.
    QCOMPARE(shipped.kind5Prefix.size(), 3);
    QCOMPARE(shipped.kind9Prefix.size(), 4);
    QCOMPARE(shipped.customerPrefix, shipped.customerPrefix.toLower());
    for (const QString &host :
         {shipped.defaultHost, shipped.editionHost, shipped.editionSecondHost})
        QVERIFY2(host.startsWith(QStringLiteral("127.")), qPrintable(host));
    // An unset prefix never matches, not even the empty text.
    AddressRules none;
    // Each string starts with the empty string, so a bare prefix test with an unset prefix would
    // match everything. Both the empty text and "ab" must come out as plain instead.
    QCOMPARE(classifyAddress(QString(), none, false).idType, IdType::Plain);
    QCOMPARE(classifyAddress(QStringLiteral("ab"), none, false).idType, IdType::Plain);
}

void TestDeviceAdd::refusals_data()
{
    QTest::addColumn<QStringList>("input"); // name, address, port, user, password
    QTest::addColumn<QList<int>>("flags");
    QTest::addColumn<int>("batch");
    QTest::addColumn<QString>("refusal"); // empty: accepted
    QTest::addColumn<QString>("labelName");

    const auto row = [](const char *name, QStringList input, QList<int> flags, int batch,
                        const QString &refusal, const char *label) {
        QTest::newRow(name) << input << flags << batch << refusal << QString::fromLatin1(label);
    };
    // This input is accepted as it stands. with() replaces one entry in a copy, so a refusal in
    // such a row can only come from that entry, from the flags or from the batch mode.
    const QStringList good{"Hall", "127.0.0.5", "8000", "admin", "pw"};
    const auto with = [&good](int at, const QString &value) {
        QStringList input = good;
        input[at] = value;
        return input;
    };
    row("accepted", good, {}, 0, QString(), "");
    row("empty name", with(0, ""), {}, 0, languageText(958), "label");
    // Name, address, port and user are all empty here, yet only the name is reported: the checks
    // stop at the first failure.
    row("name checked before the address", {"", "", "", ""}, {}, 0, languageText(958), "label");
    row("address of spaces", with(1, "   "), {}, 0, languageText(962), "IPAddressLabel");
    row("stored name", with(0, "Stored DVR"), {}, 0, languageText(959), "label");
    // Same address and port as the device stored by init(), under a free name. The next row
    // changes the port to 8001 and is accepted, so only the pair of both counts as a duplicate.
    row("stored address and port", with(1, "127.0.0.1"), {}, 0, languageText(960),
        "IPAddressLabel");
    row("stored address, other port", {"Hall", "127.0.0.1", "8001", "admin"}, {}, 0, QString(), "");
    row("address without port", with(2, ""), {}, 0, languageText(963), "PortLabel");
    // The check asks whether the port field holds text, not whether its number is above zero.
    row("port text 0 passes", with(2, "0"), {}, 0, QString(), "");
    row("plain name without port", {"Hall", "recorder", "", "admin"}, {}, 0, languageText(963),
        "PortLabel");
    // An sn address drops its port anyway, so an empty port field is no reason to refuse it,
    // unlike for the plain name in the row above.
    row("sn without port", {"Hall", "sn77", "", "admin"}, {}, 0, QString(), "");
    row("empty user", with(3, ""), {}, 0, languageText(964), "label_5");
    row("empty password", with(4, ""), {}, 0, QString(), "");
    row("flag 13: empty password", with(4, ""), {13}, 0, QStringLiteral("Password Can't be Empty!"),
        "label_8");
    // Batch mode skips the name, address and port checks only. The two rows that follow show that
    // the user is still required, and with flag 13 the password too.
    row("batch: no name, address or port", {"", "", "", "admin"}, {}, 1, QString(), "");
    row("batch: user still asked", {"", "", "", ""}, {}, 1, languageText(964), "label_5");
    row("batch, flag 13: password still asked", {"", "", "", "admin", ""}, {13}, 1,
        QStringLiteral("Password Can't be Empty!"), "label_8");
}

void TestDeviceAdd::refusals()
{
    QFETCH(QStringList, input);
    QFETCH(QList<int>, flags);
    QFETCH(int, batch);
    QFETCH(QString, refusal);
    QFETCH(QString, labelName);
    setFlags(flags);
    // Pads the rows that give only four values with an empty password, so that input[4] below
    // exists. For rows with five values the extra entry is not read.
    input << QString();

    Form form(nullptr, batch);
    form.fill(input[0], input[1], input[2], input[3], input[4]);
    std::unique_ptr<LUDevice> device = form.submit();
    if (refusal.isEmpty()) {
        QVERIFY2(device, qPrintable(form.content->refusalText()));
        // The form only builds the device and does not store it, so it has no database ID yet and
        // carries -1.
        QCOMPARE(device->ID, qint64(-1));
        QCOMPARE(device->User, input[3]);
        return;
    }
    QVERIFY(!device);
    // Stricter than the null device, which submit() also returns for a signal with another result:
    // a refusal must send no signal at all, so the dialog stays open with the focus on the field
    // at fault.
    QVERIFY(form.done.isEmpty());
    QCOMPARE(form.content->refusalText(), refusal);
    QCOMPARE(labelOf(form.content, form.content->refusedField()), labelName);
    QCOMPARE(form.dialog.focusWidget(), form.content->refusedField());
    QCOMPARE(QToolTip::text(), refusal);
}

void TestDeviceAdd::refusalKeepsTheForm()
{
    const QString before = ClientDb::rows(QStringLiteral("SELECT * FROM TDevice"));
    Form form;
    form.fill(QStringLiteral("Hall"), QStringLiteral(" 127.0.0.1 "), QStringLiteral("8000"),
              QStringLiteral("admin"), QStringLiteral("secret"));
    QVERIFY(!form.submit());
    QCOMPARE(addField(form.content, QStringLiteral("IPAddressLabel"))->text(),
             QStringLiteral(" 127.0.0.1 "));
    QCOMPARE(form.content->password(), QStringLiteral("secret"));
    // Corrected, the same form hands over the device, and nothing was stored.
    addField(form.content, QStringLiteral("PortLabel"))->setText(QStringLiteral("8001"));
    std::unique_ptr<LUDevice> device = form.submit();
    QVERIFY(device);
    QCOMPARE(device->Address, QStringLiteral("127.0.0.1"));
    QCOMPARE(ClientDb::rows(QStringLiteral("SELECT * FROM TDevice")), before);
    // Handed over once: a second press has nothing left to hand over.
    QVERIFY(!form.submit());
}

void TestDeviceAdd::returnActsLikeTheButton()
{
    Form form;
    form.fill(QStringLiteral("Hall"), QStringLiteral("127.0.0.9"), QStringLiteral("80"),
              QStringLiteral("admin"));
    QTest::keyClick(addField(form.content, QStringLiteral("label_5")), Qt::Key_Return);
    // Exactly one signal is expected. A key press handled both by the field and by the button
    // would show up here as two.
    QCOMPARE(form.done.size(), 1);
    QCOMPARE(form.done.first().at(0).value<ResultType>(), RESULT_ACCEPTED);
    // submit() is not used here, so nothing owns the device that came with the signal and it has
    // to be deleted by hand.
    delete form.done.first().at(1).value<QObject *>();

    Form refused;
    // The keypad's Enter is a different key code from Return and must work too. The form is empty,
    // so it refuses with the text for the missing name.
    QTest::keyClick(addField(refused.content, QStringLiteral("label")), Qt::Key_Enter);
    QVERIFY(refused.done.isEmpty());
    QCOMPARE(refused.content->refusalText(), languageText(958));
}

void TestDeviceAdd::modifyShowsAndKeeps()
{
    // Changes the model's object in memory only; the table keeps the row written by init().
    // Comparing the rows before and after submitting therefore shows whether the form stored
    // something itself.
    LUDevice *stored = Service::getDevicesModel()->devices().first();
    stored->IDType = IdType::CloudSn;
    stored->Address = QStringLiteral("sn4455");
    stored->Port = 0;
    stored->FactoryType = 1;
    const QString rowsBefore = ClientDb::rows(QStringLiteral("SELECT * FROM TDevice"));

    Form form(stored);
    QVERIFY(form.content->isModifyMode());
    QCOMPARE(form.content->findChild<QPushButton *>(QStringLiteral("pushbutton"))->text(),
             languageText(1628));
    // A stored port of 0 is shown as an empty field for this kind, and submitting the empty field
    // gives 0 again, so a round trip changes nothing.
    QCOMPARE(addField(form.content, QStringLiteral("PortLabel"))->text(), QString());
    QCOMPARE(addField(form.content, QStringLiteral("label_9"))->text(), QStringLiteral("8"));
    QVERIFY(!addField(form.content, QStringLiteral("label_9"))->isEnabled());
    // Its own name and address are no duplicates; the empty port stores 0.
    std::unique_ptr<LUDevice> edited = form.submit();
    QVERIFY2(edited, qPrintable(form.content->refusalText()));
    // The stored ID is carried over, where a newly added device has -1, so the caller can tell
    // which device was edited.
    QCOMPARE(edited->ID, stored->ID);
    QCOMPARE(int(edited->Port), 0);
    QCOMPARE(edited->FactoryType, 1);
    QCOMPARE(edited->Name, QStringLiteral("Stored DVR"));
    QCOMPARE(ClientDb::rows(QStringLiteral("SELECT * FROM TDevice")), rowsBefore);

    // Another kind shows its stored port, and an edited port is kept.
    stored->IDType = IdType::Address;
    stored->Address = QStringLiteral("127.0.0.1");
    stored->Port = 8000;
    stored->FactoryType = 7;
    Form second(stored);
    QCOMPARE(addField(second.content, QStringLiteral("PortLabel"))->text(), QStringLiteral("8000"));
    // A family the form does not know is kept as stored.
    edited = second.submit();
    QVERIFY(edited);
    QCOMPARE(edited->FactoryType, 7);
}

void TestDeviceAdd::editionSwitches()
{
    {
        // Each form lives in a block of its own, so it is gone before setFlags() changes the
        // flags, and the next one is built under the new set.
        Form plain;
        QVERIFY(plain.content->userName().isEmpty());
        QVERIFY(plain.content->password().isEmpty());
        QVERIFY(plain.content->findChild<QComboBox *>()->isHidden());
        // 32767 is QLineEdit's own default, which means that no limit was set on the password.
        QCOMPARE(addField(plain.content, QStringLiteral("label_8"))->maxLength(), 32767);
        plain.fill(QStringLiteral("Hall"), QStringLiteral("127.0.0.9"), QStringLiteral("80"),
                   QStringLiteral("admin"));
        std::unique_ptr<LUDevice> device = plain.submit();
        QVERIFY(device);
        QCOMPARE(device->FactoryType, 0);
    }
    setFlags({37});
    {
        Form prefilled;
        QCOMPARE(prefilled.content->userName(), QStringLiteral("admin"));
        // The expected password is read from the same settings entry, so it isn't repeated here.
        // The check that it isn't empty keeps the comparison from passing with both sides blank.
        const QString expected =
            Settings::distValue(
                QStringLiteral("function-customize/device_prefill_password_edition37"))
                .toString();
        QVERIFY(!expected.isEmpty());
        QCOMPARE(prefilled.content->password(), expected);
        // A modify shows the stored credentials instead.
        Form modify(Service::getDevicesModel()->devices().first());
        QCOMPARE(modify.content->password(), QString());
    }
    setFlags({41});
    {
        Form prefilled;
        QCOMPARE(prefilled.content->userName(), QStringLiteral("admin"));
        QVERIFY(prefilled.content->password().isEmpty());
    }
    setFlags({48, 43});
    {
        Form capped;
        QLineEdit *password = addField(capped.content, QStringLiteral("label_8"));
        // Key presses go through the length limit one by one: of 20 typed characters the first 16
        // are kept.
        QTest::keyClicks(password, QString(20, QLatin1Char('p')));
        QCOMPARE(password->text().size(), 16);
        auto *family = capped.content->findChild<QComboBox *>();
        QVERIFY(!family->isHidden());
        QCOMPARE(family->toolTip(), languageText(970));
        // The tool tip belongs to the first entry only and must go when another is chosen. Index 1
        // also becomes FactoryType 1 in the submitted device.
        family->setCurrentIndex(1);
        QVERIFY(family->toolTip().isEmpty());
        capped.fill(QStringLiteral("Hall"), QStringLiteral("127.0.0.9"), QStringLiteral("80"),
                    QStringLiteral("admin"));
        std::unique_ptr<LUDevice> device = capped.submit();
        QVERIFY(device);
        QCOMPARE(device->FactoryType, 1);
    }
}

OCELLUS_TEST_MAIN(TestDeviceAdd)
#include "tst_deviceadd.moc"
