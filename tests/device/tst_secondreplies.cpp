// What the second family's adapter reads from its library's JSON: discovery
// answers, alarms, play positions, search items, download progress and the
// file that covers a download.
#include "device/second/qthreadworker.h"
#include "device/second/rmreplies.h"

#include "dodiv/dodiv.h"
#include "napi/napijson.h"
#include "support/testhome.h"

#include <QtEndian>
#include <QTest>

#include <cstring>

namespace {

// The result of the parse is not looked at, so a typo in a row's text shows up only as a wrong
// value later on. Keep the texts passed here valid objects; broken input is tried through
// searchRecordOf, which takes raw bytes.
Json::Value json(const char *text)
{
    Json::Value v;
    napi::parseObject(text, &v);
    return v;
}

} // namespace

// Each slot ending in _data fills the table for the slot of the same name, which Qt Test then runs
// once per row. The tests share no fields and need no device, so rows can be added or moved
// freely.
class TestSecondReplies : public QObject
{
    Q_OBJECT
private slots:
    void probeIsOneCompactTextAndADot()
    {
        // The 160 counts the closing dot. The dot is cut off before parsing because JSON does not
        // allow it after the object.
        QCOMPARE(QThreadWorker::Probe.size(), 160);
        QVERIFY(QThreadWorker::Probe.endsWith("}."));
        Json::Value v;
        QVERIFY(napi::parseObject(QThreadWorker::Probe.chopped(1).toStdString(), &v));
        QCOMPARE(QByteArray::fromStdString(v["OPERATION"]["NAME"].asString()), "PROBE");
    }

    void searchRecord_data()
    {
        QTest::addColumn<QByteArray>("answer");
        // The whole field is compared, padding included, so a shorter address has to be followed
        // by zeros.
        QTest::addColumn<QByteArray>("address"); // the field's 16 bytes
        QTest::addColumn<int>("channels");
        QTest::addColumn<int>("mediaPort");

        // The explicit length of 16 keeps the four zeros after the 12 characters; without it
        // QByteArray would stop at the first zero.
        QTest::newRow("12-character address")
            << QByteArray("{\"RESPONSE\":{\"ETHERNET\":{\"ADDRESS\":\"192.168.1.10\",\"MAC\":\"aa\"},\"VIDEOCHANEL\":8,\"MEDIAPORT\":6001}}")
            << QByteArray("192.168.1.10\0\0\0\0", 16) << 8 << 6001;
        // Of the 19 characters the first 16 are kept and XYZ is dropped. No zero is left at the
        // end, so a reader of the field must stop at 16 by itself.
        QTest::newRow("16-character address fills the field")
            << QByteArray("{\"RESPONSE\":{\"ETHERNET\":{\"ADDRESS\":\"0123456789abcdefXYZ\"},\"VIDEOCHANEL\":4}}")
            << QByteArray("0123456789abcdef") << 4 << 0;
        // An empty RESPONSE still counts as an answer and gives a full record, unlike the
        // datagrams of answersThatAreNotJson, which give no bytes at all.
        QTest::newRow("members missing read as empty and 0")
            << QByteArray("{\"RESPONSE\":{}}") << QByteArray(16, '\0') << 0 << 0;
        // Values are not converted between types: the number 7 does not become text, nor does the
        // text "8" become 8 channels.
        QTest::newRow("wrong types read as empty and 0")
            << QByteArray("{\"RESPONSE\":{\"ETHERNET\":{\"ADDRESS\":7},\"VIDEOCHANEL\":\"8\"}}")
            << QByteArray(16, '\0') << 0 << 0;
    }

    void searchRecord()
    {
        QFETCH(QByteArray, answer);
        QFETCH(QByteArray, address);
        QFETCH(int, channels);
        QFETCH(int, mediaPort);
        const QByteArray r = rm::searchRecordOf(answer);
        // The size is the same for every row, however little the answer held. The offsets below
        // are fixed positions in this record, and its integers are little-endian whatever the
        // host's order.
        QCOMPARE(r.size(), 448);
        QCOMPARE(r.mid(0, 16), address);
        QCOMPARE(qFromLittleEndian<qint32>(r.constData() + 276), channels);
        QCOMPARE(qFromLittleEndian<qint32>(r.constData() + 116), mediaPort);
        // A 36-byte field with the same text in every row: 6 characters, then 30 zeros.
        QCOMPARE(r.mid(204, 36), QByteArray("NAPIDV").leftJustified(36, '\0'));
    }

    void answersThatAreNotJson_data()
    {
        QTest::addColumn<QByteArray>("datagram");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("text") << QByteArray("hello");
        QTest::newRow("cut") << QByteArray("{\"RESPONSE\":{\"ETHER");
        // Valid JSON, but not an object, so it is turned down like the broken texts.
        QTest::newRow("array") << QByteArray("[1,2]");
        QTest::newRow("zero bytes") << QByteArray(40, '\0');
    }

