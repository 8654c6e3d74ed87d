// Device events as the maker's callbacks make them: what each carries, the
// limits of the copies, and that nothing reaches a receiver that is gone or
// reads a library block after the callback returned.
#include "support/devicefixture.h"

#include "device/maker/makercallbacks.h"
#include "device/maker/makerhandles.h"
#include "device/maker/makerlibrary.h"
#include "device/maker/qluwin.h"
#include "support/testhome.h"

#include <QTest>

#include <atomic>
#include <cstring>
#include <memory>
#include <thread>

// Tests come in two kinds. Some build an event object directly and compare what it kept. Others
// call a maker callback with a handle or adapter whose target names an EventRecorder, let the
// event loop deliver, and look at what was recorded. Qt Test fills the table of a slot from its
// _data namesake, then runs the slot once per row.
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
    void framesOfFieldsShowAtFullHeight_data();
    void framesOfFieldsShowAtFullHeight();
    void idLoginEventReadsTheTextOnly();
    void connectionCodes_data();
    void connectionCodes();
    void analyticsAlarmsKeepTheirFullType_data();
    void analyticsAlarmsKeepTheirFullType();
    void eventsCarryCopiesOfLibraryBlocks();
    void noEventReachesADestroyedReceiver();
    void searchContextLifetime();
    void talkEndAndPlayerMessages();
};

void TestDeviceEvents::dataEventCopyLimits_data()
{
    QTest::addColumn<int>("length");
    QTest::addColumn<bool>("withData");
    QTest::addColumn<int>("expectedLength");
    QTest::addColumn<qintptr>("expectedUser");
    QTest::newRow("1023 bytes are copied") << 1023 << true << 1023 << qintptr(9);
    QTest::newRow("1024 bytes are not, nor the user value") << 1024 << true << 0 << qintptr(0);
    // A null block of length 0 is what the end of a search looks like. The user value is dropped
    // with it, which searchContextLifetime sees again from the callback's side.
    QTest::newRow("end of a search") << 0 << false << 0 << qintptr(0);
    // The pointer is valid here, so the length alone must stop the copy. Taken as unsigned, -1
    // would be a huge size.
    QTest::newRow("negative length") << -1 << true << 0 << qintptr(0);
}

void TestDeviceEvents::dataEventCopyLimits()
{
    QFETCH(int, length);
    QFETCH(bool, withData);
    QFETCH(int, expectedLength);
    QFETCH(qintptr, expectedUser);
    // Longer than the longest length in the table, so an event that wrongly copied 1024 bytes
    // would still read inside the block and fail on the comparison.
    const QByteArray block(2048, 'x');
    const QDevDataEvent event(SearchDeviceEventType, withData ? block.constData() : nullptr, length,
                              9);
    QCOMPARE(event.length(), expectedLength);
    // For the refused rows left(0) gives an empty array, so one comparison serves both outcomes.
    QCOMPARE(event.data(), block.left(expectedLength));
    QCOMPARE(event.userValue(), expectedUser);
}

void TestDeviceEvents::alarmEventCopyLimits_data()
{
    QTest::addColumn<int>("length");
    QTest::addColumn<bool>("withData");
    QTest::addColumn<int>("expectedCode");
    QTest::addColumn<int>("expectedLength");
    // Minus binds tighter than the stream operator, so the value streamed is the limit less one,
    // without parentheses. It is the longest block that is still copied.
    QTest::newRow("below 1 MiB") << DeviceBlockLimit - 1 << true << 191 << DeviceBlockLimit - 1;
    QTest::newRow("1 MiB is not copied, code dropped") << DeviceBlockLimit << true << 0 << 0;
    // A valid pointer with length 0 is not a refusal: 191 stays, and so does the user value.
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
    // The user value has no column because it follows the code: 5 where 191 was kept, 0 where the
    // code was dropped.
    QCOMPARE(event.userValue(), qintptr(expectedCode ? 5 : 0));
}

void TestDeviceEvents::fileEventUnpacksTheProgressRecord_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("expectedCode");
    QTest::addColumn<int>("expectedValue");
    QTest::addColumn<int>("expectedTotal");
    // 402 tells the event that its data is a record. Code, value and total then come from the
    // record, so 402 itself is not what code() returns.
    QTest::newRow("record with a negative code byte") << 402 << -1 << 37 << 5000;
    // Here the data pointer is itself the number 57 and must not be followed. With no record there
    // is no total, which reads as -1.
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
    // Casting 57 to a pointer makes an address that cannot be read, so an event that took it for a
    // record would crash instead of passing by luck.
    const void *data = code == 402 ? static_cast<const void *>(&record)
                                   : reinterpret_cast<const void *>(qintptr(57));
    const QFileEvent event(DownloadProgressEventType, code, data, 3, 2);
    QCOMPARE(event.code(), expectedCode);
    QCOMPARE(event.value(), expectedValue);
    QCOMPARE(event.total(), expectedTotal);
    QCOMPARE(event.extra(), 2);
}

