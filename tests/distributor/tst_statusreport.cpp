// What a status block shows: the marks on live video and the six lines of
// a device in the status report file, and when the report is written.
#include "core/settings.h"
#include "data/luclock.h"
#include "device/deviceblocks.h"
#include "device/ludevice.h"
#include "distributor/devmsgdistributor.h"
#include "distributor/statusmarks.h"
#include "distributor/statusreport.h"
#include "support/logtestdb.h"
#include "support/testhome.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace DeviceBlocks;

namespace {
// "M1" a mark on in variant 1, "-" off; slots in the order H R I M P A O.
QString marksText(const StatusMarks &marks)
{
    // Each slot gives one character as long as variants stay single digits. A mark that is on in
    // variant 0 prints "0", so it differs from one that is off.
    QStringList parts;
    for (const StatusMark &mark : marks)
        parts << (mark.on ? QString::number(mark.variant) : QStringLiteral("-"));
    return parts.join(QString());
}

// Bytes is a flat list of offset and value pairs: {36, 1, 302, 5} sets byte 36 to 1 and byte 302
// to 5. A trailing offset without a value is ignored. Words are written after the bytes and win
// where they overlap.
QByteArray blockWith(const QList<int> &bytes, const QList<QPair<int, quint32>> &words = {})
{
    QByteArray block(896, '\0');
    for (int i = 0; i + 1 < bytes.size(); i += 2)
        block[bytes[i]] = char(bytes[i + 1]);
    for (const auto &[at, value] : words)
        putU32(block, at, value);
    return block;
}

// The id sits at offset 80. Replacing as many bytes as are inserted keeps the buffer at 1232
// bytes, with zeros after the id.
QByteArray idInfo(const QByteArray &id)
{
    QByteArray info(1232, '\0');
    info.replace(80, id.size(), id);
    return info;
}
} // namespace

// Qt Test runs the private slots as tests and calls a slot once per row of its _data partner.
// Edition flags and the clock are global, so cleanup() has to undo them between rows.
class TestStatusReport : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();
    void marks_data();
    void marks();
    void deviceLines_data();
    void deviceLines();
    void fileNameFollowsTheEdition_data();
    void fileNameFollowsTheEdition();
    void readyWhenEveryDeviceAnswered();
    void answeredNeedsBlockAndRecords();
    void collectionKeepsTheNewestBlockPerDevice();

private:
    QTemporaryDir m_dir;
};

void TestStatusReport::initTestCase()
{
    initClientValues();
    QVERIFY(m_dir.isValid());
    Settings::instance()->reportFolder.setValue(m_dir.path() + QStringLiteral("/reports"));
}

// Runs after every row. The file name test installs a clock that lives on its own stack, so the
// global pointer must be cleared before the next test reads the time.
void TestStatusReport::cleanup()
{
    Settings::instance()->clearEditionFlags();
    LUClock::setInstance(nullptr);
}