    void answersThatAreNotJson()
    {
        QFETCH(QByteArray, datagram);
        QVERIFY(rm::searchRecordOf(datagram).isEmpty());
    }

    void alarms_data()
    {
        QTest::addColumn<QByteArray>("param");
        QTest::addColumn<QList<quint32>>("channels");
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("size");
        // A channel is reported when its bit is set in both masks: 11 is 0b1011 and 10 is 0b1010,
        // which share bits 1 and 3. Channel 0 is only in the first mask and is left out.
        QTest::newRow("bits 0,1,3 and 1,3") << QByteArray("{\"ALARMTYPE\":0,\"CHANNEL\":11,\"CHANNELMASK\":10}")
                                            << QList<quint32>{1, 3} << 189 << 16;
        QTest::newRow("type 1") << QByteArray("{\"ALARMTYPE\":1,\"CHANNEL\":1,\"CHANNELMASK\":1}")
                                << QList<quint32>{0} << 207 << 20;
        // 2147483648 is bit 31 alone and does not fit a signed 32-bit integer, so the masks must
        // be read as unsigned.
        QTest::newRow("type 2, channel 31") << QByteArray("{\"ALARMTYPE\":2,\"CHANNEL\":2147483648,\"CHANNELMASK\":4294967295}")
                                            << QList<quint32>{31} << 191 << 20;
        // The masks do share channel 0, so the type alone keeps this alarm from being reported.
        // With no events expected, code and size are never compared.
        QTest::newRow("storage alarm ignored") << QByteArray("{\"ALARMTYPE\":3,\"CHANNEL\":1,\"CHANNELMASK\":1}")
                                               << QList<quint32>{} << 0 << 0;
        QTest::newRow("no masks") << QByteArray("{\"ALARMTYPE\":0}") << QList<quint32>{} << 0 << 0;
    }

    void alarms()
    {
        QFETCH(QByteArray, param);
        QFETCH(QList<quint32>, channels);
        QFETCH(int, code);
        QFETCH(int, size);
        QList<quint32> got;
        for (const rm::AlarmEvent &a : rm::alarmsOf(json(param.constData()))) {
            QCOMPARE(a.code, code);
            QCOMPARE(int(a.record.size()), size);
            // The record starts with the channel's index, not its mask bit.
            got.append(qFromLittleEndian<quint32>(a.record.constData()));
        }
        // Comparing the whole list also catches missing or extra events and a wrong order; the
        // loop alone would pass on an empty list.
        QCOMPARE(got, channels);
    }

    void alarmTimeIsTheDeviceClock()
    {
        // 2024-01-01 12:00:00 on the device, sent 14400 s early.
        const qint64 sent = QDateTime(QDate(2024, 1, 1), QTime(12, 0), Qt::UTC).toSecsSinceEpoch() -
                            14400;
        // The time sent is 08:00 UTC; alarmsOf has to add the 4 hours back for the record to read
        // 12:00.
        const QByteArray param = QStringLiteral("{\"ALARMTYPE\":0,\"CMPTYPE\":5,\"CHANNEL\":1,\"CHANNELMASK\":1,\"CURRENTTIME\":%1}")
                                     .arg(sent)
                                     .toUtf8();
        const QByteArray r = rm::alarmsOf(json(param.constData())).value(0).record;
        QCOMPARE(qFromLittleEndian<quint32>(r.constData() + 4), 5u);
        QCOMPARE(qFromLittleEndian<quint16>(r.constData() + 8), quint16(2024));
        // Month, day, hour, minute and second take one byte each: 1, 1, 12, 0, 0. The length is
        // given because the expected bytes contain zeros.
        QCOMPARE(QByteArray(r.constData() + 10, 5), QByteArray("\x01\x01\x0c\x00\x00", 5));
    }

    void frameTime_data()
    {
        QTest::addColumn<QByteArray>("param");
        QTest::addColumn<qint64>("us"); // -1: none
        // Noon plus 8 hours is 20:00, in microseconds. This shift is not the 4 hours used for
        // alarm times.
        const qint64 eight = QDateTime(QDate(2024, 1, 1), QTime(20, 0), Qt::UTC)
                                 .toMSecsSinceEpoch() * 1000;
        QTest::newRow("noon plus the shift") << QByteArray("{\"TIME\":\"20240101120000\"}") << eight;
        QTest::newRow("missing") << QByteArray("{}") << qint64(-1);
        // This text has the right 14 characters, so only the check of its digits can reject it;
        // the next row has digits only but lacks the seconds.
        QTest::newRow("not a time") << QByteArray("{\"TIME\":\"2024010112000x\"}") << qint64(-1);
        QTest::newRow("too short") << QByteArray("{\"TIME\":\"202401011200\"}") << qint64(-1);
    }

    void frameTime()
    {
        QFETCH(QByteArray, param);
        QFETCH(qint64, us);
        QCOMPARE(rm::frameTimeOf(json(param.constData())).value_or(-1), us);
    }

