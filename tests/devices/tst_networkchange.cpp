// The network settings of a found device: the change request's bytes, the
// network dialog's refusals (each names its field and leaves the record as
// it was), and the change against the emulated device: a new media port
// that the next search shows, a change the device refuses and Cancel, and
// the edition flag and right that guard the dialog.
#include "lansearchfixture.h"

#include "core/languagetable.h"
#include "devices/networkchange.h"
#include "devices/onlinedeviceinfo.h"
#include "devices/widget_device_modify.h"

#include <QSignalSpy>
#include <QTcpServer>

#include <functional>

using namespace LanSearch;
using NetworkChange::Field;

namespace {

// The only flag init() passes before each test. guardedByFlagAndRight replaces it with an empty
// list to show that the dialog then stays shut.
constexpr int NetworkChangeFlag = 9;

// A record that NetworkChange::build accepts as it stands. Each data row edits one field of it, so
// a refusal or a changed byte can be traced to that edit alone.
OnlineDeviceInfo foundDevice()
{
    OnlineDeviceInfo info;
    info.address = QStringLiteral("127.0.0.1");
    info.gateway = QStringLiteral("127.0.0.254");
    info.netmask = QStringLiteral("255.0.0.0");
    info.addressA = QStringLiteral("127.0.1.1");
    info.addressB = QStringLiteral("127.0.2.2");
    // The media port is a number, but the web port is text, so it can also hold values such as
    // "65536" that do not fit into 16 bits.
    info.mediaPort = 6001;
    info.webPort = QStringLiteral("8080");
    info.mac = QStringLiteral("02:00:00:00:00:01");
    info.userName = QStringLiteral("admin");
    info.password = QStringLiteral("secret");
    // Four different bytes make the byte order visible: the request holds them as 04 03 02 01. The
    // -1 below must come out as four ff bytes.
    info.valueA = 0x01020304;
    info.valueB = -1;
    // addressFixedUnlessTheDeviceAllowsIt sets this to 1 and then finds the address, gateway and
    // mask fields disabled.
    info.addressMode = 2;
    info.channelCount = 4;
    return info;
}

// Copies the block's raw memory, padding included, so a layout change shows up in the comparisons.
// The array owns its copy, so a block inside a temporary Request may be passed.
QByteArray bytesOf(const DODivNewDevInfo &block)
{
    return QByteArray(reinterpret_cast<const char *>(&block), sizeof block);
}

using Edit = std::function<void(OnlineDeviceInfo &)>;

// Finds the field by its object name and gives null when the dialog has no such QLineEdit. The
// callers use the result directly, so the names here must match the dialog's.
QLineEdit *modifyField(widget_device_modify *dialog, const char *name)
{
    return dialog->findChild<QLineEdit *>(QString::fromLatin1(name));
}

} // namespace

// Lets QTest columns and QFETCH carry an Edit. The macro specialises a Qt template, so it has to
// stand outside the unnamed namespace and before the first use of the type as a column.
Q_DECLARE_METATYPE(Edit)

class TestNetworkChange : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();

    void addressCheck_data();
    void addressCheck();
    void requestBytes_data();
    void requestBytes();
    void requestRefusals_data();
    void requestRefusals();
    void dialogRefusals_data();
    void dialogRefusals();
    void addressFixedUnlessTheDeviceAllowsIt();
    // Leaves "cam" on its new port for the rest of the run. The tests after it work on "dvr" and
    // "nvr", so they do not depend on that port.
    void newMediaPortOnTheDevice();
    void refusedChangeAndCancel_data();
    void refusedChangeAndCancel();
    void guardedByFlagAndRight_data();
    void guardedByFlagAndRight();

private:
    // Runs the search to its end and double-clicks the device's row; the
    // network dialog is answered by answer (null when none opened).
    void openNetworkDialog(Widget_Device_Online *search, const QString &device,
                           const std::function<void(widget_device_modify *)> &answer);

    // One fleet serves all tests, so a change made to a device outlasts the test that made it. The
    // tests call refresh() before they read port() to see what a device has after a change
    // request.
    DevsimFixture devsim;
};

void TestNetworkChange::initTestCase()
{
    // Makes the type known to Qt by name, which queued connections and QSignalSpy need to carry a
    // ResultType argument.
    qRegisterMetaType<ResultType>("ResultType");
    const QString error = startFleetAndModels(&devsim);
    QVERIFY2(error.isEmpty(), qPrintable(error));
}

