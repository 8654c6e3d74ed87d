// Rules of the device layer that depend on numbers and bytes alone: the
// player's buffering and zoom, the reply text of remote commands, the sizes
// of parameter writes and the analytics overlay store.
#include "device/luinanalysis.h"
#include "device/maker/makerrules.h"
#include "device/paramsizes.h"
#include "device/remotereply.h"
#include "dodiv/dodivparams.h"
#include "support/testhome.h"

#include <QTest>

#include <cstring>
#include <optional>

// Checks pure functions of the device layer row by row, and the analytics store through one
// sequence of calls. Qt Test runs each slot ending in _data first, then the slot it is named after
// once per row, which fetches the columns by the names and types they were added with. The
// optional results are registered as metatypes so that they can be columns. An empty optional in a
// row means that the function must give no answer, which differs from an answer of zeros.
Q_DECLARE_METATYPE(std::optional<Cushion>)
Q_DECLARE_METATYPE(std::optional<ViewCuts>)
Q_DECLARE_METATYPE(std::optional<ParamSizes>)

class TestMakerRules : public QObject
{
    Q_OBJECT
private slots:
    void bufferingLevels_data();
    void bufferingLevels();
    void zoomRectangleToCuts_data();
    void zoomRectangleToCuts();
    void replyText_data();
    void replyText();
    void paramWriteSizes_data();
    void paramWriteSizes();
    void analyticsStore();
};

void TestMakerRules::bufferingLevels_data()
{
    QTest::addColumn<int>("level");
    QTest::addColumn<std::optional<Cushion>>("expected");
    // Level 0 is a known level with an answer of its own, unlike 9 and -1, which give none.
    QTest::newRow("0 switches buffering off") << 0 << std::optional(Cushion{0, 0});
    QTest::newRow("1") << 1 << std::optional(Cushion{1, 300});
    QTest::newRow("6 is the longest") << 6 << std::optional(Cushion{1, 5000});
    // The amounts do not rise with the level: 6 gives 5000 ms, 7 drops to 100.
    QTest::newRow("7 is short") << 7 << std::optional(Cushion{1, 100});
    QTest::newRow("8") << 8 << std::optional(Cushion{1, 200});
    QTest::newRow("9 leaves the player's own") << 9 << std::optional<Cushion>();
    QTest::newRow("-1 too") << -1 << std::optional<Cushion>();
}

void TestMakerRules::bufferingLevels()
{
    QFETCH(int, level);
    QFETCH(std::optional<Cushion>, expected);
    const auto got = cushionForLevel(level);
    // A failed QCOMPARE leaves the slot, so expected is dereferenced below only when both
    // optionals hold a value.
    QCOMPARE(got.has_value(), expected.has_value());
    if (got) {
        QCOMPARE(got->on, expected->on);
        QCOMPARE(got->amountMs, expected->amountMs);
    }
}

void TestMakerRules::zoomRectangleToCuts_data()
{
    QTest::addColumn<QRect>("rect");
    QTest::addColumn<QSize>("window");
    QTest::addColumn<QSize>("picture");
    QTest::addColumn<std::optional<ViewCuts>>("expected");
    // Cuts are counted inwards from each edge, in the order left, right, top, bottom: right is 704
    // - 352 = 352 and bottom is 576 - 288 = 288.
    QTest::newRow("top-left quarter of a D1 window")
        << QRect(QPoint(0, 0), QPoint(352, 288)) << QSize(704, 576) << QSize(704, 576)
        << std::optional(ViewCuts{0, 352, 0, 288});
    QTest::newRow("the whole window cuts nothing")
        << QRect(QPoint(0, 0), QPoint(704, 576)) << QSize(704, 576) << QSize(704, 576)
        << std::optional(ViewCuts{0, 0, 0, 0});
    // Cuts are in picture pixels, here twice the window's: left 88 * 2 = 176, right (352 - 264) *
    // 2 = 176, top 72 * 2 = 144, bottom (288 - 216) * 2 = 144.
    QTest::newRow("a small window on a large picture")
        << QRect(QPoint(88, 72), QPoint(264, 216)) << QSize(352, 288) << QSize(704, 576)
        << std::optional(ViewCuts{176, 176, 144, 144});
    QTest::newRow("no picture yet") << QRect(QPoint(0, 0), QPoint(10, 10)) << QSize(704, 576)
                                    << QSize(0, 0) << std::optional<ViewCuts>();
}

void TestMakerRules::zoomRectangleToCuts()
{
    QFETCH(QRect, rect);
    QFETCH(QSize, window);
    QFETCH(QSize, picture);
    QFETCH(std::optional<ViewCuts>, expected);
    // A QRect made from two points gives the second back unchanged as right() and bottom(). Made
    // from a size of 704 it would give 703, and the whole window would no longer cut nothing.
    const DevRect r{rect.left(), rect.top(), rect.right(), rect.bottom()};
    const auto got =
        zoomCuts(r, window.width(), window.height(), picture.width(), picture.height());
    QCOMPARE(got.has_value(), expected.has_value());
    if (got) {
        QCOMPARE(got->left, expected->left);
        QCOMPARE(got->right, expected->right);
        QCOMPARE(got->top, expected->top);
        QCOMPARE(got->bottom, expected->bottom);
    }
}