    void monthItems()
    {
        const auto items = rm::monthItemsOf(json(
            "{\"COUNT\":4,\"CALENDER\":[\"20240105\",\"20240112\",\"202401xx\"]}"));
        // COUNT beyond the array is bounded by it; a bad text gives zeros.
        QCOMPARE(items.size(), 3);
        // Byte 7 is the day and bytes 4 and 5 are the year. The unreadable third text keeps its
        // place as an item instead of being dropped.
        QCOMPARE(int(items[0][7]), 5);
        QCOMPARE(int(items[1][7]), 12);
        QCOMPARE(qFromLittleEndian<quint16>(items[1].constData() + 4), quint16(2024));
        QCOMPARE(int(items[2][7]), 0);
    }

    void dayItems()
    {
        const auto items = rm::dayItemsOf(
            json("{\"COUNT\":3,"
                 "\"STARTTIME\":[\"20240105010000\",\"20240105020000\",\"20240105030000\"],"
                 "\"ENDTIME\":[\"20240105013000\",null,\"20240105033000\"],\"TYPE\":[1]}"));
        // The second entry has no end time and is dropped, so items[1] is the third entry, the one
        // beginning at 3 o'clock.
        QCOMPARE(items.size(), 2);
        DODivRecordItem a, b;
        std::memcpy(&a, items[0].constData(), sizeof a);
        std::memcpy(&b, items[1].constData(), sizeof b);
        QCOMPARE(a.size, 28);
        // TYPE 1 becomes record type 2. The TYPE array has no value for the third entry, which
        // gets record type 1.
        QCOMPARE(a.record_type, 2);
        QCOMPARE(b.record_type, 1);
        QCOMPARE(int(b.begin.hour), 3);
        QCOMPARE(int(b.end.minute), 30);
    }

    void progress_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<int>("code"); // 0: no event
        QTest::addColumn<int>("value");
        // 150 of 200 is 75 percent. In the next two rows 100.5 and 125 percent both come out as
        // 100.
        QTest::newRow("three quarters") << QByteArray("{\"STATE\":1,\"TOTALSIZE\":200,\"GETSIZE\":150}") << 295 << 75;
        QTest::newRow("just over") << QByteArray("{\"STATE\":1,\"TOTALSIZE\":200,\"GETSIZE\":201}") << 295 << 100;
        QTest::newRow("far over") << QByteArray("{\"STATE\":1,\"TOTALSIZE\":200,\"GETSIZE\":250}") << 295 << 100;
        // A total of 0 gives no percentage to work out, so no event is made.
        QTest::newRow("size unknown") << QByteArray("{\"STATE\":1,\"TOTALSIZE\":0,\"GETSIZE\":5}") << 0 << 0;
        QTest::newRow("failed") << QByteArray("{\"STATE\":2}") << 293 << 0;
        QTest::newRow("done") << QByteArray("{\"STATE\":3}") << 290 << 0;
        QTest::newRow("other") << QByteArray("{\"STATE\":9}") << 0 << 0;
    }

    void progress()
    {
        QFETCH(QByteArray, reply);
        QFETCH(int, code);
        QFETCH(int, value);
        const auto p = rm::progressOf(json(reply.constData()));
        // No event is folded to code 0 and value 0, which works because the real codes here are
        // 290, 293 and 295.
        QCOMPARE(p ? p->code : 0, code);
        QCOMPARE(p ? p->value : 0, value);
    }

    void coveringFile_data()
    {
        QTest::addColumn<QByteArray>("begin");
        QTest::addColumn<QByteArray>("end");
        QTest::addColumn<QByteArray>("file");
        QTest::newRow("inside the first") << QByteArray("20240105010500") << QByteArray("20240105012000") << QByteArray("a");
        // Both ends of a file's span count as covered.
        QTest::newRow("exactly the second") << QByteArray("20240105020000") << QByteArray("20240105023000") << QByteArray("b");
        // The range starts in a and ends in b. One file has to hold all of it, so the answer is
        // empty.
        QTest::newRow("across both") << QByteArray("20240105012000") << QByteArray("20240105021000") << QByteArray();
    }

    void coveringFile()
    {
        QFETCH(QByteArray, begin);
        QFETCH(QByteArray, end);
        QFETCH(QByteArray, file);
        // The three arrays belong together by index. The middle entry has no start time and must
        // be passed over without shifting the names, or the last span would be given x instead of
        // b.
        const Json::Value reply =
            json("{\"COUNT\":3,\"STARTTIME\":[\"20240105010000\",null,\"20240105020000\"],"
                 "\"ENDTIME\":[\"20240105013000\",\"20240105013000\",\"20240105023000\"],"
                 "\"FILENAME\":[\"a\",\"x\",\"b\"]}");
        QCOMPARE(rm::coveringFileOf(reply, begin, end), file);
    }
};

// The class is declared in a .cpp file, so its moc output has to be included after it.
OCELLUS_TEST_MAIN_CORE(TestSecondReplies)
#include "tst_secondreplies.moc"