void TestNetworkChange::cleanupTestCase()
{
    Dialog_Base::setExecHook({});
    GroupsFixture::stopModels();
    DevCleanup();
}

// QtTest calls this before each data row too, not just once per test function, so a row that
// changed the flags does not affect the next one.
void TestNetworkChange::init()
{
    setFlags({NetworkChangeFlag});
    // Discards toasts left by an earlier row, because the tests compare the whole list and a
    // leftover would fail them.
    GroupsFixture::takeToasts();
}

void TestNetworkChange::addressCheck_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::newRow("plain") << "192.168.1.10" << true;
    QTest::newRow("leading zeros") << "010.001.000.001" << true;
    // The number of digits is not limited, only the value: 0000255 counts as 255.
    QTest::newRow("many leading zeros") << "0000255.0.0.0" << true;
    QTest::newRow("edges") << "255.255.255.0" << true;
    QTest::newRow("a part over 255") << "256.0.0.1" << false;
    QTest::newRow("five parts") << "1.2.3.4.5" << false;
    QTest::newRow("an empty part") << "1..3.4" << false;
    QTest::newRow("text before") << "x1.2.3.4" << false;
    QTest::newRow("text after") << "1.2.3.4x" << false;
    // Guards against a pattern that ends in "$", which in Perl-style expressions also matches just
    // before a final line break.
    QTest::newRow("a line break after") << "1.2.3.4\n" << false;
    QTest::newRow("a space before") << " 1.2.3.4" << false;
    QTest::newRow("empty") << "" << false;
}

void TestNetworkChange::addressCheck()
{
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QCOMPARE(NetworkChange::isAddress(text), valid);
}

// The offsets trace the block: user name at 16 (10 bytes), password at 26 (14), old and new
// address at 40 and 44, mask, gateway and two further addresses from 48, ports at 64 and 66, four
// zero bytes, two values at 72 and 76, MAC at 80 (36). That ends at 116, the size requestBytes
// checks.
void TestNetworkChange::requestBytes_data()
{
    QTest::addColumn<Edit>("edit");
    QTest::addColumn<int>("offset");
    QTest::addColumn<QByteArray>("expected");
    const Edit none = [](OnlineDeviceInfo &) {};
    // The length is given because the literal contains zero bytes; without it QByteArray would
    // stop at the first one and compare only two bytes.
    QTest::newRow("code") << none << 0 << QByteArray("NW\0\0", 4);
    QTest::newRow("user name, zero-padded") << none << 16 << QByteArray("admin\0\0\0\0\0", 10);
    // Reads 16 bytes from offset 16, so the comparison runs past the ten name bytes into the
    // password and shows that nothing separates them.
    QTest::newRow("user name of exactly ten bytes has no terminator")
        << Edit([](OnlineDeviceInfo &i) { i.userName = QStringLiteral("abcdefghij"); }) << 16
        << QByteArray("abcdefghijsecret", 16);
    // "ü" takes two bytes in UTF-8, so the six characters fill seven bytes and three zeros follow.
    QTest::newRow("user name in UTF-8")
        << Edit([](OnlineDeviceInfo &i) { i.userName = QStringLiteral("Jürgen"); }) << 16
        << QByteArray("J\xc3\xbcrgen\0\0\0", 10);
    // The fifteenth byte is the 127 that begins the old address at 40, so a terminator written
    // after the password would be caught.
    QTest::newRow("password of exactly fourteen bytes")
        << Edit([](OnlineDeviceInfo &i) { i.password = QStringLiteral("0123456789abcd"); }) << 26
        << QByteArray("0123456789abcd\x7f", 15);
    QTest::newRow("old address at 40, new at 44") << none << 40
                                                  << QByteArray("\x7f\0\0\x01\x7f\0\0\x01", 8);
    // The parts are read as decimal: 010 gives 0a, where an octal reading would give 08.
    QTest::newRow("leading zeros")
        << Edit([](OnlineDeviceInfo &i) { i.address = QStringLiteral("010.001.000.001"); }) << 44
        << QByteArray("\x0a\x01\x00\x01", 4);
    QTest::newRow("mask, gateway, further addresses") << none << 48
                                                      << QByteArray("\xff\0\0\0"
                                                                    "\x7f\0\0\xfe"
                                                                    "\x7f\0\x01\x01"
                                                                    "\x7f\0\x02\x02",
                                                                    16);
    // Media port 6001 is 0x1771 and is stored as 71 17. Web port 65535 is the highest accepted and
    // fills both of its bytes.
    QTest::newRow("ports little-endian, then four zero bytes")
        << Edit([](OnlineDeviceInfo &i) { i.webPort = QStringLiteral("65535"); }) << 64
        << QByteArray("\x71\x17\xff\xff\0\0\0\0", 8);
    QTest::newRow("values as found") << none << 72
                                     << QByteArray("\x04\x03\x02\x01\xff\xff\xff\xff", 8);
    // 36 bytes from offset 80 reach the end of the 116-byte block, so a MAC of full length has no
    // terminator either.
    QTest::newRow("MAC of exactly 36 bytes")
        << Edit([](OnlineDeviceInfo &i) { i.mac = QString(36, QLatin1Char('m')); }) << 80
        << QByteArray(36, 'm');
    // A further address does not cause a refusal. Cut to one byte, 300 would become 44 (2c);
    // instead it gives 0, as does the "x", while the valid parts 1 and 4 are kept.
    QTest::newRow("an old address part over 255 gives 0, never wraps")
        << Edit([](OnlineDeviceInfo &i) { i.addressA = QStringLiteral("300.1.x.4"); }) << 56
        << QByteArray("\0\x01\0\x04", 4);
}

