// The second family's command library without a device: its framing,
// commands it must refuse before anything reaches a network, and its end.
#include "support/testhome.h"

#include "avapi/avapi.h"
#include "napi/napi.h"
#include "napi/napiwire.h"
#include "testmedia/testmedia.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <cstring>

using namespace napi::wire;

// The command tests share the library's global state, so those that send INIT end it again with
// UNINIT. nothingBeforeInit is declared last and relies on that: it expects a library that is not
// running.
class TestNapi : public QObject
{
    Q_OBJECT
private slots:
    void framesSplitAnywhere()
    {
        // The media bytes contain a zero, hence their explicit length of 10. It shows that the
        // payload is carried by length and not cut at the first zero.
        const std::string bytes = encode(Command, 7, "{\"KEY\":\"X\"}") +
                                  encodeMedia(3, 2, std::string("frame\0data", 10));
        // Every split point gives the same two frames.
        for (size_t cut = 0; cut <= bytes.size(); ++cut) {
            // The cut runs from 0 to the full size inclusive, so one of the two appends is empty
            // at either end. Draining between them makes the reader hand out a frame finished by
            // the first part while it keeps an incomplete one for the second.
            FrameReader reader;
            reader.append(bytes.data(), cut);
            Frame f;
            std::vector<Frame> got;
            while (reader.next(&f) == FrameReader::Ok)
                got.push_back(f);
            reader.append(bytes.data() + cut, bytes.size() - cut);
            while (reader.next(&f) == FrameReader::Ok)
                got.push_back(f);
            QCOMPARE(got.size(), size_t(2));
            QCOMPARE(got[0].seq, 7u);
            uint32_t stream = 0, channel = 0;
            std::string_view media;
            QVERIFY(decodeMedia(got[1].payload, &stream, &channel, &media));
            QCOMPARE(stream, 3u);
            QCOMPARE(channel, 2u);
            QCOMPARE(media, std::string_view("frame\0data", 10));
        }
    }

