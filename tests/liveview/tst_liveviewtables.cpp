// The live view's rules that need no device: split layouts and their
// catalogue, the preview registry, zoom rectangles, the zero-channel
// mosaic, status mark boxes, colour channel selection and drag payloads.

#include "livepreview/paneshapes.h"
#include "livepreview/previewregistry.h"
#include "livepreview/previewvideo.h"
#include "mediaui/luvideoscreenlayout.h"
#include "mediaui/mimedata.h"

#include "data/lugroupchannel.h"
#include "device/ludevice.h"

#include <QApplication>
#include <QTest>

#include <memory>

using namespace paneshapes;

namespace {

using Merges = QList<QList<int>>; // {row, col, n} each

// Writes the grid as text so that a failed comparison shows its whole shape: one number per cell,
// with a slash closing each row. A merged block shows its size at its top left cell and 0 in the
// cells it covers, and an unmerged cell shows 1. A 3 x 3 grid with a block of 2 at the top left
// reads 201/001/111/.
QString cellsOf(const LUVideoScreenLayout &layout)
{
    quint8 rows = 0, cols = 0;
    layout.getSize(rows, cols);
    QString text;
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < cols; ++c)
            text += QString::number(layout.cellAt(r, c));
        text += QLatin1Char('/');
    }
    return text;
}

// Fake panes: the registry only keeps and compares the pointers.
PreviewVideo *pane(int n)
{
    // The addresses are distinct and not null for n from 1, and no object lives there, so these
    // pointers must never be dereferenced. pane(0) would be null, which is why the tables use 0
    // for "none" and the checks turn it into nullptr themselves.
    return reinterpret_cast<PreviewVideo *>(quintptr(0x1000 * n));
}

} // namespace

// Qt Test runs each private slot as a test; a slot whose name ends in _data fills the table for
// its namesake, which then runs once per row. The column names there must match the QFETCH names.
// Most rows stand alone, but the preview registry outlives a row, so registry() has to empty it
// again.
class TestLiveViewTables : public QObject
{
    Q_OBJECT
private slots:
    void catalogueWindowCounts()
    {
        LUVideoScreenLayoutManager *manager = LUVideoScreenLayoutManager::instance();
        QVERIFY(manager);
        QCOMPARE(manager, LUVideoScreenLayoutManager::instance());
        // The comparison covers order as well as content, because layouts are fetched by index.
        // The count alone does not identify a layout: 10 and 13 each occur twice.
        const QList<int> want{1, 4, 6, 8, 9, 10, 10, 13, 13, 14, 16, 17, 19, 22, 25, 32, 64, 128};
        QList<int> counts;
        for (int i = 0; i < manager->layoutCount(); ++i)
            counts << manager->layoutAt(i)->windowCount();
        QCOMPARE(counts, want);
        // Layout 7's large window is the sixth, at row 1, column 1.
        QCOMPARE(manager->layoutAt(7)->cellAt(1, 1), quint8(2));
        // A covered cell reads 0, so this shows that the block anchored at row 1, column 1 reaches
        // row 2, column 2.
        QCOMPARE(manager->layoutAt(7)->cellAt(2, 2), quint8(0));
    }