void TestNetworkChange::requestBytes()
{
    QFETCH(Edit, edit);
    QFETCH(int, offset);
    QFETCH(QByteArray, expected);
    OnlineDeviceInfo info = foundDevice();
    edit(info);
    // The second argument is the address the device has now and goes to offset 40; info.address is
    // the wanted one and goes to 44.
    const NetworkChange::Request request = NetworkChange::build(info, QStringLiteral("127.0.0.1"));
    QCOMPARE(request.refused, Field::None);
    // Checked first, so that a row whose edit is refused fails here and not with a puzzling byte
    // difference.
    QCOMPARE(bytesOf(request.block).size(), 116);
    QCOMPARE(bytesOf(request.block).mid(offset, expected.size()), expected);
}

// Each row breaks one field only, so the expected refusal does not depend on the order in which
// build() checks the fields.
void TestNetworkChange::requestRefusals_data()
{
    QTest::addColumn<Edit>("edit");
    QTest::addColumn<Field>("refused");
    QTest::newRow("user name of eleven bytes")
        << Edit([](OnlineDeviceInfo &i) { i.userName = QStringLiteral("abcdefghijk"); })
        << Field::UserName;
    // The limit counts UTF-8 bytes: six times "ä" is only six characters but twelve bytes, two
    // more than fit.
    QTest::newRow("user name of six characters and twelve bytes")
        << Edit([](OnlineDeviceInfo &i) { i.userName = QStringLiteral("ääääää"); })
        << Field::UserName;
    QTest::newRow("password of fifteen bytes")
        << Edit([](OnlineDeviceInfo &i) { i.password = QStringLiteral("0123456789abcde"); })
        << Field::Password;
    QTest::newRow("MAC of 37 bytes")
        << Edit([](OnlineDeviceInfo &i) { i.mac = QString(37, QLatin1Char('m')); }) << Field::Mac;
    // Only seven characters long, so it is the character outside Latin-1 that is refused and not
    // the length.
    QTest::newRow("MAC beyond Latin-1")
        << Edit([](OnlineDeviceInfo &i) { i.mac = QStringLiteral("02:00:東"); }) << Field::Mac;
    QTest::newRow("web port 65536")
        << Edit([](OnlineDeviceInfo &i) { i.webPort = QStringLiteral("65536"); })
        << Field::WebPort;
    QTest::newRow("web port 0")
        << Edit([](OnlineDeviceInfo &i) { i.webPort = QStringLiteral("0"); }) << Field::WebPort;
    QTest::newRow("media port 0")
        << Edit([](OnlineDeviceInfo &i) { i.mediaPort = 0; }) << Field::MediaPort;
}

void TestNetworkChange::requestRefusals()
{
    QFETCH(Edit, edit);
    QFETCH(Field, refused);
    OnlineDeviceInfo info = foundDevice();
    edit(info);
    QCOMPARE(NetworkChange::build(info, info.address).refused, refused);
    QVERIFY(!NetworkChange::refusalText(refused).isEmpty());
}