void TestDeviceEvents::framesOfFieldsShowAtFullHeight_data()
{
    QTest::addColumn<QSize>("frame");
    QTest::addColumn<QSize>("shown");
    // 288 lines are doubled to 576. The next two rows change one dimension at a time, so both the
    // width and the height must fit before a frame is stretched.
    QTest::newRow("704 x 288 is a field") << QSize(704, 288) << QSize(704, 576);
    QTest::newRow("700 wide is not") << QSize(700, 288) << QSize(700, 288);
    QTest::newRow("300 high is not") << QSize(704, 300) << QSize(704, 300);
}

void TestDeviceEvents::framesOfFieldsShowAtFullHeight()
{
    QFETCH(QSize, frame);
    QFETCH(QSize, shown);
    EventRecorder receiver;
    PlayHandle handle;
    handle.target.set(&receiver, 21);
    // The player's side: a buffer, the picture written into it, then ready.
    RODedeImageBuffer *buffer = maker::onAllocRGBImage(frame.width(), frame.height(), &handle);
    // The buffer is tested first, so a failed allocation ends the test without reading pixels
    // through null.
    QVERIFY(buffer && buffer->pixels);
    auto *pixels = static_cast<quint32 *>(buffer->pixels);
    // One colour fills the whole frame, 704 x 288 = 202752 pixels in the first row, so the
    // expected value of a stretched pixel does not depend on how lines are repeated or blended.
    std::fill(pixels, pixels + frame.width() * frame.height(), 0xff2050a0u);
    maker::onRGBImageReady(buffer->event, 0x21, 0, &handle);
    // The buffer block goes before the event loop has run, so the picture checked below must not
    // depend on it.
    std::free(buffer);

    QVERIFY(receiver.waitFor(RGBImageEventType));
    const SeenEvent seen = receiver.events.first();
    QCOMPARE(seen.image.size(), shown);
    // The bottom right pixel, (703, 575) for the stretched row, lies in the part that the source
    // frame did not have. It has the colour only if the picture was stretched and not just
    // enlarged.
    QCOMPARE(seen.image.pixel(shown.width() - 1, shown.height() - 1), 0xff2050a0u);
    QCOMPARE(seen.namedReceiver, &receiver);
    QCOMPARE(seen.user, qintptr(21));
    QCOMPARE(seen.frameValue, 0x21u);
}

void TestDeviceEvents::idLoginEventReadsTheTextOnly()
{
    // Storage just as long as the text: the event must not read the 31
    // bytes of its field from it.
    const QByteArray text = "10.1.2.3";
    // The 8 characters and their closing zero make 9 bytes. They sit in a heap block of that exact
    // size, so a memory checker sees a read of the tenth byte.
    auto storage = std::make_unique<char[]>(size_t(text.size() + 1));
    std::memcpy(storage.get(), text.constData(), size_t(text.size() + 1));
    const QIDLoginEvent shortText(storage.get(), 9000, 80);
    QCOMPARE(shortText.address(), text);
    QCOMPARE(shortText.mediaPort(), quint16(9000));

    const QByteArray longText(40, 'h');
    // 40 characters do not fit the field. One byte of AddressSize is kept for the closing zero, so
    // the text is cut one short of it.
    const QIDLoginEvent cut(longText.constData(), 1, 2);
    QCOMPARE(cut.address(), longText.left(QIDLoginEvent::AddressSize - 1));
}

void TestDeviceEvents::connectionCodes_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<qintptr>("user");
    // 0 stands for a code that must post nothing.
    QTest::addColumn<int>("expectedType");
    QTest::newRow("101 online") << 101 << qintptr(7) << int(ConnectStatusEventType);
    QTest::newRow("122 last status") << 122 << qintptr(7) << int(ConnectStatusEventType);
    QTest::newRow("123 nothing") << 123 << qintptr(7) << 0;
    QTest::newRow("200 notice") << 200 << qintptr(7) << int(ConnectNoticeEventType);
    QTest::newRow("207 notice") << 207 << qintptr(7) << int(ConnectNoticeEventType);
    // Same code as the 200 row above; only the user value differs. The status and stream rows do
    // not try a user value of 0.
    QTest::newRow("notice needs a user value") << 200 << qintptr(0) << 0;
    QTest::newRow("208 nothing") << 208 << qintptr(7) << 0;
    QTest::newRow("303 stream notice") << 303 << qintptr(7) << int(PlayEventType);
    QTest::newRow("304 nothing") << 304 << qintptr(7) << 0;
    QTest::newRow("306 main streams ended") << 306 << qintptr(7) << int(PlayEventType);
    QTest::newRow("307 playbacks ended") << 307 << qintptr(7) << int(PlayEventType);
}