void TestStatusReport::marks_data()
{
    QTest::addColumn<QByteArray>("block");
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("channel");
    QTest::addColumn<QList<int>>("flags");
    QTest::addColumn<QString>("marks"); // H R I M P A O
    // Byte 36 is the disk state and 1 means normal; a zero there in a full block would add H to
    // every row on channel 0.
    const QByteArray idle = blockWith({36, 1});

    QTest::newRow("all quiet, disk normal") << idle << 0 << 0 << QList<int>{} << "-------";
    QTest::newRow("mode 5 on a kind-4 device: P and A")
        << blockWith({36, 1}, {{372, 5}}) << 4 << 0 << QList<int>{} << "----00-";
    QTest::newRow("mode 5 on another kind: none")
        << blockWith({36, 1}, {{372, 5}}) << 3 << 0 << QList<int>{} << "-------";
    QTest::newRow("mode out of range leaves P A O off")
        << blockWith({36, 1}, {{372, 9}}) << 4 << 0 << QList<int>{} << "-------";
    // Record states are one byte per channel from 300, so 302 belongs to channel 2.
    QTest::newRow("record state 5: M and I") << blockWith({36, 1, 302, 5}) << 0 << 2
                                             << QList<int>{} << "--11---";
    QTest::newRow("record state 1: R") << blockWith({36, 1, 301, 1}) << 0 << 1 << QList<int>{}
                                       << "-1-----";
    // Channels from 32 up take their motion bit from the word at 384: channel 35 is bit 35 - 32 =
    // 3.
    QTest::newRow("motion bit of channel 35 beyond the first word")
        << blockWith({36, 1}, {{384, 1u << 3}}) << 0 << 35 << QList<int>{} << "---0---";
    // Record states of channels from 32 up start at 448, so channel 40 is at 448 + 8 = 456.
    QTest::newRow("record state of channel 40 at 456") << blockWith({36, 1, 456, 4}) << 0 << 40
                                                       << QList<int>{} << "--1----";
    QTest::newRow("alarm input bit") << blockWith({36, 1}, {{28, 1}}) << 0 << 0 << QList<int>{}
                                     << "--0----";
    QTest::newRow("failed disk on channel 0: H") << blockWith({36, 2}) << 0 << 0 << QList<int>{}
                                                 << "1------";
    QTest::newRow("no disk in a full block: H") << blockWith({}) << 0 << 0 << QList<int>{}
                                                << "1------";
    // Byte 36 is zero here as in the row above; only the shorter block makes the difference.
    QTest::newRow("a 512-byte block without disk byte: no H")
        << blockWith({}).left(512) << 0 << 0 << QList<int>{} << "-------";
    QTest::newRow("H only on channel 0") << blockWith({36, 2}) << 0 << 1 << QList<int>{}
                                         << "-------";
    // The block has a failed disk, record state 5 and a mode on a kind-4 device, so the flag has
    // several marks to suppress. State 5 alone would give both M and I.
    QTest::newRow("flag 18 keeps only M") << blockWith({36, 2, 300, 5}, {{372, 7}}) << 4 << 0
                                          << QList<int>{18} << "---1---";
    QTest::newRow("flag 48 shows nothing") << blockWith({36, 2, 300, 5}, {{372, 7}}) << 4 << 0
                                           << QList<int>{48} << "-------";
}

void TestStatusReport::marks()
{
    QFETCH(QByteArray, block);
    QFETCH(int, kind);
    QFETCH(int, channel);
    QFETCH(QList<int>, flags);
    QFETCH(QString, marks);
    // Flags are set before the marks are computed, since the rules take no flags as an argument.
    for (int flag : flags)
        Settings::instance()->setEditionFlag(flag, true);
    const QList<StatusMarks> all = StatusMarkRules::marksFor(block, kind, 64);
    QCOMPARE(all.size(), 64);
    QCOMPARE(marksText(all.at(channel)), marks);
}

