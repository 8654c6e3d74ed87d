// Names, folders and searches of the files written for a channel.

#include "core/languagetable.h"
#include "core/settings.h"
#include "data/lugroup.h"
#include "data/lugroupchannel.h"
#include "data/lugroupdevice.h"
#include "device/ludevice.h"
#include "localrecord/filesearch.h"
#include "localrecord/lusavepathlist.h"
#include "support/groupsfixture.h"
#include "support/recordfixture.h"
#include "support/testhome.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

namespace {
// The folder name 20240310 and the time stamps in the expected strings spell this date out, so a
// change here means changing those strings too.
const QDate Day(2024, 3, 10);

// Drops the folders but keeps order and duplicates, so a comparison with the result also checks
// the order in which a search returned its files.
QStringList fileNames(const QStringList &paths)
{
    QStringList names;
    for (const QString &path : paths)
        names << QFileInfo(path).fileName();
    return names;
}
} // namespace

// Qt Test runs the slots in the order they are declared, and they share the settings, the device
// tree and the name counter inside FileSearch. That counter compares the time of day with the
// previous call, so a new test should use a time of day of its own, or an unexpected _001 turns up
// in its names.
class TstFileSearch : public QObject
{
    Q_OBJECT

private:
    FakeDiskSpace m_disk;
    // The directory and everything in it go when this object is destroyed, so no test deletes the
    // files it writes.
    QTemporaryDir m_root;
    LUGroup m_group;
    LUGroupDevice *m_node = nullptr;
    LUGroupChannel *m_channel = nullptr;
    // Has the same channel id 12 and the same NO as m_channel, so realDevice is what makes its
    // names differ.
    LUGroupChannel *m_secondFamilyChannel = nullptr;
    LUDevice m_secondFamily;

    // Ends in a slash, so callers append relative names without a leading one.
    QString root() const { return m_root.path() + QLatin1Char('/'); }

private slots:
    void initTestCase()
    {
        GroupsFixture::setUp();
        Settings *settings = Service::getSettings();
        settings->pictureFolder.setValue(root() + QStringLiteral("picture"));
        settings->videoFolder.setValue(root() + QStringLiteral("video"));
        QSettings *stored = appSettings();
        // The array is written before this class first asks for LUSavePathList::instance(), so the
        // entry is there whether the list loads once or on every call.
        stored->beginWriteArray(QStringLiteral("LocalRecordSaveMng"), 1);
        stored->setArrayIndex(0);
        stored->setValue(QStringLiteral("Filepath"), root() + QStringLiteral("save/"));
        stored->setValue(QStringLiteral("flag"), 1);
        stored->endArray();
        // A failure here stops the whole class, because Qt Test skips the test functions when
        // initTestCase fails. The scheduled rows of names() rely on this folder.
        QCOMPARE(LUSavePathList::instance()->currentSavePath(), root() + QStringLiteral("save/"));

        // The slash and the colon cannot stay in a file name. The expected names show both as
        // underscores while the space is kept: "Front_Gate_ 1". The ids 5 and 12 reappear as
        // "_5_12_".
        m_node = new LUGroupDevice(QStringLiteral("Front/Gate: 1"), 5, &m_group);
        m_channel = new LUGroupChannel(QStringLiteral("one"), 12, m_node);
        // NO counts from zero while names count from one, so 0 is written as CH1.
        m_channel->NO = 0;
        m_secondFamily.FactoryType = 1;
        m_secondFamilyChannel = new LUGroupChannel(QStringLiteral("two"), 12, m_node);
        m_secondFamilyChannel->NO = 0;
        m_secondFamilyChannel->realDevice = &m_secondFamily;
    }

    // Runs before every test function and every data row. A failed check returns from its function
    // at once, so the defaults are put back here and not left to the end of a test.
    void init()
    {
        Service::getSettings()->recordType.setValue(0);
        Service::getSettings()->setEditionFlag(39, false);
    }