void TestNetworkChange::dialogRefusals_data()
{
    QTest::addColumn<QString>("fieldName");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("toast"); // empty: accepted
    // This text takes one argument, the field's label. The one below takes two, the label and then
    // the limit in bytes.
    const QString port = languageText(2312);
    const QString tooLong = languageText(2311);
    QTest::newRow("address with a trailing letter") << "m_EditIP"
                                                    << "127.0.0.1x" << languageText(1779);
    QTest::newRow("address with a leading space") << "m_EditIP"
                                                  << " 127.0.0.1" << languageText(1779);
    QTest::newRow("address part 256") << "m_EditIP"
                                      << "127.0.0.256" << languageText(1779);
    QTest::newRow("three parts") << "m_EditIP"
                                 << "127.0.1" << languageText(1779);
    QTest::newRow("leading zeros pass") << "m_EditIP"
                                        << "0127.000.0.01" << QString();
    // A damaged value from the device must stop the change as well, although the operator cannot
    // correct it in this field.
    QTest::newRow("gateway the device reported torn") << "m_EditGateWay"
                                                      << "127.0.0" << languageText(1780);
    QTest::newRow("mask the device reported torn") << "m_EditNetMask"
                                                   << "255.0.0.0.0" << languageText(1781);
    QTest::newRow("web port 0") << "m_EditWebPort"
                                << "0" << port.arg(QStringLiteral("Web Port"));
    QTest::newRow("web port 65536") << "m_EditWebPort"
                                    << "65536" << port.arg(QStringLiteral("Web Port"));
    QTest::newRow("web port 65535") << "m_EditWebPort"
                                    << "65535" << QString();
    QTest::newRow("media port not a number") << "m_EditMediaPort"
                                             << "80a" << port.arg(QStringLiteral("Media Port"));
    QTest::newRow("media port negative") << "m_EditMediaPort"
                                         << "-1" << port.arg(QStringLiteral("Media Port"));
    QTest::newRow("media port 1") << "m_EditMediaPort"
                                  << "1" << QString();
    QTest::newRow("user name of eleven bytes")
        << "m_EditName"
        << "abcdefghijk" << tooLong.arg(QStringLiteral("User Name")).arg(10);
    QTest::newRow("user name of ten bytes") << "m_EditName"
                                            << "abcdefghij" << QString();
    // Seven times "ß" makes 14 bytes and the "a" makes 15, one over the limit, though a count of
    // characters would let it pass.
    QTest::newRow("password of fifteen bytes in eight characters")
        << "m_EditPwd"
        << "ßßßßßßßa" << tooLong.arg(QStringLiteral("Password")).arg(14);
}

// Puts one text into one field and calls Modify(). An accepted text sends the signal once and
// shows no toast; a refused one shows exactly one toast, names the field, sends nothing and leaves
// the record alone.
void TestNetworkChange::dialogRefusals()
{
    QFETCH(QString, fieldName);
    QFETCH(QString, typed);
    QFETCH(QString, toast);
    OnlineDeviceInfo info = foundDevice();
    // Starts with an empty user name, so the check at the end can tell whether a refused Modify()
    // wrote one into the record.
    info.userName.clear();
    info.password.clear();
    const OnlineDeviceInfo before = info;
    widget_device_modify dialog(nullptr, &info);
    QSignalSpy sent(&dialog, &widget_device_modify::ModifyClicked);
    QLineEdit *edit = dialog.findChild<QLineEdit *>(fieldName);
    QVERIFY(edit);
    // The gateway and mask cannot be typed into: what the device reported
    // is what is checked.
    edit->setText(typed);
    dialog.Modify();
    if (toast.isEmpty()) {
        QCOMPARE(sent.size(), 1);
        QVERIFY(GroupsFixture::takeToasts().isEmpty());
        return;
    }
    QCOMPARE(GroupsFixture::takeToasts(), QStringList{toast});
    QCOMPARE(dialog.refusedField(), edit);
    QVERIFY(sent.isEmpty());
    QCOMPARE(info.address, before.address);
    QCOMPARE(info.mediaPort, before.mediaPort);
    QCOMPARE(info.webPort, before.webPort);
    QVERIFY(info.userName.isEmpty());
}