void TestMakerRules::replyText_data()
{
    QTest::addColumn<QByteArray>("block");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<int>("code");
    QTest::addColumn<QByteArray>("text");
    // The length is explicit because the zero bytes would otherwise end the literal. The code is
    // read low byte first, giving 7.
    const QByteArray code7("\x07\x00\x00\x00", 4);
    QTest::newRow("terminated text")
        << code7 + QByteArray("OK\0junk", 7) << true << 7 << QByteArray("OK");
    QTest::newRow("text filling the block is cut at its end")
        << code7 + QByteArray(60, 'A') << true << 7 << QByteArray(60, 'A');
    QTest::newRow("code alone") << code7 << true << 7 << QByteArray();
    // Three bytes cannot hold the code, so it stays 0 although the first byte is 7.
    QTest::newRow("shorter than its code")
        << QByteArray("\x07\x00\x00", 3) << false << 0 << QByteArray();
}

void TestMakerRules::replyText()
{
    QFETCH(QByteArray, block);
    QFETCH(bool, valid);
    QFETCH(int, code);
    QFETCH(QByteArray, text);
    // Bytes follow the block in memory: a read past its received length
    // would take them into the text.
    const QByteArray memory = block + QByteArray(16, 'B');
    // fromRawData copies nothing, so memory must outlive exact. A plain QByteArray keeps a zero
    // behind its data, which would end an overrun unnoticed.
    const QByteArray exact = QByteArray::fromRawData(memory.constData(), block.size());
    const RemoteReply reply = readRemoteReply(exact);
    QCOMPARE(reply.valid, valid);
    QCOMPARE(reply.code, code);
    QCOMPARE(reply.text, text);
}

void TestMakerRules::paramWriteSizes_data()
{
    QTest::addColumn<int>("id");
    QTest::addColumn<int>("headWord");
    QTest::addColumn<std::optional<ParamSizes>>("expected");
    QTest::newRow("accounts: head and elements")
        << int(DODIV_PARAM_USERS) << 48 << std::optional(ParamSizes{48, 272});
    // A head word of 0 makes the test pass no head at all, and the element size must still be
    // found.
    QTest::newRow("colours: elements only")
        << int(DODIV_PARAM_COLOR) << 0 << std::optional(ParamSizes{0, 16});
    QTest::newRow("system record")
        << int(DODIV_PARAM_SYSTEM) << 160 << std::optional(ParamSizes{160, 0});
    QTest::newRow("its older short form")
        << int(DODIV_PARAM_SYSTEM) << 72 << std::optional(ParamSizes{72, 0});
    // The head's first word is accepted for this id as 160 or 72, while 4096 yields no sizes.
    QTest::newRow("a head of no known form")
        << int(DODIV_PARAM_SYSTEM) << 4096 << std::optional<ParamSizes>();
    QTest::newRow("an id the client does not know") << 999 << 64 << std::optional<ParamSizes>();
}

void TestMakerRules::paramWriteSizes()
{
    QFETCH(int, id);
    QFETCH(int, headWord);
    QFETCH(std::optional<ParamSizes>, expected);
    const qint32 head[1] = {headWord};
    // The leading :: is needed because the slot of the same name hides the free function inside
    // the class.
    const auto got = ::paramWriteSizes(id, headWord ? head : nullptr);
    QCOMPARE(got.has_value(), expected.has_value());
    if (got) {
        QCOMPARE(got->headSize, expected->headSize);
        QCOMPARE(got->elementSize, expected->elementSize);
    }
}

void TestMakerRules::analyticsStore()
{
    LUInAnalysis store;
    QVERIFY(!store.hasPeaData());
    QVERIFY(!store.hasOscData());

    PeaArea area;
    std::memset(&area, 0, sizeof area);
    area.values[15] = -3;
    // Areas without lines are enough to count as data, and the other kind of data stays absent.
    store.setPeaData({}, {area});
    QVERIFY(store.hasPeaData());
    QVERIFY(!store.hasOscData());

    QVector<PeaLine> lines;
    QVector<PeaArea> areas;
    store.getPeaData(lines, areas);
    QCOMPARE(areas.size(), 1);
    // Changes to the vectors handed out must not reach the store: the second read still finds no
    // line and -3, not 99.
    areas[0].values[15] = 99;
    lines.append(PeaLine{});
    QVector<PeaLine> linesAgain;
    QVector<PeaArea> areasAgain;
    store.getPeaData(linesAgain, areasAgain);
    QVERIFY(linesAgain.isEmpty());
    QCOMPARE(areasAgain[0].values[15], qint16(-3));
}

OCELLUS_TEST_MAIN_CORE(TestMakerRules)
#include "tst_makerrules.moc"