void TestDeviceEvents::connectionCodes()
{
    QFETCH(int, code);
    QFETCH(qintptr, user);
    QFETCH(int, expectedType);
    EventRecorder receiver;
    QLUWin adapter;
    adapter.connectionTarget().set(&receiver, user);
    maker::onConnectStatus(code, &adapter);
    // A null context must be harmless and post nothing. The count of 1 below would also catch an
    // extra event from this call.
    maker::onConnectStatus(code, nullptr);
    // Rows that expect silence have nothing to wait for, so the loop is run once over what is
    // already queued.
    QCoreApplication::processEvents();
    if (!expectedType) {
        QVERIFY(receiver.events.isEmpty());
        // Leaves before events[0], which does not exist in the empty list.
        return;
    }
    QCOMPARE(receiver.events.size(), 1);
    QCOMPARE(receiver.events[0].type, expectedType);
    QCOMPARE(receiver.events[0].code, code);
    QCOMPARE(receiver.events[0].user, user);
}

void TestDeviceEvents::analyticsAlarmsKeepTheirFullType_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("expectedEvent");
    // The low 16 bits, 0x236, are 566 and choose the event type. The code must still be the full
    // 0x10236, or 66102, as the check on code shows.
    QTest::newRow("0x10236 is rule alarm 566") << 0x10236 << int(InAnalysisEventType);
    QTest::newRow("568") << 568 << int(InAnalysisEventType);
    QTest::newRow("motion") << int(DODIV_DATA_MOTION) << int(AlarmEventType);
}

void TestDeviceEvents::analyticsAlarmsKeepTheirFullType()
{
    QFETCH(int, type);
    QFETCH(int, expectedEvent);
    EventRecorder receiver;
    QLUWin adapter;
    adapter.connectionTarget().set(&receiver, 3);
    const QByteArray block(32, '\x01');
    maker::onAlarmData(type, block.constData(), int(block.size()), &adapter);
    QVERIFY(receiver.waitFor(expectedEvent));
    QCOMPARE(receiver.events[0].code, type);
    QCOMPARE(receiver.events[0].data, block);
}

void TestDeviceEvents::eventsCarryCopiesOfLibraryBlocks()
{
    // The library frees or reuses its blocks once the callback returned;
    // events are delivered later. (Under AddressSanitizer a read of the
    // freed blocks fails the test.)
    EventRecorder receiver;
    QLUWin adapter;
    adapter.connectionTarget().set(&receiver, 1);
    SearchContext *search = new SearchContext;
    search->target.set(&receiver, 2);

    auto alarm = std::make_unique<char[]>(104);
    std::memset(alarm.get(), 0x5a, 104);
    maker::onAlarmData(DODIV_DATA_VIDEO_LOSS, alarm.get(), 104, &adapter);
    auto record = std::make_unique<DODivSearchRecord>();
    std::memset(record.get(), 0, sizeof *record);
    std::strcpy(record->address, "127.0.0.9");
    maker::onSearchDevice(record.get(), search);
    // Overwritten before it is freed, so an event that kept the pointer could show zeros instead
    // of 0x5a even without a sanitizer.
    std::memset(alarm.get(), 0, 104);
    alarm.reset();
    record.reset();

    QVERIFY(receiver.waitFor(SearchDeviceEventType));
    // value(0) gives a default event when the list is empty, so a lost alarm fails the comparison
    // and does not index out of range.
    QCOMPARE(receiver.ofType(AlarmEventType).value(0).data, QByteArray(104, '\x5a'));
    const QByteArray seenRecord = receiver.ofType(SearchDeviceEventType).value(0).data;
    QCOMPARE(seenRecord.size(), qsizetype(sizeof(DODivSearchRecord)));
    // Building from a char pointer stops at the first zero byte, which cuts the address out of the
    // start of the copied record.
    QCOMPARE(QByteArray(seenRecord.constData()), QByteArray("127.0.0.9"));
    // stopSearch gives up the facade's hold on the context, and the closing call with a null
    // record then frees it. The context must not be touched after that.
    maker::stopSearch(search);
    maker::onSearchDevice(nullptr, search);
}

