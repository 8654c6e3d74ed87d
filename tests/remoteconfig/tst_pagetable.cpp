// The page table as one table: which of the 58 buttons each emulated
// device shows (devsim's own information blocks), by edition flags; the
// category of the sub-stream button; the classes of devices without a rule
// of their own; and the page a window opens on.
#include "remoteconfig/framework/pagetable.h"

#include "deviceprofile.h"
#include "device/deviceblocks.h"
#include "support/testhome.h"

#include <QTest>

using namespace RemoteConfig;

namespace {

using InfoBytes = QMap<int, int>;

// The keys of infoBytes are byte offsets into the block, mostly given as DevInfo constants, and
// the values are what the emulated device reports there. With an empty map the block comes from
// the profile alone.
QByteArray devsimBlock(const QString &profile, const QMap<int, int> &infoBytes = {})
{
    DeviceConfig config;
    config.name = profile;
    config.profile = profile;
    config.infoBytes = infoBytes;
    return buildDeviceInfo(config, DeviceProfile::forConfig(config));
}

// Joins the indices in ascending order, such as "0,2,3", so one string comparison covers pages
// missing and pages too many. Expected lists must be sorted the same way and hold no spaces.
QString shownList(const PageContext &context)
{
    QStringList shown;
    for (int i = 0; i < PageCount; ++i) {
        if (pageShown(i, context))
            shown << QString::number(i);
    }
    return shown.join(QLatin1Char(','));
}

// A block with the type field and a few bytes set.
QByteArray block(quint32 family, int nibble, int channels, int analog)
{
    // Every byte not set below stays zero, so a test on such a block depends only on the type
    // field at offset 4 and these three bytes.
    QByteArray b(DevInfo::Size, '\0');
    DeviceBlocks::putU32(b, 4, family);
    b[DevInfo::StateSubscription] = char(nibble);
    b[DevInfo::ChannelCount] = char(channels);
    b[DevInfo::AnalogChannels] = char(analog);
    return b;
}

// Puts the type number into the second-lowest byte: type 3 gives 0x4C550301. The shift binds
// tighter than the bitwise or.
quint32 familyOfType(int type)
{
    return 0x4C550001u | quint32(type) << 8;
}

} // namespace

// visibility() runs on blocks built by devsim from a profile. The tests of categories, classes and
// opening page use the small hand-made blocks instead, which can also describe types that no
// profile here covers.
class TestPageTable : public QObject
{
    Q_OBJECT
private slots:
    void visibility_data();
    void visibility();
    void subStreamCategory_data();
    void subStreamCategory();
    void everyDeviceGetsAClass();
    void openingPage_data();
    void openingPage();
    void placementCoversEveryButton();
};