void TestNetworkChange::addressFixedUnlessTheDeviceAllowsIt()
{
    OnlineDeviceInfo info = foundDevice();
    info.addressMode = 1;
    widget_device_modify dialog(nullptr, &info);
    QVERIFY(!modifyField(&dialog, "m_EditIP")->isEnabled());
    QVERIFY(!modifyField(&dialog, "m_EditGateWay")->isEnabled());
    QVERIFY(!modifyField(&dialog, "m_EditNetMask")->isEnabled());
    QCOMPARE(modifyField(&dialog, "m_EditPwd")->echoMode(), QLineEdit::Password);
    modifyField(&dialog, "m_EditMediaPort")->setText(QStringLiteral("6100"));
    modifyField(&dialog, "m_EditName")->setText(QStringLiteral("admin"));
    // Writes the accepted texts into info through the pointer given to the dialog, which is why
    // info can be handed to build() afterwards.
    dialog.Modify();
    // New ports and credentials go out with the address unchanged in both
    // of its places.
    const QByteArray bytes = bytesOf(NetworkChange::build(info, info.address).block);
    QCOMPARE(bytes.mid(40, 4), bytes.mid(44, 4));
    // 6100 is 0x17d4, stored with the low byte first.
    QCOMPARE(bytes.mid(64, 2), QByteArray("\xd4\x17", 2));
    QCOMPARE(bytes.mid(16, 6), QByteArray("admin\0", 6));
}

// The answer runs inside ModifyDeviceInfo(), in place of the dialog's own event loop, so
// everything it does is over when this helper returns. A failed check here leaves only the helper;
// the calling test goes on.
void TestNetworkChange::openNetworkDialog(Widget_Device_Online *search, const QString &device,
                                          const std::function<void(widget_device_modify *)> &answer)
{
    // The rows are complete only once the search has ended; before that the device may not be
    // listed yet.
    QVERIFY(waitIdle(search));
    const int row = rowOfPort(devsim.port(device));
    QVERIFY(row >= 0);
    bool opened = false;
    // The hook has to be in place before ModifyDeviceInfo() and is removed right after it, because
    // it refers to local variables of this call.
    Dialog_Base::setExecHook([&](Dialog_Base *d) {
        opened = true;
        // Null when some other dialog opened. That still counts as opened, but the answer is not
        // called for it.
        auto *network = qobject_cast<widget_device_modify *>(d->contentWidget());
        if (network && answer)
            answer(network);
        return d->result();
    });
    search->ModifyDeviceInfo(rowIndex(row));
    Dialog_Base::setExecHook({});
    // A null answer means that no dialog is expected. With an answer, the calling test has to
    // notice from the effects if it did not run.
    if (!answer)
        QVERIFY(!opened);
}

void TestNetworkChange::newMediaPortOnTheDevice()
{
    QTcpServer probe;
    // Port 0 lets the system choose a free port. Its number is read while the probe still listens,
    // and the probe is closed before the device is told to use that port.
    QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
    const quint16 newPort = probe.serverPort();
    probe.close();
    auto *content = new Widget_Device_Online(-1);
    Dialog_Base host(content, QString());
    openNetworkDialog(content, QStringLiteral("cam"), [&](widget_device_modify *network) {
        modifyField(network, "m_EditMediaPort")->setText(QString::number(newPort));
        modifyField(network, "m_EditName")->setText(QStringLiteral("admin"));
        modifyField(network, "m_EditPwd")->setText(FleetPassword);
        network->Modify();
    });
    QCOMPARE(GroupsFixture::takeToasts(), QStringList{languageText(649)});
    // The change restarted the search: the list is new and shows the port.
    QVERIFY(content->isSearching());
    // An accepted change closes the dialog, while a refused one leaves it open, as
    // refusedChangeAndCancel checks.
    QVERIFY(!content->networkDialog());
    QVERIFY(waitIdle(content));
    QVERIFY(rowOfPort(newPort) >= 0);
    // Asks the emulated fleet itself, so the new port is confirmed by the device and not only by
    // the list.
    QVERIFY(devsim.refresh());
    QCOMPARE(devsim.port(QStringLiteral("cam")), newPort);
}

