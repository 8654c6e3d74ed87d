// Devices that send what the emulator never does: a reply text that fills
// its block without a terminator, and a parameter table that announces
// larger elements than the client's records. The client reads nothing past
// a buffer (AddressSanitizer builds check it) and fails or cuts plainly.
#include "support/devicefixture.h"

#include "device/remotereply.h"
#include "dodiv/dodivparams.h"
#include "dodiv/wire.h"
#include "support/scripteddevice.h"
#include "support/testhome.h"

#include <QTest>

#include <memory>

using namespace dodiv::wire;

class TestDeviceHostile : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void replyTextFillingItsBlockIsCut();
    void setParamReadsTheClientsSizesOnly();
};

void TestDeviceHostile::initTestCase()
{
    const QString error = startDeviceLibraries(1);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QCOMPARE(DevSetEncryption(0, 0), 0); // the scripted device speaks plain only
}

void TestDeviceHostile::cleanupTestCase()
{
    DevCleanup();
}

void TestDeviceHostile::replyTextFillingItsBlockIsCut()
{
    // Code 5, then text to the block's last byte.
    std::string block(64, 'A');
    block.replace(0, 4, std::string("\x05\x00\x00\x00", 4));
    ScriptedDevice device({}, [&](ScriptedDevice::Session &s) {
        const auto request = s.read();
        if (!request || request->kind != RemoteTest)
            return;
        s.send(Writer(Result, request->seq).u32(TStatus, 0).finish());
        s.send(
            Writer(PushRemoteReply, request->seq).u32(TCommand, 401).bytes(TData, block).finish());
    });
    FacadeLogin login(device.port());
    QVERIFY(login.online());
    EventRecorder page;
    const char data[4] = {};
    const RemoteTestRequest request{401, data, sizeof data, 3000, 3, &page};
    QCOMPARE(DevRemoteTest(login.session, &request), 0);
    QVERIFY(page.waitFor(RemoteReplyEventType));
    const RemoteReply reply = readRemoteReply(page.events.first().data);
    QVERIFY(reply.valid);
    QCOMPARE(reply.code, 5);
    QCOMPARE(reply.text, QByteArray(60, 'A'));
}

void TestDeviceHostile::setParamReadsTheClientsSizesOnly()
{
    ParamDescriptor colour;
    colour.id = DODIV_PARAM_COLOR;
    colour.elementSize = 4096; // the client's record is 16 bytes
    colour.countRule = PerChannel;
    colour.flags = CanQuery | CanSet;
    colour.selectorOffset = 4;
    std::atomic<quint32> sentSize{0};
    std::atomic<qsizetype> sentBytes{0};
    ScriptedDevice device({colour}, [&](ScriptedDevice::Session &s) {
        const auto request = s.read();
        if (!request || request->kind != ParamSet)
            return;
        sentSize = request->u32Or(TElementSize, 0);
        sentBytes = qsizetype(request->bytes(TElements).size());
        s.send(Writer(Result, request->seq).u32(TStatus, 0).finish());
    });
    FacadeLogin login(device.port());
    QVERIFY(login.online());
    // Exactly one record on the heap: reading the device's size from it
    // would run 4080 bytes past its end.
    auto color = std::make_unique<DODivColorRecord>();
    std::memset(color.get(), 0, sizeof *color);
    color->size = sizeof *color;
    color->channel = 1;
    const ParamSetRequest set{DODIV_PARAM_COLOR, nullptr, color.get(), 1, 0};
    QCOMPARE(DevSetParam(login.session, &set), 0);
    QVERIFY(QTest::qWaitFor([&] { return device.done.load(); }, 60000));
    QCOMPARE(sentSize.load(), quint32(sizeof(DODivColorRecord)));
    QCOMPARE(sentBytes.load(), qsizetype(sizeof(DODivColorRecord)));
}

OCELLUS_TEST_MAIN(TestDeviceHostile)
#include "tst_devicehostile.moc"
