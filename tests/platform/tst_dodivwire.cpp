/*
 * Checks the binary framing that the dodiv code speaks, together with its parameter tables and
 * login proofs, entirely in memory. Frames built by Writer go through FrameReader, which cuts a
 * byte stream back into Message objects however the bytes were split. Broken frames are put
 * together by hand with header() and field(), because their lengths and versions have to disagree
 * with the bytes that follow. Tests share no state: each builds its own frames and readers, so
 * they can be reordered freely.
 */
#include "support/testhome.h"

#include "dodiv/auth.h"
#include "dodiv/wire.h"

#include <QTest>

#include <algorithm>
#include <cstring>

using namespace dodiv;

namespace {

// Builds the fixed 16-byte frame header: magic at offset 0, version at 4, kind at 6 with its low
// byte first, sequence number at 8 and payload length at 12. Byte 5 stays zero. The length is
// taken as given, so a test can announce more payload than it sends.
std::string header(uint32_t magic, uint8_t version, uint16_t kind, uint32_t seq, uint32_t length)
{
    std::string h(16, '\0');
    wire::writeU32(h.data(), magic);
    h[4] = char(version);
    h[6] = char(kind & 0xff);
    h[7] = char(kind >> 8);
    wire::writeU32(h.data() + 8, seq);
    wire::writeU32(h.data() + 12, length);
    return h;
}

// Builds one payload field: a two-byte tag, low byte first, a four-byte length, then the value.
// claimedLength is written without comparing it to value.size(), which lets a test make a field
// that points past its payload.
std::string field(uint16_t tag, std::string_view value, uint32_t claimedLength)
{
    std::string f(6, '\0');
    f[0] = char(tag & 0xff);
    f[1] = char(tag >> 8);
    wire::writeU32(f.data() + 2, claimedLength);
    return f + std::string(value);
}

} // namespace

// Qt Test runs the private slots in order of declaration and feeds a slot once per row from the
// slot of the same name ending in _data. A failed QVERIFY or QCOMPARE returns from the slot at
// once.
class TestDodivWire : public QObject
{
    Q_OBJECT

private slots:
    void roundTripSurvivesAnySplit()
    {
        // The explicit length keeps the leading zero byte; without it the string would end before
        // its first character.
        const std::string blob("\0\1\2\3binary", 10);
        wire::Writer w(wire::ParamReply, 77);
        w.u32(wire::TStatus, 0)
            .bytes(wire::THead, blob)
            .bytes(wire::TElements, "")
            .u32(wire::TCode, 5)
            .u32(wire::TCode, 6);
        const std::string frame = w.finish();
        const std::string stream = frame + frame;

        // Byte by byte and in one piece must give the same two messages.
        for (size_t chunk : {size_t(1), size_t(7), stream.size()}) {
            wire::FrameReader reader;
            std::vector<wire::Message> got;
            for (size_t pos = 0; pos < stream.size(); pos += chunk) {
                reader.append(stream.data() + pos, std::min(chunk, stream.size() - pos));
                wire::Message m;
                // Drained in a loop because one append can complete several frames: with the whole
                // stream as one chunk, both arrive together. With chunks of 1 or 7 bytes even the
                // 16-byte header is split, and most appends yield nothing.
                while (reader.next(&m) == wire::FrameReader::Ok)
                    got.push_back(m);
            }
            QCOMPARE(got.size(), size_t(2));
            for (const auto &m : got) {
                QCOMPARE(m.kind, uint16_t(wire::ParamReply));
                QCOMPARE(m.seq, 77u);
                QCOMPARE(m.u32(wire::TStatus), std::optional<uint32_t>(0));
                QVERIFY(m.bytes(wire::THead) == blob);
                QVERIFY(m.has(wire::TElements));
                QVERIFY(m.bytes(wire::TElements).empty());
                // A tag may repeat within a message. all() returns both values, while u32()
                // answers with the first one written, 5 and not 6.
                QCOMPARE(m.all(wire::TCode).size(), size_t(2));
                QCOMPARE(m.u32(wire::TCode), std::optional<uint32_t>(5));
            }
            QCOMPARE(reader.buffered(), size_t(0));
        }
    }

    void readIntoTheReaderWithOneMessage_data()
    {
        QTest::addColumn<int>("chunk");
        QTest::newRow("byte by byte") << 1;
        QTest::newRow("odd pieces") << 4093;
        QTest::newRow("more than the reader keeps before compacting") << 200000;
    }