void TestStatusReport::deviceLines_data()
{
    QTest::addColumn<int>("channels");
    QTest::addColumn<QByteArray>("block");
    QTest::addColumn<QByteArray>("records");
    QTest::addColumn<QStringList>("lines");

    // The ID;02 line is padded to 32 channels: four real states and these 28 zeros.
    const QString zeros28 = QString(";0").repeated(28);
    // The word at 32 holds one bit per channel: 5 is binary 101, so ID;03 reads 1;0;1;0. Without
    // records, ID;06 still lists each channel, with zero values.
    QTest::newRow("4 channels")
        << 4 << blockWith({36, 1, 37, 1, 300, 1, 302, 3}, {{32, 5}}) << QByteArray()
        << QStringList{"ID;01;1;1", "ID;02;1;0;3;0" + zeros28, "ID;03;1;0;1;0",
                       "ID;04;0000-00-00;00:00:00;2016-03-07;09:05:12", "ID;05;0;0;0;0",
                       "ID;06;01;0;0000-00-00;00:00:00;02;0;0000-00-00;00:00:00;03;0;0000-00-00;"
                       "00:00:00;04;0;0000-00-00;00:00:00"};

    QByteArray clock = blockWith({2, 3, 3, 7, 4, 9, 5, 5, 36, 1, 448, 7, 451, 9},
                                 {{32, 0xF}, {336, 0x3}});
    // The year does not fit in one byte, so the first word is rebuilt with 2016 in the low half,
    // keeping month 3 and day 7 in the upper two bytes. Bytes 4 and 5 give the time 09:05.
    putU32(clock, 0, 2016 | (quint32(clock.at(2)) << 16) | (quint32(clock.at(3)) << 24));
    // Beyond 32 channels the ID;02 line grows: 32 zeros, then bytes 448 to 451 for the last four
    // channels, 36 fields in all.
    QString states = QString(";0").repeated(32);
    states += ";7;0;0;9";
    QTest::newRow("36 channels") << 36 << clock << QByteArray()
                                 << QStringList{"ID;01;1", "ID;02" + states,
                                                "ID;03" + QString(";1;1;1;1" + QString(";0").repeated(28) + ";1;1;1;1"),
                                                "ID;04;2016-03-07;09:05:00;2016-03-07;09:05:12",
                                                "ID;05" + QString(";1;1" + QString(";0").repeated(30) + ";1;1;0;0")};

    // One 32-byte record: the first word packs year, month and day, byte 4 is the hour, and byte 9
    // is the value printed after the channel number.
    QByteArray record(32, '\0');
    putU32(record, 0, 2020 | (12u << 16) | (31u << 24));
    record[4] = 23;
    record[9] = 2;
    QTest::newRow("status record of channel 1")
        << 1 << blockWith({36, 1}) << record
        << QStringList{"ID;01;1", "ID;02" + QString(";0").repeated(32), "ID;03;0",
                       "ID;04;0000-00-00;00:00:00;2016-03-07;09:05:12", "ID;05;0",
                       "ID;06;01;2;2020-12-31;23:00:00"};
    // ID;02 keeps its 32 fields even with no channels, while the per-channel lines shrink to their
    // tag.
    QTest::newRow("no channels: bare tags")
        << 0 << QByteArray() << QByteArray()
        << QStringList{"ID;01;0", "ID;02" + QString(";0").repeated(32), "ID;03",
                       "ID;04;0000-00-00;00:00:00;2016-03-07;09:05:12", "ID;05", "ID;06"};
}

void TestStatusReport::deviceLines()
{
    QFETCH(int, channels);
    QFETCH(QByteArray, block);
    QFETCH(QByteArray, records);
    QFETCH(QStringList, lines);
    const QDateTime written(QDate(2016, 3, 7), QTime(9, 5, 12));
    // The id carries a separator and a line end on purpose: every row expects plain "ID", since
    // either character would break the line format.
    const QByteArray text =
        StatusReport::deviceLines({"I;D\r\n", channels, block, records}, written);
    QVERIFY(text.endsWith("\r\n"));
    QStringList got = QString::fromLatin1(text).split(QStringLiteral("\r\n"));
    // Splitting after the final line end leaves an empty last element. The check above makes sure
    // that this, and not a real line, is dropped.
    got.removeLast();
    QCOMPARE(got.size(), 6);
    // Loops over the expected lines, so a row may list fewer than six; the 36-channel row leaves
    // out ID;06.
    for (int i = 0; i < lines.size(); ++i)
        QCOMPARE(got.at(i), lines.at(i));
}

void TestStatusReport::fileNameFollowsTheEdition_data()
{
    QTest::addColumn<QList<int>>("flags");
    QTest::addColumn<QString>("prefix");
    QTest::newRow("flag 31") << QList<int>{31} << "OMRIREPORT";
    QTest::newRow("flag 26") << QList<int>{26} << "QXREPORT";
    QTest::newRow("both: 31 wins") << QList<int>{26, 31} << "OMRIREPORT";
    // An empty prefix tells the test to expect an empty path.
    QTest::newRow("neither: no file") << QList<int>{} << QString();
}