    void merges_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<Merges>("merges");
        QTest::addColumn<QString>("cells");
        QTest::newRow("fresh 3 x 3") << 3 << Merges{} << "111/111/111/";
        QTest::newRow("one block") << 3 << Merges{{0, 0, 2}} << "201/001/111/";
        QTest::newRow("the same merge twice") << 3 << Merges{{0, 0, 2}, {0, 0, 2}}
                                              << "201/001/111/";
        // A second merge from the same anchor may enlarge the block, and the result must equal a
        // single merge at the final size, which the next row checks.
        QTest::newRow("a block grows") << 5 << Merges{{0, 0, 2}, {0, 0, 3}}
                                       << "30011/00011/00011/11111/11111/";
        QTest::newRow("grown equals merged at once") << 5 << Merges{{0, 0, 3}}
                                                     << "30011/00011/00011/11111/11111/";
        // The second block would fit inside the 4 x 4 grid, covering rows and columns 1 to 2, so
        // only its overlap with the first block at cell (1, 1) can refuse it. The first block must
        // stay whole.
        QTest::newRow("overlap refused") << 4 << Merges{{0, 0, 2}, {1, 1, 2}}
                                         << "2011/0011/1111/1111/";
        // Columns 2 and 3 would be needed, but the last column is 2. A refused merge leaves the
        // grid untouched rather than clipping the block.
        QTest::newRow("crosses the right edge") << 3 << Merges{{0, 2, 2}} << "111/111/111/";
        QTest::newRow("crosses the bottom edge") << 3 << Merges{{2, 0, 2}} << "111/111/111/";
        QTest::newRow("anchor outside") << 3 << Merges{{3, 0, 1}, {0, 3, 2}} << "111/111/111/";
        QTest::newRow("anchor inside a block") << 3 << Merges{{0, 0, 2}, {1, 1, 2}}
                                               << "201/001/111/";
    }

    void merges()
    {
        QFETCH(int, size);
        QFETCH(Merges, merges);
        QFETCH(QString, cells);
        // The casts are required: brace initialisation does not allow an int variable to narrow to
        // quint8.
        LUVideoScreenLayout layout{quint8(size), quint8(size)};
        for (const QList<int> &m : merges)
            layout.merge(quint8(m[0]), quint8(m[1]), quint8(m[2]));
        QCOMPARE(cellsOf(layout), cells);
        // Reading outside the grid gives 0, the same value as a covered cell, so 0 alone does not
        // tell a caller which of the two it met.
        QCOMPARE(layout.cellAt(size, 0), quint8(0));
        QCOMPARE(layout.cellAt(0, -1), quint8(0));
    }

    void registry_data()
    {
        // Steps: "+c p" registers node c for pane p, "-c p" pane p gives
        // node c up. Nodes 1 and 2 show channel 3 of device 10 (the device
        // in two groups); node 3 has device ID -1, node 4 no device.
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QList<int>>("byNode");  // pane of nodes 1..4, 0 none
        QTest::addColumn<int>("byDeviceChannel"); // pane of {10, 3}
        QTest::newRow("nothing registered") << QStringList{} << QList<int>{0, 0, 0, 0} << 0;
        QTest::newRow("first pane stays")
            << QStringList{"+1 1", "+1 2"} << QList<int>{1, 0, 0, 0} << 1;
        // Nodes 1 and 2 share the key {10, 3} but keep separate entries by node, so the later
        // registration replaces only the pane found by device and channel.
        QTest::newRow("two nodes, last registered wins the key")
            << QStringList{"+1 1", "+2 2"} << QList<int>{1, 2, 0, 0} << 2;
        QTest::newRow("the older node leaving keeps the key")
            << QStringList{"+1 1", "+2 2", "-1 1"} << QList<int>{0, 2, 0, 0} << 2;
        // The key is not handed back to pane 1, although node 1 is still registered and shows the
        // same channel.
        QTest::newRow("the key goes with its own pane")
            << QStringList{"+1 1", "+2 2", "-2 2"} << QList<int>{1, 0, 0, 0} << 0;
        QTest::newRow("another pane's removal leaves both")
            << QStringList{"+1 1", "-1 2"} << QList<int>{1, 0, 0, 0} << 1;
        QTest::newRow("no device or ID -1: found by node only")
            << QStringList{"+3 3", "+4 4"} << QList<int>{0, 0, 3, 4} << 0;
    }

    void registry()
    {
        QFETCH(QStringList, steps);
        QFETCH(QList<int>, byNode);
        QFETCH(int, byDeviceChannel);
        // Declared before the nodes so that the devices are destroyed after them; the nodes hold
        // plain pointers to these locals.
        LUDevice device, unsaved;
        device.ID = 10;
        unsaved.ID = -1;
        std::unique_ptr<LUGroupChannel> nodes[4];
        for (auto &node : nodes) {
            node = std::make_unique<LUGroupChannel>(nullptr);
            node->NO = 3;
        }
        nodes[0]->realDevice = &device;
        nodes[1]->realDevice = &device;
        nodes[2]->realDevice = &unsaved;
        for (const QString &step : steps) {
            // Character 1 is the node, a single digit, and the pane number starts at character 3.
            // Nodes count from 1 in the steps and from 0 in the array.
            const int node = step.mid(1, 1).toInt(), p = step.mid(3).toInt();
            if (step.startsWith(QLatin1Char('+')))
                insertPreviewVideo(nodes[node - 1].get(), pane(p));
            else
                removePreviewVideo(nodes[node - 1].get(), pane(p));
        }
        for (int i = 0; i < 4; ++i)
            QCOMPARE(getPreviewVideo(nodes[i].get()), byNode[i] ? pane(byNode[i]) : nullptr);
        QCOMPARE(getPreviewVideoByDevChannel(10, 3),
                 byDeviceChannel ? pane(byDeviceChannel) : nullptr);
        // An ID of -1 must never become a key, even in the row where node 3 is registered with
        // such a device.
        QCOMPARE(getPreviewVideoByDevChannel(-1, 3), nullptr);
        // The registry would otherwise carry entries for nodes that are freed at the end of this
        // row into the next one. A removal only works with the pane that is registered, so every
        // pairing of node and pane is tried.
        for (int i = 0; i < 4; ++i)
            for (int p = 1; p <= 4; ++p)
                removePreviewVideo(nodes[i].get(), pane(p));
    }

    void zoomRectangles_data()
    {
        QTest::addColumn<QRect>("view");
        QTest::addColumn<QRect>("drawn");
        QTest::addColumn<QRect>("result"); // null: the view stays
        // These corners give a width and height of 0, since QRect counts both corner pixels: -1 -
        // 0 + 1. Such a view stands for the whole picture, not yet zoomed.
        const QRect whole(QPoint(0, 0), QPoint(-1, -1));
        QTest::newRow("first rectangle as drawn")
            << whole << QRect(QPoint(40, 30), QPoint(200, 150)) << QRect(40, 30, 161, 121);
        // The direction of the drag must not matter: both corner pixels count either way, so the
        // width is 200 - 40 + 1 = 161 and the height 121.
        QTest::newRow("first rectangle drawn backwards")
            << whole << QRect(QPoint(200, 150), QPoint(40, 30)) << QRect(40, 30, 161, 121);
        // The pane is 400 x 200, so the drawn rectangle is half of it each way. Half of the 200 x
        // 100 view is 100 x 50, placed from the view's own corner at (100, 100).
        QTest::newRow("into a zoomed view")
            << QRect(100, 100, 200, 100) << QRect(0, 0, 200, 100) << QRect(100, 100, 100, 50);
        // 40 of 400 pane pixels is a tenth of the view's 40, so the result would be 4 wide. The
        // height stays at 40, which leaves the width as the only reason to refuse.
        QTest::newRow("under 10 pixels wide")
            << QRect(100, 100, 40, 40) << QRect(0, 0, 40, 200) << QRect();
        // Here the width stays at 400 and the height falls to 40 * 40 / 200 = 8.
        QTest::newRow("under 10 pixels high")
            << QRect(100, 100, 400, 40) << QRect(0, 0, 400, 40) << QRect();
    }

    void zoomRectangles()
    {
        QFETCH(QRect, view);
        QFETCH(QRect, drawn);
        QFETCH(QRect, result);
        const auto got = zoomedView(view, drawn, 400, 200);
        QCOMPARE(got.value_or(QRect()), result);
    }

    void zeroChannelWindows_data()
    {
        QTest::addColumn<int>("windows");
        QTest::addColumn<QPoint>("press");
        QTest::addColumn<int>("window"); // -1: none
        // A pane of 300 x 300.
        QTest::newRow("4, top left") << 4 << QPoint(10, 10) << 0;
        QTest::newRow("4, bottom right") << 4 << QPoint(290, 290) << 3;
        QTest::newRow("9, middle") << 9 << QPoint(150, 150) << 4;
        // Cells are 75 pixels, so x 230 is column 3 and y 160 is row 2: 2 * 4 + 3 = 11.
        QTest::newRow("16, row 2 col 3") << 16 << QPoint(230, 160) << 11;
        // With 6 windows the cells are 100 pixels and window 0 covers two by two of them, up to
        // 200. Numbering then goes down the right column and on along the bottom row from the
        // left.
        QTest::newRow("6, large window") << 6 << QPoint(190, 190) << 0;
        QTest::newRow("6, right column top") << 6 << QPoint(250, 10) << 1;
        QTest::newRow("6, right column second") << 6 << QPoint(250, 110) << 2;
        QTest::newRow("6, bottom row left") << 6 << QPoint(10, 250) << 3;
        QTest::newRow("6, bottom right corner") << 6 << QPoint(290, 290) << 5;
        QTest::newRow("8, right column third") << 8 << QPoint(280, 200) << 3;
        // Cells are 75 pixels and the large window takes three by three. The right column holds
        // windows 1 to 3, so the bottom row starts at 4 and x 100, in column 1, is window 5.
        QTest::newRow("8, bottom row second") << 8 << QPoint(100, 280) << 5;
        QTest::newRow("count outside the table") << 5 << QPoint(10, 10) << -1;
        QTest::newRow("count zero") << 0 << QPoint(10, 10) << -1;
    }

    void zeroChannelWindows()
    {
        QFETCH(int, windows);
        QFETCH(QPoint, press);
        QFETCH(int, window);
        QCOMPARE(zeroChannelWindowAt(windows, 300, 300, press).value_or(-1), window);
        // Cells of 0 pixels select nothing.
        QCOMPARE(zeroChannelWindowAt(windows, 1, 1, QPoint(0, 0)).value_or(-1), -1);
    }

    void zeroChannelReplies_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<bool>("read");
        QTest::addColumn<int>("channels");
        QTest::newRow("empty") << QByteArray() << false << 0;
        QTest::newRow("short of its header") << QByteArray(7, 4) << false << 0;
        // The explicit lengths matter because the data contains zero bytes, at which a plain
        // string conversion would stop. A window count larger than the bytes that follow is still
        // read, but yields just the channels present, here 2.
        QTest::newRow("windows beyond its length") << QByteArray("\0\0\0\0\x10\0\0\0\1\2", 10)
                                                   << true << 2;
        QTest::newRow("whole") << QByteArray("\0\0\0\0\4\0\0\0\1\2\3\x20", 12) << true << 4;
    }

    void zeroChannelReplies()
    {
        QFETCH(QByteArray, reply);
        QFETCH(bool, read);
        QFETCH(int, channels);
        const auto parsed = parseZeroChannelReply(reply);
        QCOMPARE(parsed.has_value(), read);
        if (parsed)
            QCOMPARE(parsed->channels.size(), channels);
    }

    void markBoxes_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("fontSize");
        QTest::addColumn<int>("left");
        QTest::addColumn<int>("right");
        // 210 wide: S = 210 / 7 - 2 = 28; 211 wide: S = 30.
        QTest::newRow("210 R") << 210 << 212 << 14 << 105 - 14 - 84 << 105 - 14 - 84 + 28;
        QTest::newRow("210 M") << 210 << 191 << 14 << 105 - 14 - 56 << 105 - 14 - 56 + 28;
        // This mark is centred: 105 - 14 to 105 + 14. The others sit whole steps of S to either
        // side, so M, two steps to the left, starts at 91 - 56 = 35.
        QTest::newRow("210 H") << 210 << 213 << 14 << 91 << 119;
        QTest::newRow("210 O") << 210 << 204 << 14 << 105 + 14 + 56 << 105 + 14 + 56 + 28;
        // One pixel more in width changes both S and the font size, so both widths are needed.
        // Integer division makes the centre 105 again, and the leftmost box then starts at exactly
        // 0.
        QTest::newRow("211 R") << 211 << 212 << 22 << 105 - 15 - 90 << 105 - 15 - 90 + 30;
        QTest::newRow("211 I") << 211 << 192 << 22 << 105 - 15 - 30 << 105 - 15;
        QTest::newRow("211 P") << 211 << 194 << 22 << 120 << 150;
        QTest::newRow("211 A") << 211 << 195 << 22 << 150 << 180;
        // An unknown code gives an empty box, with its right edge before its left, while the font
        // size is still filled in.
        QTest::newRow("unknown code") << 211 << 193 << 22 << 0 << -1;
    }

    void markBoxes()
    {
        QFETCH(int, width);
        QFETCH(int, code);
        QFETCH(int, fontSize);
        QFETCH(int, left);
        QFETCH(int, right);
        const MarkBox box = markBox(code, width, 200);
        QCOMPARE(box.fontSize, fontSize);
        QCOMPARE(box.left, left);
        QCOMPARE(box.right, right);
        // A right edge of -1 means there is no box, so its top and bottom are not checked.
        if (right >= 0) {
            QCOMPARE(box.bottom, 171);
            QCOMPARE(box.top, 171 - fontSize);
        }
    }

    void colourChannelSelection_data()
    {
        QTest::addColumn<int>("channel");
        QTest::addColumn<quint32>("selection");
        // The u suffix is needed: Qt Test requires the data to have exactly the column's type,
        // quint32, and a plain 0x1 is an int.
        QTest::newRow("0") << 0 << 0x1u;
        QTest::newRow("31") << 31 << 0x80000000u;
        // Channels 0 to 31 each select one bit of the 32. From 32 on no bit is left, so the upper
        // half is all ones and the lower half holds the channel number itself: 32 is 0x20.
        QTest::newRow("32") << 32 << 0xFFFF0020u;
        QTest::newRow("33") << 33 << 0xFFFF0021u;
    }

    void colourChannelSelection()
    {
        QFETCH(int, channel);
        QFETCH(quint32, selection);
        QCOMPARE(PreviewVideo::channelSelection(channel), selection);
    }

    void dragPayloads_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("read");
        // The length must be exactly the 8 bytes of a quint64; both shorter and longer payloads
        // are turned down.
        QTest::newRow("one ID") << QByteArray(8, 1) << true;
        QTest::newRow("short") << QByteArray(4, 1) << false;
        QTest::newRow("long") << QByteArray(12, 1) << false;
        QTest::newRow("absent") << QByteArray() << false;
    }

    void dragPayloads()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, read);
        QMimeData data;
        // The "absent" row leaves the format out altogether instead of storing an empty payload
        // under it.
        if (!bytes.isEmpty())
            data.setData(QStringLiteral("preview-video-drag"), bytes);
        QCOMPARE(MimeData<quint64>::value(&data, QStringLiteral("preview-video-drag")).has_value(),
                 read);
    }
};

int main(int argc, char **argv)
{
    // The application object must exist before the tests run and outlive them. The value returned
    // below is nonzero when a test fails, which makes it usable as the exit code.
    QApplication app(argc, argv);
    TestLiveViewTables test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_liveviewtables.moc"