    // A socket reads into the reader's room, and one Message takes every
    // frame in turn: each must carry its own fields and bytes only, across
    // growth and compaction of the reader's buffer.
    void readIntoTheReaderWithOneMessage()
    {
        QFETCH(int, chunk);
        std::vector<std::string> payloads;
        std::string stream;
        for (int i = 0; i < 12; ++i) {
            wire::Writer w(wire::MediaData, uint32_t(i));
            // Frames 0, 3, 6 and 9 carry about 70000 bytes, the rest little more than 100, so
            // large and small frames alternate in one buffer. The letter changes per frame, so
            // bytes left over from another frame would show up in the payload comparison.
            std::string data(size_t(i % 3 == 0 ? 70000 + i : 100 + i), char('a' + i));
            if (i % 2 == 0)
                w.u32(wire::TChannel, uint32_t(i));
            w.bytes(wire::TData, data);
            const std::string frame = w.finish();
            payloads.push_back(frame.substr(wire::HeaderSize));
            stream += frame;
        }
        wire::FrameReader reader;
        wire::Message m;
        size_t next = 0;
        for (size_t pos = 0; pos < stream.size();) {
            // Room is requested anew for each read, since the buffer may have moved after the last
            // one. It may offer more than was asked for, so n is also capped by the chunk and by
            // what is left of the stream, and commit() is told just the bytes copied.
            const auto room = reader.room(size_t(chunk));
            QVERIFY(room.size >= size_t(chunk));
            const size_t n = std::min({size_t(chunk), room.size, stream.size() - pos});
            std::memcpy(room.data, stream.data() + pos, n);
            reader.commit(n);
            pos += n;
            while (reader.next(&m) == wire::FrameReader::Ok) {
                // Guards the index into payloads below: a surplus frame fails here instead of
                // reading past the end.
                QVERIFY(next < payloads.size());
                QCOMPARE(m.seq, uint32_t(next));
                QVERIFY(m.payload() == payloads[next]);
                QCOMPARE(m.has(wire::TChannel), next % 2 == 0);
                // Catches fields surviving in the reused Message: frame 0 has a channel and data,
                // so frame 1 must drop back to one field.
                QCOMPARE(m.fields().size(), size_t(next % 2 == 0 ? 2 : 1));
                ++next;
            }
        }
        QCOMPARE(next, payloads.size());
        QCOMPARE(reader.buffered(), size_t(0));
    }

    // Values of three and five bytes sit on either side of the four a u32 needs. The frame itself
    // still decodes; it is the typed read that yields nothing, and u32Or() then gives its
    // fallback.
    void fixedWidthFieldsRequireTheirWidth()
    {
        wire::Writer w(wire::Result, 1);
        w.bytes(wire::TStatus, "abc").bytes(wire::TCode, "abcde");
        wire::FrameReader reader;
        const std::string frame = w.finish();
        reader.append(frame.data(), frame.size());
        wire::Message m;
        QCOMPARE(reader.next(&m), wire::FrameReader::Ok);
        QVERIFY(!m.u32(wire::TStatus));
        QVERIFY(!m.u32(wire::TCode));
        QCOMPARE(m.u32Or(wire::TStatus, 9), 9u);
    }

    void malformedStreams_data()
    {
        QTest::addColumn<QByteArray>("stream");
        QTest::addColumn<bool>("bad"); // false: still waiting for more bytes

        const std::string goodField = field(1, "abcd", 4);
        auto make = [](const std::string &s) { return QByteArray(s.data(), int(s.size())); };
        QTest::newRow("bad magic") << make(header(0x12345678, 1, 1, 0, 0)) << true;
        QTest::newRow("unknown version") << make(header(wire::Magic, 2, 1, 0, 0)) << true;
        // No payload follows, so the verdict has to come from the header alone. A reader that
        // waited for the announced bytes would report NeedMore here.
        QTest::newRow("payload above the limit")
            << make(header(wire::Magic, 1, 1, 0, wire::MaxPayload + 1)) << true;
        QTest::newRow("field longer than payload")
            << make(header(wire::Magic, 1, 1, 0, 10) + field(1, "abcd", 200)) << true;
        // The good field takes 6 + 4 = 10 bytes of the announced 13, leaving three, too few for
        // another six-byte field prefix.
        QTest::newRow("truncated field header")
            << make(header(wire::Magic, 1, 1, 0, 13) + goodField + "xxx") << true;
        // Added in 32 bits, 0xfffffffe + 6 wraps round to 4, which would seem to fit the 10-byte
        // payload. The bounds check must not be fooled by that sum.
        QTest::newRow("field length near 4 GiB")
            << make(header(wire::Magic, 1, 1, 0, 10) + field(1, "abcd", 0xfffffffe)) << true;
        QTest::newRow("header only, payload missing")
            << make(header(wire::Magic, 1, 1, 0, 10)) << false;
        QTest::newRow("half a header")
            << make(header(wire::Magic, 1, 1, 0, 0).substr(0, 9)) << false;
    }

    void malformedStreams()
    {
        QFETCH(QByteArray, stream);
        QFETCH(bool, bad);
        wire::FrameReader reader;
        reader.append(stream.constData(), size_t(stream.size()));
        wire::Message m;
        QCOMPARE(reader.next(&m), bad ? wire::FrameReader::Bad : wire::FrameReader::NeedMore);
    }