void TestStatusReport::fileNameFollowsTheEdition()
{
    QFETCH(QList<int>, flags);
    QFETCH(QString, prefix);
    for (int flag : flags)
        Settings::instance()->setEditionFlag(flag, true);
    FixedClock clock(QDateTime(QDate(2016, 3, 7), QTime(9, 5, 12)));
    LUClock::setInstance(&clock);
    DevMsgDistributor hub;
    LUDevice device;
    device.ChannelNum = 4;
    device.devInfo = idInfo("dev-77;x");
    hub.collectStatusReport(blockWith({36, 1}), &device);
    const QString path = hub.writeStatusReport();
    if (prefix.isEmpty()) {
        QVERIFY(path.isEmpty());
        return;
    }
    QCOMPARE(QFileInfo(path).fileName(), prefix + QStringLiteral("20160307090512.txt"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    QVERIFY(text.startsWith("dev-77x;01;1\r\n"));
    QCOMPARE(text.count("\r\n"), 6);
    // The flag is still set, so an empty path here can only come from the emptied collection.
    QVERIFY2(hub.writeStatusReport().isEmpty(), "writing empties the collection");
}

// Status replies and blocks are counted separately against the same device count, and each signal
// fires when its own count reaches 2.
void TestStatusReport::readyWhenEveryDeviceAnswered()
{
    DevMsgDistributor hub;
    LUDevice first, second;
    QSignalSpy blocks(&hub, &DevMsgDistributor::StatusReportAllGet);
    QSignalSpy replies(&hub, &DevMsgDistributor::LastReportAllGet);
    hub.setReportDeviceCount(2);
    hub.countStatusReply(&first);
    QCOMPARE(replies.size(), 0);
    QVERIFY(!hub.reportRecordsReady());
    hub.countStatusReply(&second);
    QCOMPARE(replies.size(), 1);
    QVERIFY(hub.reportRecordsReady());

    // Two blocks of one device count as two answers.
    hub.collectStatusReport(blockWith({36, 1}), &first);
    QCOMPARE(blocks.size(), 0);
    hub.collectStatusReport(blockWith({36, 1}), &first);
    QCOMPARE(blocks.size(), 1);
    QVERIFY(hub.reportBlocksReady());
}

// A block may be one a device pushed of its own accord; only its status
// records show that it answered the request.
void TestStatusReport::answeredNeedsBlockAndRecords()
{
    DevMsgDistributor hub;
    LUDevice first, second, gone;
    hub.setReportDeviceCount(3);
    hub.collectStatusReport(blockWith({36, 1}), &first);
    hub.countStatusReply(&second);
    // One device has only a block and the other only records, so neither counts yet.
    QCOMPARE(hub.answeredDevices(), QList<LUDevice *>{});
    hub.collectStatusReport(blockWith({36, 1}), &second);
    hub.collectStatusReport(blockWith({36, 1}), &gone);
    hub.countStatusReply(&gone);
    // The two devices got block and records in opposite order, which must not matter.
    QCOMPARE(hub.answeredDevices(), (QList<LUDevice *>{&second, &gone}));
    hub.removeAlarmCache(&gone); // the device is being deleted
    QCOMPARE(hub.answeredDevices(), QList<LUDevice *>{&second});
    hub.setReportDeviceCount(3); // a new request starts from nothing
    hub.collectStatusReport(blockWith({36, 1}), &second);
    // The second device's earlier reply was forgotten with the new request, so its fresh block
    // alone is not enough.
    QCOMPARE(hub.answeredDevices(), QList<LUDevice *>{});
}

void TestStatusReport::collectionKeepsTheNewestBlockPerDevice()
{
    // Without one of the naming flags no file would be written.
    Settings::instance()->setEditionFlag(26, true);
    DevMsgDistributor hub;
    LUDevice device, gone;
    device.ChannelNum = 1;
    device.devInfo = idInfo("A");
    hub.collectStatusReport(blockWith({36, 1, 300, 1}), &device);
    hub.collectStatusReport(blockWith({36, 1, 300, 4}), &gone);
    hub.collectStatusReport(blockWith({36, 1, 300, 3}), &device);
    hub.removeAlarmCache(&gone); // the device is being deleted
    QFile file(hub.writeStatusReport());
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = file.readAll().split('\n');
    // State 3 from the later block replaced state 1. Splitting on the newline alone leaves the
    // carriage return at the end.
    QCOMPARE(lines.at(1), QByteArray("A;02;3" + QByteArray(";0").repeated(31) + "\r"));
    // Six lines plus the empty piece after the last newline; a remaining block of the removed
    // device would add six more.
    QCOMPARE(lines.size(), 7); // one device only
}

OCELLUS_TEST_MAIN(TestStatusReport)
#include "tst_statusreport.moc"
