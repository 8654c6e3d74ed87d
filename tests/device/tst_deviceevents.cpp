// Device events: what each carries and the limits of the copies it makes of
// library blocks.
#include "device/devicecustomevents.h"
#include "dodiv/dodiv.h"

#include "support/testhome.h"

#include <QtTest>

#include <cstring>
#include <memory>

class TestDeviceEvents : public QObject
{
    Q_OBJECT
private slots:
    void dataEventCopyLimits_data();
    void dataEventCopyLimits();
    void alarmEventCopyLimits_data();
    void alarmEventCopyLimits();
    void fileEventUnpacksTheProgressRecord_data();
    void fileEventUnpacksTheProgressRecord();
    void idLoginEventReadsTheTextOnly();
};

void TestDeviceEvents::dataEventCopyLimits_data()
{
    QTest::addColumn<int>("length");
    QTest::addColumn<bool>("withData");
    QTest::addColumn<int>("expectedLength");
    QTest::addColumn<qintptr>("expectedUser");
    QTest::newRow("1023 bytes are copied") << 1023 << true << 1023 << qintptr(9);
    QTest::newRow("1024 bytes are not, nor the user value") << 1024 << true << 0 << qintptr(0);
    QTest::newRow("end of a search") << 0 << false << 0 << qintptr(0);
    QTest::newRow("negative length") << -1 << true << 0 << qintptr(0);
}

void TestDeviceEvents::dataEventCopyLimits()
{
    QFETCH(int, length);
    QFETCH(bool, withData);
    QFETCH(int, expectedLength);
    QFETCH(qintptr, expectedUser);
    const QByteArray block(2048, 'x');
    const QDevDataEvent event(SearchDeviceEventType, withData ? block.constData() : nullptr, length,
                              9);
    QCOMPARE(event.length(), expectedLength);
    QCOMPARE(event.data(), block.left(expectedLength));
    QCOMPARE(event.userValue(), expectedUser);
}

void TestDeviceEvents::alarmEventCopyLimits_data()
{
    QTest::addColumn<int>("length");
    QTest::addColumn<bool>("withData");
    QTest::addColumn<int>("expectedCode");
    QTest::addColumn<int>("expectedLength");
    QTest::newRow("below 1 MiB") << DeviceBlockLimit - 1 << true << 191 << DeviceBlockLimit - 1;
    QTest::newRow("1 MiB is not copied, code dropped") << DeviceBlockLimit << true << 0 << 0;
    QTest::newRow("empty block keeps its code") << 0 << true << 191 << 0;
    QTest::newRow("no block") << 32 << false << 0 << 0;
}

void TestDeviceEvents::alarmEventCopyLimits()
{
    QFETCH(int, length);
    QFETCH(bool, withData);
    QFETCH(int, expectedCode);
    QFETCH(int, expectedLength);
    const QByteArray block(DeviceBlockLimit + 1, 'a');
    const QAlaramEvent event(AlarmEventType, 191, 5, withData ? block.constData() : nullptr,
                             length);
    QCOMPARE(event.code(), expectedCode);
    QCOMPARE(event.length(), expectedLength);
    QCOMPARE(event.userValue(), qintptr(expectedCode ? 5 : 0));
}

void TestDeviceEvents::fileEventUnpacksTheProgressRecord_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("expectedCode");
    QTest::addColumn<int>("expectedValue");
    QTest::addColumn<int>("expectedTotal");
    QTest::newRow("record with a negative code byte") << 402 << -1 << 37 << 5000;
    QTest::newRow("other codes carry a number") << 295 << 295 << 57 << -1;
}

void TestDeviceEvents::fileEventUnpacksTheProgressRecord()
{
    QFETCH(int, code);
    QFETCH(int, expectedCode);
    QFETCH(int, expectedValue);
    QFETCH(int, expectedTotal);
    DODivProgressRecord record;
    std::memset(&record, 0, sizeof record);
    record.total = 5000;
    record.code = -1; // byte 0xff
    record.value = 37;
    const void *data = code == 402 ? static_cast<const void *>(&record)
                                   : reinterpret_cast<const void *>(qintptr(57));
    const QFileEvent event(DownloadProgressEventType, code, data, 3, 2);
    QCOMPARE(event.code(), expectedCode);
    QCOMPARE(event.value(), expectedValue);
    QCOMPARE(event.total(), expectedTotal);
    QCOMPARE(event.extra(), 2);
}

void TestDeviceEvents::idLoginEventReadsTheTextOnly()
{
    // Storage just as long as the text: the event must not read the 31
    // bytes of its field from it.
    const QByteArray text = "10.1.2.3";
    auto storage = std::make_unique<char[]>(size_t(text.size() + 1));
    std::memcpy(storage.get(), text.constData(), size_t(text.size() + 1));
    const QIDLoginEvent shortText(storage.get(), 9000, 80);
    QCOMPARE(shortText.address(), text);
    QCOMPARE(shortText.mediaPort(), quint16(9000));

    const QByteArray longText(40, 'h');
    const QIDLoginEvent cut(longText.constData(), 1, 2);
    QCOMPARE(cut.address(), longText.left(QIDLoginEvent::AddressSize - 1));
}

OCELLUS_TEST_MAIN(TestDeviceEvents)
#include "tst_deviceevents.moc"