    // The inclusive loop bound makes MaxFields + 1 empty fields of six bytes each. The header
    // states their true total length, so the number of fields is what gets the frame refused.
    void tooManyFieldsIsRejected()
    {
        std::string payload;
        for (size_t i = 0; i <= wire::MaxFields; ++i)
            payload += field(1, "", 0);
        const std::string frame = header(wire::Magic, 1, 1, 0, uint32_t(payload.size())) + payload;
        wire::FrameReader reader;
        reader.append(frame.data(), frame.size());
        wire::Message m;
        QCOMPARE(reader.next(&m), wire::FrameReader::Bad);
    }

    // The value alone fills MaxPayload, so its field prefix takes the payload over the limit. The
    // writer reports this with an empty string.
    void oversizedWriterGivesNoFrame()
    {
        wire::Writer w(wire::PushData);
        const std::string big(wire::MaxPayload, 'x');
        w.bytes(wire::TData, big);
        QVERIFY(w.finish().empty());
    }

    // A field written from two pieces and a frame taken out of the writer
    // are byte for byte what the joined field and finish() give.
    void piecesAndTakeGiveTheSameFrame()
    {
        const std::string head("\x52\x44\0\x4e", 4);
        const std::string tail(3000, '\7');
        wire::Writer joined(wire::MediaData, 9);
        joined.bytes(wire::TData, head + tail).u32(wire::TPiece, 2);
        wire::Writer pieces(wire::MediaData, 9);
        pieces.bytes(wire::TData, head.data(), head.size(), tail.data(), tail.size())
            .u32(wire::TPiece, 2);
        const std::string expected = joined.finish();
        // finish() has to leave the writer's contents intact, because take() is called on the same
        // writer next and must give the same bytes.
        QCOMPARE(pieces.finish(), expected);
        QCOMPARE(pieces.take(), expected);

        wire::Writer big(wire::MediaData);
        // Either half fits by itself, but two of MaxPayload / 2 + 1 exceed the limit, so the check
        // must count both pieces.
        const std::string half(wire::MaxPayload / 2 + 1, 'x');
        big.bytes(wire::TData, half.data(), half.size(), half.data(), half.size());
        QVERIFY(big.take().empty());
    }

    // Unlike the stream reader, decodeDatagram() neither waits for a missing byte nor leaves a
    // surplus one for later: both are failures.
    void datagramMustBeExactlyOneFrame()
    {
        wire::Writer w(wire::SearchReply);
        w.bytes(wire::TRecord, std::string(448, 'r'));
        const std::string frame = w.finish();
        wire::Message m;
        QVERIFY(wire::decodeDatagram(frame.data(), frame.size(), &m));
        QCOMPARE(m.bytes(wire::TRecord).size(), size_t(448));
        const std::string longer = frame + "x";
        QVERIFY(!wire::decodeDatagram(longer.data(), longer.size(), &m));
        QVERIFY(!wire::decodeDatagram(frame.data(), frame.size() - 1, &m));
    }

    void paramTableRoundTrip()
    {
        std::vector<wire::ParamDescriptor> table(2);
        table[0] = {505, 48, 0, 272, wire::List, wire::CanQuery | wire::CanSet, 0xffff};
        table[1] = {508, 0, 0, 16, wire::PerChannel, wire::CanQuery, 4};
        std::vector<wire::ParamDescriptor> back;
        QVERIFY(wire::decodeParamTable(wire::encodeParamTable(table), &back));
        QCOMPARE(back.size(), size_t(2));
        // 272 does not fit in one byte: were its high byte lost on the way, 16 would come back.
        QCOMPARE(back[0].elementSize, 272u);
        QCOMPARE(back[1].selectorOffset, uint16_t(4));
        QVERIFY(!wire::decodeParamTable(std::string(19, '\0'), &back));
    }

    // Each of the first comparisons changes a single argument. In the later pair the parts "ab",
    // "c" and "a", "bc" join to the same text, so plain concatenation before hashing would give
    // equal proofs.
    void proofsBindEveryInput()
    {
        const std::string a = auth::loginProof("secret", "n1", "c1", "admin");
        QCOMPARE(a.size(), size_t(32));
        QVERIFY(auth::equal(a, auth::loginProof("secret", "n1", "c1", "admin")));
        QVERIFY(!auth::equal(a, auth::loginProof("secreT", "n1", "c1", "admin")));
        QVERIFY(!auth::equal(a, auth::loginProof("secret", "n2", "c1", "admin")));
        QVERIFY(!auth::equal(a, auth::loginProof("secret", "n1", "c1", "admin2")));
        // Moving a byte between parts changes the proof.
        QVERIFY(!auth::equal(auth::loginProof("p", "ab", "c", "u"),
                             auth::loginProof("p", "a", "bc", "u")));
        // A matching prefix is not enough: 31 of the 32 bytes must compare as different.
        QVERIFY(!auth::equal(a, a.substr(0, 31)));
    }
};

OCELLUS_TEST_MAIN_CORE(TestDodivWire)
#include "tst_dodivwire.moc"