    void badFrames_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("result");
        const std::string good = encode(Reply, 1, "{}");
        QByteArray badMagic = QByteArray::fromStdString(good);
        badMagic[0] = 'X';
        QByteArray badVersion = QByteArray::fromStdString(good);
        badVersion[4] = 2;
        // The first 12 bytes stay as encoded and the last four of the 16-byte header become a huge
        // length. With no payload behind it, the reader must refuse on the header alone instead of
        // asking for more.
        QByteArray tooLong = QByteArray::fromStdString(good).left(12);
        tooLong.append("\xff\xff\xff\x7f", 4);
        QTest::newRow("wrong magic") << badMagic << int(FrameReader::Bad);
        QTest::newRow("unknown version") << badVersion << int(FrameReader::Bad);
        QTest::newRow("length beyond the limit") << tooLong << int(FrameReader::Bad);
        // 15 bytes end one short of the header, so its length is not yet complete and the reader
        // can only wait. The next row lacks just the final byte of the frame, with the same
        // result.
        QTest::newRow("header only") << QByteArray::fromStdString(good).left(15)
                                     << int(FrameReader::NeedMore);
        QTest::newRow("payload cut") << QByteArray::fromStdString(good).chopped(1)
                                     << int(FrameReader::NeedMore);
    }

    void badFrames()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, result);
        FrameReader reader;
        reader.append(bytes.constData(), size_t(bytes.size()));
        Frame f;
        QCOMPARE(int(reader.next(&f)), result);
    }

    // Stream and channel are two 32-bit numbers, eight bytes together, so seven cannot hold them.
    void shortMediaRefused()
    {
        uint32_t stream = 0, channel = 0;
        std::string_view media;
        QVERIFY(!decodeMedia(std::string("1234567"), &stream, &channel, &media));
    }

    // Output is in lower case, while input may be in upper case. A character that is no hex digit,
    // or an odd number of digits, gives an empty result instead of the part decoded so far.
    void hex()
    {
        QCOMPARE(toHex(std::string("\x01\xab", 2)), std::string("01ab"));
        QCOMPARE(fromHex("01AB"), std::string("\x01\xab", 2));
        QVERIFY(fromHex("0g").empty());
        QVERIFY(fromHex("abc").empty());
    }

    void commandsRefused_data()
    {
        QTest::addColumn<QByteArray>("command");
        QTest::newRow("not JSON") << QByteArray("LOGIN");
        QTest::newRow("no key") << QByteArray("{\"PARAM\":{}}");
        QTest::newRow("key not text") << QByteArray("{\"KEY\":5}");
        QTest::newRow("unknown key") << QByteArray("{\"KEY\":\"FORMAT\",\"PARAM\":{}}");
        QTest::newRow("login without address") << QByteArray("{\"KEY\":\"LOGIN\",\"PARAM\":{\"DEVPORT\":1}}");
        QTest::newRow("login with port 0") << QByteArray("{\"KEY\":\"LOGIN\",\"PARAM\":{\"DEVIP\":\"127.0.0.1\",\"DEVPORT\":0}}");
        // The handles in this and the next two rows are made up: right after INIT no login, player
        // or download has been started that they could name.
        QTest::newRow("unknown login") << QByteArray("{\"KEY\":\"GETCHANNELINFO\",\"PARAM\":{\"HDEV\":12345}}");
        QTest::newRow("unknown play handle") << QByteArray("{\"KEY\":\"GETDECODER\",\"PARAM\":{\"HPLAY\":99}}");
        QTest::newRow("unknown download") << QByteArray("{\"KEY\":\"GETPROGRESS\",\"PARAM\":{\"HCOM\":99}}");
        QTest::newRow("param not an object") << QByteArray("{\"KEY\":\"LOGOUT\",\"PARAM\":[1]}");
    }

    void commandsRefused()
    {
        QFETCH(QByteArray, command);
        // The library is started first, so that the refusal is down to the command and not to a
        // missing INIT.
        QCOMPARE(NAPI_JsonCommand("{\"KEY\":\"INIT\"}", nullptr, nullptr, 0, nullptr), NAPI_OK);
        uint32_t handle = 77;
        char reply[64];
        // Filled with 'x' so that the zero checked below must have been written by the call: a
        // refused command leaves an empty reply, not old buffer contents.
        std::memset(reply, 'x', sizeof reply);
        QCOMPARE(NAPI_JsonCommand(command.constData(), &handle, reply, sizeof reply, nullptr),
                 NAPI_FAIL);
        QCOMPARE(reply[0], '\0');
        NAPI_JsonCommand("{\"KEY\":\"UNINIT\"}", nullptr, nullptr, 0, nullptr);
    }

    // A local file still playing when the library ends is closed with it:
    // its position reports stop, and its player is gone.
    void filesEndWithTheLibrary()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("loop.264"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        const auto loop = testmedia::VideoLoop::get(testmedia::Resolution::CIF, 1);
        // The encoded frames are written back to back as a raw stream. Four rounds make the file
        // four times as long as the loop, which gives playback more to run through.
        for (int round = 0; round < 4; ++round) {
            for (const testmedia::EncodedFrame &frame : loop->frames())
                file.write(reinterpret_cast<const char *>(frame.data.data()),
                           qint64(frame.data.size()));
        }
        // Closing flushes buffered data, so the player, which opens the file by its path, finds
        // all of it.
        file.close();

        QCOMPARE(NAPI_JsonCommand("{\"KEY\":\"INIT\"}", nullptr, nullptr, 0, nullptr), NAPI_OK);
        std::atomic<int> reports{0};
        // Without a capture the lambda converts to a plain function pointer, so the counter
        // travels through the user argument. It is atomic because the callback may run on another
        // thread while the test reads it. Reports of other types are not counted.
        const NAV_Callback onReport = [](int32_t type, void *user, const void *, int32_t,
                                         int32_t) -> int32_t {
            if (type == 2)
                ++*static_cast<std::atomic<int> *>(user);
            return 0;
        };
        const uint32_t player =
            NAV_PlayFile(QFile::encodeName(path).constData(), nullptr, onReport, &reports);
        QVERIFY(player);
        // Waits until a report has arrived. Otherwise a player that had not begun reporting would
        // pass the silence check at the end.
        QTRY_VERIFY(reports.load() > 0);
        NAPI_JsonCommand("{\"KEY\":\"UNINIT\"}", nullptr, nullptr, 0, nullptr);
        // Read after UNINIT returns, so reports made while it was closing the player are included
        // and do not upset the last comparison. At one per 250 ms, the 600 ms wait covers two
        // further reports.
        const int told = reports.load();
        QCOMPARE(NAV_Close(player), 1);
        // Reports came four times a second: one more would show within this
        // span, and nothing else marks "none".
        QTest::qWait(600);
        QCOMPARE(reports.load(), told);
    }

    // The command is complete, with an address and a nonzero port, so nothing in its form calls
    // for refusal. The login must fail and leave no handle behind.
    void nothingBeforeInit()
    {
        uint32_t handle = 0;
        int32_t error = 0;
        QCOMPARE(NAPI_JsonCommand("{\"KEY\":\"LOGIN\",\"PARAM\":{\"DEVIP\":\"127.0.0.1\",\"DEVPORT\":9}}",
                                  &handle, nullptr, 0, &error),
                 NAPI_FAIL);
        QCOMPARE(handle, 0u);
    }
};

OCELLUS_TEST_MAIN_CORE(TestNapi)
#include "tst_napi.moc"