void TestDeviceEvents::noEventReachesADestroyedReceiver()
{
    // A library thread posts while the receiver goes away in this thread:
    // nothing may be posted to it once its destruction began.
    auto *receiver = new EventRecorder;
    QLUWin adapter;
    adapter.connectionTarget().set(receiver, 1);
    // Both are shared by the two threads without a lock, so they have to be atomic.
    std::atomic<bool> stop{false};
    std::atomic<int> posts{0};
    std::thread library([&] {
        const char block[32] = {};
        while (!stop) {
            maker::onAlarmData(DODIV_DATA_MOTION, block, sizeof block, &adapter);
            ++posts;
        }
    });
    // Makes sure the thread is well into its loop before the receiver is deleted. The wait also
    // runs the event loop, so events are being delivered meanwhile.
    QVERIFY(QTest::qWaitFor([&] { return posts > 200; }, 60000));
    delete receiver;
    // Read after the delete, so the next 200 callbacks ran with the receiver already gone.
    const int before = posts;
    QVERIFY(QTest::qWaitFor([&] { return posts > before + 200; }, 60000));
    stop = true;
    // The thread uses the adapter and the counters by reference, so it must have ended before they
    // leave scope.
    library.join();
    QCoreApplication::processEvents();
    // The target has forgotten the receiver by itself; nobody called set again.
    QCOMPARE(adapter.connectionTarget().receiver(), nullptr);
}

void TestDeviceEvents::searchContextLifetime()
{
    EventRecorder receiver;
    DODivSearchRecord record;
    std::memset(&record, 0, sizeof record);

    // The library ends a running search: an empty event, the facade still
    // holds the context.
    auto *running = new SearchContext;
    running->target.set(&receiver, 4);
    QCOMPARE(maker::onSearchDevice(&record, running), 1);
    QCOMPARE(maker::onSearchDevice(nullptr, running), 1);
    // The closing call took the library's reference away. The one left is the facade's, so
    // stopSearch is what frees the context.
    QCOMPARE(running->references.load(), 1);
    maker::stopSearch(running); // frees it

    // A stopped search posts nothing more; its closing call frees it.
    auto *stopped = new SearchContext;
    stopped->target.set(&receiver, 4);
    maker::stopSearch(stopped);
    // The context is still valid here because the library's reference keeps it. 0 is the answer
    // for a stopped search, against 1 for a running one.
    QCOMPARE(maker::onSearchDevice(&record, stopped), 0);
    QCOMPARE(maker::onSearchDevice(nullptr, stopped), 0);

    QCoreApplication::processEvents();
    const QList<SeenEvent> seen = receiver.ofType(SearchDeviceEventType);
    // Both events come from the running search: the record, then its end. The two calls on the
    // stopped one added none.
    QCOMPARE(seen.size(), 2);
    QCOMPARE(seen[0].data.size(), qsizetype(sizeof record));
    QCOMPARE(seen[0].user, qintptr(4));
    QVERIFY(seen[1].data.isEmpty());
    // The end event has no data, so its user value is 0 and not the 4 set in the target.
    QCOMPARE(seen[1].user, qintptr(0));
}

void TestDeviceEvents::talkEndAndPlayerMessages()
{
    EventRecorder receiver;
    TalkHandle talk;
    talk.target.set(&receiver, 12);
    // No data and length 0 is how the end of the talk by the device arrives.
    maker::onTalkData(nullptr, 0, &talk);

    PlayHandle play;
    play.target.set(&receiver, 13);
    // More data asked of a playback is the library's business, not an event.
    maker::onPlayMessage(RODEDE_MSG_NEED_DATA, &play);
    maker::onPlayMessage(RODEDE_MSG_END, &play);
    // The live player's messages overtake what is queued.
    maker::onPreviewMessage(RODEDE_MSG_OVERLOAD, &play);

    // Nothing is delivered before this point. Running the loop earlier would hand over the talk
    // event first and hide the order that is checked.
    QCoreApplication::processEvents();
    // Four callbacks, three events: the request for more data leaves none.
    QCOMPARE(receiver.events.size(), 3);
    QCOMPARE(receiver.events[0].type, int(PreviewMessageEventType));
    QCOMPARE(receiver.events[0].code, RODEDE_MSG_OVERLOAD);
    QCOMPARE(receiver.events[1].type, int(TalkEventType));
    QCOMPARE(receiver.events[1].code, QTalkEvent::DeviceEndedTalk);
    QCOMPARE(receiver.events[1].user, qintptr(12));
    QCOMPARE(receiver.events[2].type, int(PlayStatusEventType));
    QCOMPARE(receiver.events[2].code, RODEDE_MSG_END);
}

// The class with Q_OBJECT is defined in this source file, so its moc output has to be included
// below.
OCELLUS_TEST_MAIN(TestDeviceEvents)
#include "tst_deviceevents.moc"