void TestPageTable::visibility_data()
{
    QTest::addColumn<QString>("profile");
    QTest::addColumn<InfoBytes>("infoBytes");
    QTest::addColumn<int>("sdCard");
    QTest::addColumn<bool>("flags");
    QTest::addColumn<QString>("shown");
    // One digit each, category 2 first: "10" means that 2 is shown and 8 is hidden.
    QTest::addColumn<QString>("categories"); // 2 and 8

    const QMap<int, int> none;
    const QString dvr = "0,2,3,4,5,6,8,10,11,12,13,15,16,17,18,22,23,24,26,27,28,29,39";
    QTest::newRow("dvr") << "dvr" << none << 1 << false << dvr << "00";
    // Cutting three characters removes ",39", which is then put back with 51 behind it. The flags
    // therefore add page 51 and nothing else. The cut relies on the list ending in a two-digit
    // index.
    QTest::newRow("dvr, flags 18 and 44: zero channel")
        << "dvr" << none << 1 << true << dvr.left(dvr.size() - 3) + ",39,51" << "00";
    const QString hybrid = "0,1,2,3,4,5,6,8,9,10,11,12,13,15,16,17,18,22,23,24,26,27,28,29,35,"
                           "39,48,49,50,52,53";
    QTest::newRow("hybrid") << "hybrid" << none << 1 << false << hybrid << "10";
    QTest::newRow("hybrid, flags")
        << "hybrid" << none << 1 << true
        << "0,1,2,3,4,5,6,8,9,10,11,12,13,15,16,17,18,22,23,24,26,27,28,29,35,39,48,49,50,51,52,53"
        << "10";
    // With 8 analog channels the hybrid loses pages 1, 9, 35 and 48, while category 2 stays
    // visible.
    QTest::newRow("hybrid whose channels are all analog")
        << "hybrid" << QMap<int, int>{{DevInfo::AnalogChannels, 8}} << 1 << false
        << "0,2,3,4,5,6,8,10,11,12,13,15,16,17,18,22,23,24,26,27,28,29,39,49,50,52,53" << "10";
    const QString nvr = "0,1,2,3,4,5,6,8,9,10,12,13,15,16,17,22,23,24,26,27,28,29,35,48,49,50,52,53";
    QTest::newRow("nvr") << "nvr" << none << 1 << false << nvr << "10";
    // The flags bring page 51 as elsewhere, but here they also take page 9 away. The hybrid keeps
    // its page 9 under the same flags.
    QTest::newRow("nvr, flags: no mobile stream")
        << "nvr" << none << 1 << true
        << "0,1,2,3,4,5,6,8,10,12,13,15,16,17,22,23,24,26,27,28,29,35,48,49,50,51,52,53" << "10";
    // The extra bits add pages 14, 18, 19 and 25 to the plain list.
    QTest::newRow("nvr with PIZ, FTP, cloud and system id")
        << "nvr" << QMap<int, int>{{DevInfo::Flags232, 3}, {DevInfo::Flags229, 0xE0}} << 1 << false
        << "0,1,2,3,4,5,6,8,9,10,12,13,14,15,16,17,18,19,22,23,24,25,26,27,28,29,35,48,49,50,52,53"
        << "10";
    QTest::newRow("mobile") << "mobile" << none << 1 << false
                            << "0,2,3,4,5,6,8,10,11,12,13,15,16,17,18,22,23,24,26,27,28,29,45,46,47"
                            << "00";
    const QString camera = "0,2,3,4,5,6,8,9,10,12,13,14,15,16,17,22,23,24,26,27,29,36,37,38,39,44";
    QTest::newRow("camera of family 0x4C550406") << "camera" << none << 1 << false << camera << "00";
    QTest::newRow("camera, flags") << "camera" << none << 1 << true
                                   << "0,2,3,4,5,6,8,9,10,12,13,14,15,16,17,22,23,24,26,27,29,36,"
                                      "37,38,39,44,51"
                                   << "00";
    // An sdCard value of 0 removes pages 3, 4 and 17 from the camera's list. Every other row
    // passes 1.
    QTest::newRow("camera without SD card page")
        << "camera" << none << 0 << false
        << "0,2,5,6,8,9,10,12,13,14,15,16,22,23,24,26,27,29,36,37,38,39,44" << "00";
    // Overwrites the byte at offset 4, where the type field starts. Pages 36 and 44 go, and 40, 41
    // and 54 appear.
    QTest::newRow("camera of another family (infoBytes)")
        << "camera" << QMap<int, int>{{4, 0x01}} << 1 << false
        << "0,2,3,4,5,6,8,9,10,12,13,14,15,16,17,22,23,24,26,27,29,37,38,39,40,41,54" << "00";
    // Adds pages 33, 55, 56 and 57 to the dvr list, and is the one row where category 8 is
    // visible.
    QTest::newRow("dvr with analysis, family code 2")
        << "dvr" << QMap<int, int>{{DevInfo::Flags416, 0x08}, {DevInfo::FamilyCode, 2}} << 1
        << false << "0,2,3,4,5,6,8,10,11,12,13,15,16,17,18,22,23,24,26,27,28,29,33,39,55,56,57"
        << "01";
    // Against the plain dvr, these four bytes together remove pages 11, 16, 29 and 39.
    QTest::newRow("dvr without maintenance, log and alarm inputs")
        << "dvr"
        << QMap<int, int>{{DevInfo::Flags230, 1},
                          {DevInfo::RemoteSearchLog, 0},
                          {DevInfo::AlarmPageCount, 0},
                          {DevInfo::MobileHidden, 1}}
        << 1 << false << "0,2,3,4,5,6,8,10,12,13,15,17,18,22,23,24,26,27,28" << "00";
}

void TestPageTable::visibility()
{
    QFETCH(QString, profile);
    QFETCH(InfoBytes, infoBytes);
    QFETCH(int, sdCard);
    QFETCH(bool, flags);
    QFETCH(QString, shown);
    QFETCH(QString, categories);
    PageContext context;
    context.block = devsimBlock(profile, infoBytes);
    context.sdCardPage = sdCard;
    // One column drives both switches, so a row with flags shows their joint effect and cannot
    // tell which of them changed a page.
    context.ownPageSet = flags;
    context.zeroChannelPage = flags;
    QCOMPARE(shownList(context), shown);
    // Each bool becomes "0" or "1", in the order the expected string uses.
    const QString cats = QString::number(categoryShown(2, context)) +
                         QString::number(categoryShown(8, context));
    QCOMPARE(cats, categories);
}

void TestPageTable::subStreamCategory_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("nibble");
    QTest::addColumn<int>("category");
    QTest::newRow("dvr: network") << 0 << 0 << 3;
    QTest::newRow("hybrid dvr: network") << 0 << 1 << 3;
    QTest::newRow("mobile: network") << 1 << 0 << 3;
    QTest::newRow("nvr: record") << 3 << 1 << 1;
    QTest::newRow("camera: record") << 4 << 0 << 1;
    QTest::newRow("type 2: record") << 2 << 0 << 1;
    QTest::newRow("type 5: record") << 5 << 1 << 1;
    // Type 0 alone does not decide it: nibbles 0 and 1 give category 3, but nibble 2 gives 1.
    QTest::newRow("type 0 with nibble 2: record") << 0 << 2 << 1;
    QTest::newRow("type 6 counts as 0: network") << 6 << 0 << 3;
}