// The device refuses for two separate reasons, the address and the password. The last column
// chooses between the dialog's own Cancel and closing its frame.
void TestNetworkChange::refusedChangeAndCancel_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("byTitleBar");
    QTest::newRow("an address the device refuses, Cancel") << "127.0.0.2" << FleetPassword << false;
    QTest::newRow("a wrong password, Cancel") << "127.0.0.1"
                                              << "wrong" << false;
    QTest::newRow("an address the device refuses, title bar")
        << "127.0.0.2" << FleetPassword << true;
}

void TestNetworkChange::refusedChangeAndCancel()
{
    QFETCH(QString, address);
    QFETCH(QString, password);
    QFETCH(bool, byTitleBar);
    auto *content = new Widget_Device_Online(-1);
    Dialog_Base host(content, QString());
    // Read before the attempt, to compare with the list and with the device afterwards.
    const quint16 port = devsim.port(QStringLiteral("dvr"));
    openNetworkDialog(content, QStringLiteral("dvr"), [&](widget_device_modify *network) {
        modifyField(network, "m_EditIP")->setText(address);
        // The port is changed along with the address, so a refused value that stayed in the record
        // would show in the detail labels below.
        modifyField(network, "m_EditMediaPort")->setText(QString::number(freeUdpPort()));
        modifyField(network, "m_EditName")->setText(QStringLiteral("admin"));
        modifyField(network, "m_EditPwd")->setText(password);
        network->Modify();
        QCOMPARE(GroupsFixture::takeToasts(), QStringList{languageText(1778)});
        // Still open for another try.
        QCOMPARE(content->networkDialog(), network);
        // The title bar closes the surrounding Dialog_Base and bypasses the content's cancel(),
        // yet both ways must leave the record as it was.
        if (byTitleBar)
            qobject_cast<Dialog_Base *>(network->window())->closeDialog(RESULT_CANCEL);
        else
            network->cancel();
    });
    // Only an accepted change restarts the search; after a refusal and Cancel the old list stays.
    QVERIFY(!content->isSearching());
    // The record shows what the device still has.
    clickRow(content, rowOfPort(port));
    QCOMPARE(detail(content, "label_2")->text(), QStringLiteral("127.0.0.1"));
    QCOMPARE(detail(content, "label_3")->text(), QString::number(port));
    QVERIFY(devsim.refresh());
    QCOMPARE(devsim.port(QStringLiteral("dvr")), port);
}

// The two guards differ in what the operator sees: without the flag nothing happens and no toast
// appears, without the right one toast explains the refusal.
void TestNetworkChange::guardedByFlagAndRight_data()
{
    QTest::addColumn<bool>("flag");
    QTest::addColumn<bool>("right");
    QTest::addColumn<bool>("opens");
    QTest::addColumn<QStringList>("toasts");
    QTest::newRow("flag and right") << true << true << true << QStringList{};
    QTest::newRow("flag 9 off") << false << true << false << QStringList{};
    QTest::newRow("no device right") << true << false << false
                                     << QStringList{languageText(941)};
}

void TestNetworkChange::guardedByFlagAndRight()
{
    QFETCH(bool, flag);
    QFETCH(bool, right);
    QFETCH(bool, opens);
    QFETCH(QStringList, toasts);
    setFlags(flag ? QList<int>{NetworkChangeFlag} : QList<int>{});
    // The data tag in the name gives each row a user of its own.
    GroupsFixture::login(2, right, QStringLiteral("operator %1").arg(QTest::currentDataTag()));
    auto *content = new Widget_Device_Online(-1);
    Dialog_Base host(content, QString());
    bool opened = false;
    // Where no dialog may open, the null function makes openNetworkDialog check that itself;
    // otherwise the answer records the opening and cancels at once.
    openNetworkDialog(content, QStringLiteral("nvr"),
                      opens ? std::function<void(widget_device_modify *)>(
                                  [&](widget_device_modify *network) {
                                      opened = true;
                                      network->cancel();
                                  })
                            : nullptr);
    QCOMPARE(opened, opens);
    QCOMPARE(GroupsFixture::takeToasts(), toasts);
    // Ends the row with a user who has the right again, so the restricted operator does not stay
    // logged in.
    GroupsFixture::login(0, true, QStringLiteral("super%1").arg(QTest::currentDataTag()));
}

OCELLUS_TEST_MAIN(TestNetworkChange)
#include "tst_networkchange.moc"