    // Every kind in its layout; each row in a minute of its own so that no
    // counter is added. The parsed name gives back what went in.
    void names_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("recordType");
        QTest::addColumn<bool>("secondFamily");
        QTest::addColumn<int>("minute");
        QTest::addColumn<QString>("expected");

        // The text stops after the first digit of hour 10, and the rows supply the second digit
        // with the minute and seconds. For minute 1, "202403101" + "0" + "0100" gives
        // 20240310100100. The first arg() fills %1 with the kind, the next fills %2.
        const QString general = QStringLiteral("Front_Gate_ 1_CH1_%1_5_12_202403101%2");
        auto row = [&](const char *name, const char *operation, int kind, int type, bool second,
                       int minute, const QString &expected) {
            QTest::newRow(name) << QString::fromLatin1(operation) << kind << type << second
                                << minute << expected;
        };
        // Gives minute and seconds as four digits: 7 becomes "0700".
        auto at = [](int minute) {
            return QStringLiteral("%1").arg(minute, 2, 10, QLatin1Char('0')) + QStringLiteral("00");
        };
        const QString pictures = QStringLiteral("picture/20240310/");
        const QString videos = QStringLiteral("video/20240310/");
        const QString saved = QStringLiteral("save/20240310/");
        // The four capture kinds are even and the record kinds below are odd. The last check of
        // names() relies on that low bit.
        row("live capture", "capture", 2, 0, false, 1,
            pictures + general.arg(2).arg(QStringLiteral("0") + at(1)) + ".png");
        row("playback capture", "capture", 8, 0, false, 2,
            pictures + general.arg(8).arg(QStringLiteral("0") + at(2)) + ".png");
        row("local playback capture", "capture", 8192, 0, false, 3,
            pictures + general.arg(8192).arg(QStringLiteral("0") + at(3)) + ".png");
        row("alarm capture", "capture", 262144, 0, false, 4,
            pictures + general.arg(262144).arg(QStringLiteral("0") + at(4)) + ".png");
        // For records the container setting picks the extension: 0 gives .rf, 1 gives .avi and 2
        // gives .mp4.
        row("manual record, rf", "record", 5, 0, false, 5,
            videos + general.arg(5).arg(QStringLiteral("0") + at(5)) + ".rf");
        row("clip, avi", "record", 17, 1, false, 6,
            videos + general.arg(17).arg(QStringLiteral("0") + at(6)) + ".avi");
        row("download, mp4", "record", 257, 2, false, 7,
            videos + general.arg(257).arg(QStringLiteral("0") + at(7)) + ".mp4");
        row("alarm record, unknown container: no extension", "record", 129, 3, false, 8,
            videos + general.arg(129).arg(QStringLiteral("0") + at(8)));
        // FactoryType 1 puts .rm in front of the container's extension, so the name has two dots.
        row("switched record, second family", "record", 1025, 1, true, 9,
            videos + general.arg(1025).arg(QStringLiteral("0") + at(9)) + ".rm.avi");
        // fileBasePath stops before the extension, so the result has none although recordType 0
        // would give .rf.
        row("local playback clip, base path", "base", 16385, 0, false, 10,
            videos + general.arg(16385).arg(QStringLiteral("0") + at(10)));
        // Scheduled names leave out the device name and join channel and kind with a hyphen. They
        // go below the save path, not the video folder.
        row("scheduled record", "scheduled", 131073, 1, false, 11,
            saved + QStringLiteral("CH1-131073_5_12_2024031010") + at(11) + ".avi");
        row("scheduled record, second family", "scheduled", 131073, 1, true, 12,
            saved + QStringLiteral("CH1-131073_5_12_2024031010") + at(12) + ".rm.avi");
        // The snapshot keeps the odd kind 131073 of its record although it is a .png, so for
        // scheduled names the low bit does not separate pictures from videos.
        row("scheduled snapshot", "snapshot", 131073, 1, false, 13,
            saved + QStringLiteral("CH1-131073_5_12_2024031010") + at(13) + ".png");
    }

    void names()
    {
        QFETCH(QString, operation);
        QFETCH(int, kind);
        QFETCH(int, recordType);
        QFETCH(bool, secondFamily);
        QFETCH(int, minute);
        QFETCH(QString, expected);

        Service::getSettings()->recordType.setValue(recordType);
        LUGroupChannel *channel = secondFamily ? m_secondFamilyChannel : m_channel;
        const QDateTime time(Day, QTime(10, minute, 0));
        QString path;
        // Any word not listed here ends in the snapshot branch, so a new operation needs a branch
        // of its own before rows can use it.
        if (operation == QLatin1String("capture"))
            path = FileSearch::capturePath(time, channel, kind);
        else if (operation == QLatin1String("record"))
            path = FileSearch::recordFilePath(time, channel, kind);
        else if (operation == QLatin1String("base"))
            path = FileSearch::fileBasePath(time, channel, kind);
        else if (operation == QLatin1String("scheduled"))
            path = FileSearch::localRecordFilePath(time, channel, kind);
        else
            path = FileSearch::localRecordSnapshotPath(time, channel, kind);
        QCOMPARE(path, root() + expected);
        // Nothing in the test creates the dated folder, so asking for a path must have created it.
        QVERIFY(QFileInfo(path).absoluteDir().exists());

        FileSearch::NameFields fields;
        const QString name = QFileInfo(path).fileName();
        // The base path and the unknown container give names without a dot. Those rows end here,
        // and only their path is checked.
        if (!name.contains(QLatin1Char('.')))
            return;
        QVERIFY(FileSearch::parseName(name, &fields));
        QCOMPARE(fields.kind, kind);
        QCOMPARE(fields.groupDeviceId, qint64(5));
        QCOMPARE(fields.channelId, qint64(12));
        QCOMPARE(fields.time, time.toString(QStringLiteral("yyyyMMddhhmmss")));
        QCOMPARE(fields.scheduled,
                 operation == QLatin1String("scheduled") || operation == QLatin1String("snapshot"));
        // The prefix has underscores of its own, so parsing cannot simply take the text up to the
        // first one. For a scheduled name the prefix ends at the hyphen.
        QCOMPARE(fields.prefix,
                 fields.scheduled ? QStringLiteral("CH1") : QStringLiteral("Front_Gate_ 1_CH1"));
        if (!fields.scheduled)
            QCOMPARE(FileSearch::isVideoFile(path), kind & 1);
    }

    void captureNowFollowsEdition()
    {
        QVERIFY(FileSearch::capturePathNow(m_channel, 2).endsWith(QLatin1String(".png")));
        // Flag 39 turns captures from .png to .jpg and moves avi to the front of the video
        // suffixes. With the flag off, rf comes first.
        Service::getSettings()->setEditionFlag(39, true);
        QVERIFY(FileSearch::capturePathNow(m_channel, 2).endsWith(QLatin1String(".jpg")));
        QCOMPARE(FileSearch::videoSuffixes().first(), QStringLiteral("avi"));
        QVERIFY(FileSearch::videoSuffixes().contains(QStringLiteral("rf")));
        Service::getSettings()->setEditionFlag(39, false);
        QCOMPARE(FileSearch::videoSuffixes(), QStringList({"rf", "avi", "264", "mp4"}));
    }

    void playerCaptureKeepsThePlayedFilesFields()
    {
        // The file is never written and its ids 7 and 9 are not in the device tree, so everything
        // the capture needs must come from the name.
        const QString played =
            root() + QStringLiteral("video/20240310/"
                                    "Cam_x_CH3_17_7_9_20240310101010_004.rm.avi");
        const QString capture = FileSearch::capturePathForFile(played);
        FileSearch::NameFields fields;
        QVERIFY(FileSearch::parseName(QFileInfo(capture).fileName(), &fields));
        QCOMPARE(fields.prefix, QStringLiteral("Cam_x_CH3"));
        // The played file's kind 17 is replaced by 512, while prefix and ids are carried over.
        QCOMPARE(fields.kind, 512);
        QCOMPARE(fields.groupDeviceId, qint64(7));
        QCOMPARE(fields.channelId, qint64(9));
        QVERIFY(capture.startsWith(root() + QStringLiteral("picture/")));
        // A name without the fields gives nothing to carry over, so the path is empty.
        QVERIFY(FileSearch::capturePathForFile(QStringLiteral("/x/holiday.avi")).isEmpty());
    }

    void counterWithinOneSecond()
    {
        // The 345 milliseconds matter: adding 500 gives 845, still the same second, so that call
        // gets _002. Every call moves the counter on, so these checks depend on their order.
        const QDateTime t(QDate(2024, 5, 1), QTime(11, 11, 11, 345));
        QCOMPARE(FileSearch::makeTimeFileName(t), QStringLiteral("20240501111111"));
        QCOMPARE(FileSearch::makeTimeFileName(t), QStringLiteral("20240501111111_001"));
        QCOMPARE(FileSearch::makeTimeFileName(t.addMSecs(500)),
                 QStringLiteral("20240501111111_002"));
        QCOMPARE(FileSearch::makeTimeFileName(t.addSecs(1)), QStringLiteral("20240501111112"));
        // Only the time of day is compared.
        QCOMPARE(FileSearch::makeTimeFileName(t.addDays(1).addSecs(1)),
                 QStringLiteral("20240502111112_001"));
    }

    // The second row shows that rolling over from 23:59:59 also moves the date, from 3 May to 4
    // May.
    void counterRollsIntoTheNextSecond_data()
    {
        QTest::addColumn<QDateTime>("time");
        QTest::addColumn<QString>("after999");
        QTest::newRow("noon") << QDateTime(QDate(2024, 5, 3), QTime(12, 0, 0))
                              << QStringLiteral("20240503120001");
        QTest::newRow("last second of the day")
            << QDateTime(QDate(2024, 5, 3), QTime(23, 59, 59)) << QStringLiteral("20240504000000");
    }

    void counterRollsIntoTheNextSecond()
    {
        QFETCH(QDateTime, time);
        QFETCH(QString, after999);
        const QString plain = time.toString(QStringLiteral("yyyyMMddhhmmss"));
        QCOMPARE(FileSearch::makeTimeFileName(time), plain);
        QString last;
        // The first call above gave the plain name, so these 999 calls run from _001 to _999. One
        // more call no longer fits three digits and takes the next second.
        for (int i = 1; i <= 999; ++i)
            last = FileSearch::makeTimeFileName(time);
        QCOMPARE(last, plain + QStringLiteral("_999"));
        QCOMPARE(FileSearch::makeTimeFileName(time), after999);
        // The second borrowed by the rollover counts as used. A file that really belongs to it
        // gets _001 and does not repeat the borrowed name.
        QCOMPARE(FileSearch::makeTimeFileName(time.addSecs(1)), after999 + QStringLiteral("_001"));
    }

    // The device name is never cut to fit a path: the path is refused.
    void pathsOverTheFieldAreRefused()
    {
        const QDateTime time(Day, QTime(14, 0, 0));
        const QString folder = root() + QStringLiteral("video/20240310/");
        const QString tail = QStringLiteral("_CH1_5_5_12_20240310140000.rf");
        // The limit is 259 bytes of UTF-8 for the whole path. If folder and tail took 100 bytes,
        // the device name could have 159.
        const int room = 259 - int((folder + tail).toUtf8().size());
        // The temporary directory's length depends on the machine. A very long one would leave no
        // useful room for the name, so the test stops here.
        QVERIFY(room > 10);

        m_node->Name = QString(room, QLatin1Char('d'));
        QString path = FileSearch::recordFilePath(time, m_channel, 5);
        QCOMPARE(path.toUtf8().size(), 259);
        QCOMPARE(path, folder + m_node->Name + tail);

        // This has as many characters as the accepted name, but the last one takes two bytes in
        // UTF-8. That makes 260 bytes and shows that bytes are counted, not characters.
        m_node->Name = QString(room - 1, QLatin1Char('d')) + QChar(0xe9); // one byte over
        // The later second keeps the counter out. Otherwise an added _001 would take four bytes
        // and could be the reason for the refusal.
        QVERIFY(FileSearch::recordFilePath(time.addSecs(1), m_channel, 5).isEmpty());
        m_node->Name = QString(300, QChar(0x4e2d));
        QVERIFY(FileSearch::capturePath(time.addSecs(2), m_channel, 2).isEmpty());
        m_node->Name = QStringLiteral("Front/Gate: 1");
    }

    void missingFoldersGiveEmptyPaths()
    {
        Settings *settings = Service::getSettings();
        const QString pictures = settings->pictureFolder.value();
        settings->pictureFolder.setValue(QString());
        QVERIFY(FileSearch::capturePath(QDateTime(Day, QTime(15, 0)), m_channel, 2).isEmpty());
        // A plain file stands where the folder should be, so the dated folder below it cannot be
        // created.
        QVERIFY(RecordFixture::touch(root() + QStringLiteral("blocked")));
        settings->pictureFolder.setValue(root() + QStringLiteral("blocked"));
        QVERIFY(FileSearch::capturePath(QDateTime(Day, QTime(15, 1)), m_channel, 2).isEmpty());
        // The valid folder is put back first, so the null channel alone accounts for the last
        // empty path.
        settings->pictureFolder.setValue(pictures);
        QVERIFY(FileSearch::capturePath(QDateTime(Day, QTime(15, 2)), nullptr, 2).isEmpty());
    }

    // Times are rounded to the nearest second, halves upwards: 499999 stays at 0 and 500000
    // becomes 1. In the last row 1710064800 seconds are 10:00:00 UTC, and the extra 700000
    // microseconds make it 10:00:01.
    void microseconds_data()
    {
        QTest::addColumn<quint64>("us");
        QTest::addColumn<QDateTime>("expected");
        const QDateTime epoch(QDate(1970, 1, 1), QTime(0, 0), Qt::UTC);
        QTest::newRow("just under half a second") << quint64(499999) << epoch;
        QTest::newRow("half a second") << quint64(500000) << epoch.addSecs(1);
        QTest::newRow("one and a half less one") << quint64(1499999) << epoch.addSecs(1);
        QTest::newRow("a device time")
            << quint64(1710064800000000ULL + 700000) << QDateTime(Day, QTime(10, 0, 1), Qt::UTC);
    }

    void microseconds()
    {
        QFETCH(quint64, us);
        QFETCH(QDateTime, expected);
        const QDateTime time = dateTimeFromMicroseconds(us);
        QCOMPARE(time, expected);
        // QDateTime compares moments, so an equal time in another zone would pass the check above.
        // The UTC spec is therefore checked on its own.
        QCOMPARE(time.timeSpec(), Qt::UTC);
        QCOMPARE(dateTimeFromMicroseconds(dateTimeToMicroseconds(time)), time);
    }

    void copyIntoAField_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("expected");
        // The size 260 includes the closing zero, which leaves 259 bytes of text. In the last row
        // 258 letters and a two-byte character make 260 bytes. Cutting at 259 would split that
        // character, so it is dropped whole and 258 remain.
        QTest::newRow("fits") << QStringLiteral("abc") << QByteArray("abc");
        QTest::newRow("300 bytes into 260")
            << QString(300, QLatin1Char('x')) << QByteArray(259, 'x');
        QTest::newRow("no half character")
            << QString(258, QLatin1Char('x')) + QChar(0xe9) << QByteArray(258, 'x');
    }

    void copyIntoAField()
    {
        QFETCH(QString, text);
        QFETCH(QByteArray, expected);
        // One byte longer than the size passed on, so that a write past the end shows. The #
        // filling also means the comparison below only succeeds if a closing zero was written.
        char field[261];
        std::memset(field, '#', sizeof field);
        copyStringToBuffer(field, text, 260);
        QCOMPARE(QByteArray(field), expected);
        QCOMPARE(field[260], '#'); // nothing written past the field
        copyStringToBuffer(field, QString(), 260);
        QCOMPARE(QByteArray(field), expected); // an empty text leaves it
    }

    // The expected lists fix the order too: day by day, within a day folder by folder, and within
    // a folder by name as text, ignoring case. So kind 16385 at 11:00 comes before kind 17 at
    // 09:00, and i from the second folder comes before h of the next day.
    void searchByKind_data()
    {
        QTest::addColumn<QDateTime>("start");
        QTest::addColumn<QDateTime>("end");
        QTest::addColumn<int>("kindMask");
        QTest::addColumn<qint64>("groupDeviceId");
        QTest::addColumn<qint64>("channelId");
        QTest::addColumn<QStringList>("expected");

        const QString a = QStringLiteral("Cam_CH1_2_5_12_20240310080000.png");
        const QString b = QStringLiteral("Cam_CH1_17_5_12_20240310090000.avi");
        const QString c = QStringLiteral("Cam_CH2_5_5_13_20240310100000.rf");
        const QString d = QStringLiteral("Cam_CH1_16385_5_12_20240310110000_001.mp4");
        const QString h = QStringLiteral("Cam_CH1_2_5_12_20240311010000.png");
        const QString i = QStringLiteral("Cam_CH1_2_5_12_20240310083000.png");
        const QString s = QStringLiteral("CH1-131073_5_12_20240310100000.avi");
        auto at = [](int day, int h, int m, int s) {
            return QDateTime(QDate(2024, 3, day), QTime(h, m, s));
        };
        // Mask 0 filters no kind, and an id of -1 makes searchByKind() pass a null pointer, which
        // filters no device or channel.
        QTest::newRow("every kind of a day")
            << at(10, 0, 0, 0) << at(10, 23, 59, 59) << 0 << qint64(-1) << qint64(-1)
            << QStringList{d, b, a, c, s, i};
        // A file matches when its kind shares a bit with the mask. 17 is 0x11 and has 0x10, while
        // 5 is 0x5 and 16385 is 0x4001.
        QTest::newRow("mask 0x10: kind 17, not 5 or 16385")
            << at(10, 0, 0, 0) << at(10, 23, 59, 59) << 0x10 << qint64(-1) << qint64(-1)
            << QStringList{b};
        QTest::newRow("mask 0x20000: the scheduled records")
            << at(10, 0, 0, 0) << at(10, 23, 59, 59) << 0x20000 << qint64(-1) << qint64(-1)
            << QStringList{s};
        QTest::newRow("end before start") << at(11, 0, 0, 0) << at(10, 23, 0, 0) << 0 << qint64(-1)
                                          << qint64(-1) << QStringList{};
        // a is stamped exactly 08:00:00 and b exactly 09:00:00, so both limits are inclusive. The
        // next row moves each limit one second inwards and only i, at 08:30, is left.
        QTest::newRow("one day: both ends count")
            << at(10, 8, 0, 0) << at(10, 9, 0, 0) << 0 << qint64(-1) << qint64(-1)
            << QStringList{b, a, i};
        QTest::newRow("one day: a second inside both ends")
            << at(10, 8, 0, 1) << at(10, 8, 59, 59) << 0 << qint64(-1) << qint64(-1)
            << QStringList{i};
        // The start time limits only the first day and the end time only the last. b at 09:00
        // drops out, c and s at exactly 10:00 stay, and h at 01:00 the next day is in.
        QTest::newRow("two days") << at(10, 10, 0, 0) << at(11, 2, 0, 0) << 0 << qint64(-1)
                                  << qint64(-1) << QStringList{d, c, s, h};
        QTest::newRow("one channel") << at(10, 0, 0, 0) << at(11, 23, 0, 0) << 0 << qint64(5)
                                     << qint64(13) << QStringList{c};
        QTest::newRow("a scheduled record's channel")
            << at(10, 0, 0, 0) << at(11, 23, 0, 0) << 0 << qint64(5) << qint64(12)
            << QStringList{d, b, a, s, i, h};
        QTest::newRow("another group device")
            << at(10, 0, 0, 0) << at(11, 23, 0, 0) << 0 << qint64(6) << qint64(-1) << QStringList{};
    }

    void searchByKind()
    {
        QFETCH(QDateTime, start);
        QFETCH(QDateTime, end);
        QFETCH(int, kindMask);
        QFETCH(qint64, groupDeviceId);
        QFETCH(qint64, channelId);
        QFETCH(QStringList, expected);

        // One folder ends in a slash and the other does not, so both forms are covered.
        const QString first = root() + QStringLiteral("search/a/");
        const QString second = root() + QStringLiteral("search/b");
        // The files with hour 24, the short name and the letter in the time have a wanted
        // extension, so only the check of their names keeps them out. notes.txt already fails the
        // name patterns.
        for (const char *name : {"20240310/Cam_CH1_2_5_12_20240310080000.png",
                                 "20240310/Cam_CH1_17_5_12_20240310090000.avi",
                                 "20240310/Cam_CH2_5_5_13_20240310100000.rf",
                                 "20240310/Cam_CH1_16385_5_12_20240310110000_001.mp4",
                                 "20240310/Cam_CH1_2_5_12_20240310240000.png",  // hour 24
                                 "20240310/C_2_5_12_0800000.png",               // 20 characters
                                 "20240310/CH1-131073_5_12_20240310100000.avi", // scheduled
                                 "20240310/Cam_CH1_2_5_12_2024031009000a.png", "20240310/notes.txt",
                                 "20240311/Cam_CH1_2_5_12_20240311010000.png"})
            QVERIFY(RecordFixture::touch(first + QLatin1String(name)));
        QVERIFY(RecordFixture::touch(
            second + QStringLiteral("/20240310/Cam_CH1_2_5_12_20240310083000.png")));

        LUGroupDevice node(QStringLiteral("Cam"), int(groupDeviceId), &m_group);
        LUGroupChannel channel(QStringLiteral("c"), int(channelId), &node);
        QStringList found;
        FileSearch::searchFilesByKind(
            found, groupDeviceId == -1 ? nullptr : &node, channelId == -1 ? nullptr : &channel,
            kindMask, {first, second}, start, end, {"*.png", "*.avi", "*.rf", "*.mp4"});
        QCOMPARE(fileNames(found), expected);
    }

    // Unlike searchFilesByKind, searchFiles takes no device or channel. It returns files in the
    // time range whose ids no longer lead to a known channel.
    void searchForRemovedDevices()
    {
        GroupsFixture::reset();
        GroupsFixture::login(0);
        const qint64 device =
            GroupsFixture::addDevice(QStringLiteral("D"), QStringLiteral("127.0.0.1"), 9000, 2);
        const qint64 group = GroupsFixture::addGroup(QStringLiteral("G"), 0);
        const qint64 node = GroupsFixture::addGroupDevice(group, device, QStringLiteral("D"), 0);
        const qint64 channel = GroupsFixture::addChannel(node, QStringLiteral("c"), 0, 0);
        GroupsFixture::startModels();

        const QString folder = root() + QStringLiteral("removed/20240310/");
        const QString kept =
            QStringLiteral("D_CH1_2_%1_%2_20240310100000.png").arg(node).arg(channel);
        // Only one device and one channel were added after the reset, so an id 100 higher belongs
        // to nothing.
        const QString channelGone =
            QStringLiteral("D_CH2_2_%1_%2_20240310100001.png").arg(node).arg(channel + 100);
        const QString deviceGone =
            QStringLiteral("D_CH1_2_%1_%2_20240310100002.png").arg(node + 100).arg(channel);
        const QString scheduledGone =
            QStringLiteral("CH1-131073_%1_%2_20240310100003.rf").arg(node + 100).arg(channel);
        // Its channel is unknown as well, so only the time, an hour after the end of the range,
        // keeps it out.
        const QString tooLate =
            QStringLiteral("D_CH2_2_%1_%2_20240310120000.png").arg(node).arg(channel + 100);
        for (const QString &name : {kept, channelGone, deviceGone, scheduledGone, tooLate})
            QVERIFY(RecordFixture::touch(folder + name));

        QStringList found;
        FileSearch::searchFiles(found, {root() + QStringLiteral("removed")},
                                QDateTime(Day, QTime(9, 0)), QDateTime(Day, QTime(11, 0)),
                                {"*.png", "*.rf"});
        // kept is left out because its channel still exists. The order fits a sort by name, CH1-
        // before D_CH1 before D_CH2, although the times run the other way.
        QCOMPARE(fileNames(found), QStringList({scheduledGone, deviceGone, channelGone}));
        GroupsFixture::stopModels();
    }

    void snapshotsOfRealRecords_data()
    {
        QTest::addColumn<QString>("extension");
        QTest::newRow("rf") << QStringLiteral(".rf");
        QTest::newRow("mp4") << QStringLiteral(".mp4");
        QTest::newRow("second family") << QStringLiteral(".rm.rf");
    }

    void snapshotsOfRealRecords()
    {
        QFETCH(QString, extension);
        // The row's tag gives each record a folder of its own. The .rf and .mp4 rows would
        // otherwise share one picture name, and the second would find the first one's snapshot.
        const QString record = root() + QStringLiteral("snap/") + QTest::currentDataTag() +
                               QStringLiteral("/Cam_CH1_5_5_12_20240310100000") + extension;
        QDir().mkpath(QFileInfo(record).absolutePath());
        QVERIFY(RecordFixture::writeRecord(record, 1710064800000000LL, 1));
        // With false the call only looks and creates nothing. It has to come before the call with
        // true, which writes the picture.
        QVERIFY(FileSearch::findSnapshotOfRecord(record, false).isEmpty());

        const QString png = FileSearch::findSnapshotOfRecord(record, true);
        // Only the last extension is replaced, so .rm.rf becomes .rm.png.
        QCOMPARE(png,
                 record.left(record.lastIndexOf(QLatin1Char('.')) + 1) + QStringLiteral("png"));
        // An image that cannot be loaded has width 0, so this proves that the picture can be
        // decoded, not just that a file exists.
        QVERIFY(QImage(png).width() > 0);
        // A JPEG beside it comes first in the picture list.
        const QString jpg = png.left(png.size() - 3) + QStringLiteral("jpg");
        QVERIFY(RecordFixture::touch(jpg));
        QCOMPARE(FileSearch::findSnapshotOfRecord(record, true), jpg);
        QVERIFY(FileSearch::createSnapshotOfRecord(record + QStringLiteral(".gone")).isEmpty());
    }

    // The files do not exist, so the text is built from the name alone. Labels are compared
    // through languageText(), which keeps the test free of their wording. The counter _002 shows
    // up in the file name but not in the time.
    void describeFile()
    {
        const QString text = FileSearch::describeFile(
            QStringLiteral("/data/20240310/Cam_CH1_17_5_12_20240310090000_002.avi"));
        QVERIFY(text.startsWith(languageText(86) + languageText(78) + QLatin1Char('\n')));
        QVERIFY(text.contains(QStringLiteral("2024/03/10 Sunday 09:00:00")));
        QVERIFY(text.endsWith(languageText(89) +
                              QStringLiteral("Cam_CH1_17_5_12_20240310090000_002.avi")));
        QVERIFY(
            FileSearch::describeFile(QStringLiteral("/x/holiday.png")).contains(languageText(85)));
        // The kind in the name decides, not the extension, so a name without fields is no video
        // even with .avi.
        QCOMPARE(FileSearch::isVideoFile(QStringLiteral("/x/holiday.avi")), 0);
    }
};

// The class has Q_OBJECT in a .cpp file, so the moc output must be included below, after the full
// class definition.
OCELLUS_TEST_MAIN_GUI(TstFileSearch)
#include "tst_filesearch.moc"