void TestPageTable::subStreamCategory()
{
    QFETCH(int, type);
    QFETCH(int, nibble);
    QFETCH(int, category);
    PageContext context;
    context.block = block(familyOfType(type), nibble, 8, 4);
    QCOMPARE(pageCategory(8, context), category);
    // Page 9 is checked on every row as a contrast: it stays in category 1 even where page 8 moves
    // to 3.
    QCOMPARE(pageCategory(9, context), 1);
}

// Tries all 256 pairs of type and nibble for pages 0, 5 and 8, so that an unknown device still
// gets a class name. The loop accepts any name that is not empty; the checks after it pin exact
// names for a few devices.
void TestPageTable::everyDeviceGetsAClass()
{
    for (int type = 0; type < 16; ++type) {
        for (int nibble = 0; nibble < 16; ++nibble) {
            PageContext context;
            context.block = block(familyOfType(type), nibble, 8, 4);
            for (int index : {0, 5, 8}) {
                const QString name = pageClassName(index, context);
                QVERIFY2(!name.isEmpty(), qPrintable(QStringLiteral("type %1 nibble %2 page %3")
                                                         .arg(type)
                                                         .arg(nibble)
                                                         .arg(index)));
            }
        }
    }
    // Type 2 gets the general class for each of the three pages, unlike type 3 below, whose page 0
    // has a class of its own.
    PageContext two;
    two.block = block(familyOfType(2), 0, 8, 4);
    QCOMPARE(pageClassName(0, two), QStringLiteral("LivePage"));
    QCOMPARE(pageClassName(5, two), QStringLiteral("MainStreamPage"));
    QCOMPARE(pageClassName(8, two), QStringLiteral("SubStreamPage"));
    PageContext nvr;
    nvr.block = block(familyOfType(3), 1, 8, 0);
    QCOMPARE(pageClassName(0, nvr), QStringLiteral("NewNVRLivePage"));
    QCOMPARE(pageClassName(17, nvr), QStringLiteral("HDDPage"));
    // A nibble of 1 on type 1 still leads to the general main stream class.
    PageContext mobileHybrid;
    mobileHybrid.block = block(familyOfType(1), 1, 8, 4);
    QCOMPARE(pageClassName(5, mobileHybrid), QStringLiteral("MainStreamPage"));
}

// Among the rows of type 0 with nibble 1, page 0 opens only when both numbers are above zero: 1
// analog of 8 channels gives 0, while 0 of 8, or 1 with 0 channels, gives 1. With nibble 0 the
// same type opens on 0 even without analog channels.
void TestPageTable::openingPage_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("nibble");
    QTest::addColumn<int>("analog");
    QTest::addColumn<int>("channels");
    QTest::addColumn<int>("page");
    QTest::newRow("nvr") << 3 << 0 << 0 << 16 << 1;
    QTest::newRow("hybrid, 1 analog, 0 channels") << 0 << 1 << 1 << 0 << 1;
    QTest::newRow("hybrid, 0 analog, 8 channels") << 0 << 1 << 0 << 8 << 1;
    QTest::newRow("hybrid, 4 analog, 8 channels") << 0 << 1 << 4 << 8 << 0;
    QTest::newRow("hybrid, 1 analog, 8 channels") << 0 << 1 << 1 << 8 << 0;
    QTest::newRow("dvr, 0 analog") << 0 << 0 << 0 << 8 << 0;
    QTest::newRow("type 6 hybrid counts as 0") << 6 << 1 << 0 << 8 << 1;
    QTest::newRow("camera") << 4 << 1 << 0 << 1 << 0;
    QTest::newRow("mobile hybrid") << 1 << 1 << 0 << 8 << 0;
}

void TestPageTable::openingPage()
{
    QFETCH(int, type);
    QFETCH(int, nibble);
    QFETCH(int, analog);
    QFETCH(int, channels);
    QFETCH(int, page);
    PageContext context;
    // block() takes channels before analog, the reverse of the column order. Both are ints, so the
    // compiler would not notice a swap.
    context.block = block(familyOfType(type), nibble, channels, analog);
    // The qualifier is needed because the test slot of the same name hides the free function
    // inside this class.
    QCOMPARE(RemoteConfig::openingPage(context), page);
}

void TestPageTable::placementCoversEveryButton()
{
    // The two ends come from separate calls, so placementOrder() must refer to the same storage
    // each time.
    QList<int> placed(placementOrder().begin(), placementOrder().end());
    for (int i = 0; i < PageCount; ++i) {
        // A negative category marks an index without a button, which must not be placed at all.
        // Any other index must occur exactly once, so both a forgotten and a doubled entry fail.
        const bool hasButton = pageRow(i).category >= 0;
        QCOMPARE(placed.count(i), hasButton ? 1 : 0);
        // Each row must carry its own position as its index, or a lookup by number would return
        // the row of another page.
        QCOMPARE(pageRow(i).index, i);
    }
}

OCELLUS_TEST_MAIN_CORE(TestPageTable)
#include "tst_pagetable.moc"
