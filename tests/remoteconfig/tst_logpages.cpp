// The two device log pages and the log report files: the older recorders'
// list (0, 1 and 300 entries, texts that fill their field, the search block
// and the list devsim filters by it), and the camera log query against
// emulated cameras (condition bytes, the range check, replies of 0, 3 and
// 4,000 records with their rows, tool tips and report lines), malformed
// replies delivered as the library delivers them, report names within one
// second, a report folder that cannot be made, and the folder button.
#include "remoteconfigfixture.h"

#include "core/languagetable.h"
#include "core/settings.h"
#include "data/luclock.h"
#include "device/devicecustomevents.h"
#include "remoteconfig/framework/paramwidgets.h"
#include "remoteconfig/framework/remotesetwidget.h"
#include "remoteconfig/remoteconfigdialogbase.h"
#include "remoteconfig/device/cameralogpage.h"
#include "remoteconfig/device/devlogpage.h"
#include "remoteconfig/device/logreportfile.h"
#include "support/testhome.h"
#include "support/toasts.h"
#include "widgets/desktopopener.h"
#include "widgets/model_msghelper.h"

#include "dodiv/dodivparams.h"

#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QtEndian>
#include <QTest>

#include <cstring>

using namespace RemoteConfigTest;

namespace {

// The menu index openCameraLog opens and reads back. If another page lay at it, the qobject_cast
// would give null and the callers' QVERIFY(page) would end the test.
constexpr int LogIndex = 39;

// Stands in for the PC clock while it lives: now() returns the same moment until set() changes it.
// The destructor clears the instance and does not restore an earlier one, so two must not be alive
// at once. The tests declare it before the dialog or page, so it outlives them.
class SteppedClock : public LUClock
{
public:
    explicit SteppedClock(const QDateTime &time) : m_time(time) { LUClock::setInstance(this); }
    ~SteppedClock() override { LUClock::setInstance(nullptr); }
    QDateTime now() const override { return m_time; }
    void set(const QDateTime &time) { m_time = time; }

private:
    QDateTime m_time;
};

// Takes over the desktop opener for its lifetime, so no test starts a real file manager. The list
// is held by pointer and must outlive the guard; openLogFolder declares the list first for that
// reason.
struct OpenerGuard
{
    OpenerGuard(QList<QUrl> *shown)
    {
        // Both outcomes report success to the caller, but a URL is recorded just for ShowInFolder,
        // so a page that used another action would leave the list empty and fail the comparison.
        DesktopOpener::setHandler([shown](DesktopOpener::Action action, const QUrl &url) {
            if (action == DesktopOpener::ShowInFolder)
                shown->append(url);
            return true;
        });
    }
    ~OpenerGuard() { DesktopOpener::setHandler({}); }
};

// A cell without an item gives a null string rather than being skipped, so the position in the
// list is still the row number.
QStringList column(QTableWidget *table, int c)
{
    QStringList out;
    for (int r = 0; r < table->rowCount(); ++r)
        out << (table->item(r, c) ? table->item(r, c)->text() : QString());
    return out;
}

QString toolTipAt(QTableWidget *table, int row)
{
    QWidget *cell = table->cellWidget(row, 3);
    auto *label = cell ? cell->findChild<QLabel *>() : nullptr;
    return label ? label->toolTip() : QStringLiteral("<none>");
}

// One camera log record of `size` bytes.
QByteArray logRecord(int size, int mainType, int code, const QDateTime &time,
                     const QList<QPair<int, QByteArray>> &fields = {})
{
    // Bytes that are not set here stay zero. The time takes bytes 1 to 5 as second, minute, hour,
    // day and month, and bytes 6 and 7 as the year, low byte first; the main type is byte 9 and
    // the code is bytes 12 and 13.
    QByteArray r(size, '\0');
    r[1] = char(time.time().second());
    r[2] = char(time.time().minute());
    r[3] = char(time.time().hour());
    r[4] = char(time.date().day());
    r[5] = char(time.date().month());
    qToLittleEndian<quint16>(quint16(time.date().year()), r.data() + 6);
    r[9] = char(mainType);
    qToLittleEndian<quint16>(quint16(code), r.data() + 12);
    // Fields are written last and without a bounds check, so offset plus length must stay within
    // the record. {48, "abcd"} in a record of 52 bytes fills it to the last byte and leaves no
    // NUL.
    for (const auto &[offset, bytes] : fields)
        std::memcpy(r.data() + offset, bytes.constData(), size_t(bytes.size()));
    return r;
}

// The head is two signed little-endian words, the record count and the size of one record. Neither
// is checked against the bytes that follow, which lets malformedReplies_data build heads that lie
// about them.
QByteArray logReply(qint32 count, qint32 size, const QByteArray &records)
{
    QByteArray head(8, '\0');
    qToLittleEndian<qint32>(count, head.data());
    qToLittleEndian<qint32>(size, head.data() + 4);
    return head + records;
}

// Gives a number in the byte order of the records, for use as a field of logRecord.
QByteArray u32(quint32 v)
{
    QByteArray b(4, '\0');
    qToLittleEndian<quint32>(v, b.data());
    return b;
}

} // namespace

// All tests share one emulated recorder and one emulated camera with one login each, and appended
// log entries stay there. Tests that count entries therefore move the device clock to days of
// their own, in 2031 for the recorder and 2032 for the camera.
class TestLogPages : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void deviceLogEntries_data();
    void deviceLogEntries();
    void deviceLogSearch();
    void cameraCondition_data();
    void cameraCondition();
    void cameraRangeRefused();
    void cameraReplies_data();
    void cameraReplies();
    void detailLines_data();
    void detailLines();
    void malformedReplies_data();
    void malformedReplies();
    void reportNamesWithinOneSecond();
    void reportFolderCannotBeMade();
    void openLogFolder();

private:
    NewIPCDevLog *openCameraLog(RemoteConfigDialogBase &dialog);
    // Hands the page a reply without a device. sendEvent returns after the page has handled the
    // event, so the callers check the table at once, and the reply's bytes stay alive for the
    // whole delivery.
    void sendReply(NewIPCDevLog *page, const QByteArray &reply);

    DevsimFixture m_devsim;
    std::unique_ptr<LUDevice> m_dvr;
    std::unique_ptr<LUDevice> m_cam;
    QTemporaryDir m_reports;
};

void TestLogPages::initTestCase()
{
    initClient();
    ServiceSlot<Model_MsgHelper>::instance = new Model_MsgHelper(this);
    const QString error = startRemoteFleet(
        &m_devsim, {fleetDevice("dvr", "dvr"), fleetDevice("cam", "camera")});
    QVERIFY2(error.isEmpty(), qPrintable(error));
    m_dvr = loggedIn(m_devsim, "dvr");
    m_cam = loggedIn(m_devsim, "cam");
    QVERIFY(m_dvr && m_cam);
    QVERIFY(m_reports.isValid());
}

void TestLogPages::cleanupTestCase()
{
    // The devices hold sessions of the library, so they are released before DevCleanup shuts it
    // down.
    m_dvr.reset();
    m_cam.reset();
    DevCleanup();
}

void TestLogPages::init()
{
    // The folder is only named here, not made: the pages have to create it, which openLogFolder
    // checks. Setting it before each test also undoes the unusable path of
    // reportFolderCannotBeMade.
    Settings::instance()->reportFolder.setValue(m_reports.filePath(QStringLiteral("report")));
}

void TestLogPages::cleanup()
{
    Settings::instance()->clearEditionFlags();
    testsupport::closeToasts();
    // Reports must not outlive their test. The rows of cameraReplies run with the same stopped
    // clock and expect the plain name each time; a file left by the row before would push the next
    // one to the suffix "_2".
    QDir(m_reports.filePath(QStringLiteral("report"))).removeRecursively();
}

void TestLogPages::deviceLogEntries_data()
{
    // "added" is the number of entries appended, "rows" the number the table must show, "shown"
    // the text of the first row, and "day" a day of January 2031.
    QTest::addColumn<int>("added");
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("rows");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<int>("day");
    // The search picks main type 2 within today: only what the test added.
    QTest::newRow("none") << 0 << QByteArray("x") << 0 << QString() << 1;
    QTest::newRow("one") << 1 << QByteArray("Disk full") << 1 << "Disk full" << 2;
    QTest::newRow("more than the list holds")
        << 320 << QByteArray("Motion") << 300 << "Motion" << 3;
    // The text sent has 40 characters and the field holds 32, all of them used. The page has to
    // stop at the field's end by its width, since no NUL ends the text.
    QTest::newRow("32 bytes without NUL") << 1 << QByteArray(40, 'T') << 1 << QString(32, 'T') << 4;
}

// Runs the whole way from the recorder's log to the table: set the device clock, append entries,
// search that one day, then compare rows, columns and times.
void TestLogPages::deviceLogEntries()
{
    QFETCH(int, added);
    QFETCH(QByteArray, text);
    QFETCH(int, rows);
    QFETCH(QString, shown);
    QFETCH(int, day);
    // A day on the device clock that no other row's entries have.
    const QDate date(2031, 1, day);
    QVERIFY(m_devsim.ok({{"cmd", "clock"}, {"device", "dvr"},
                         {"time", QDateTime(date, QTime(12, 0)).toString(Qt::ISODate)}}));
    // The entries take the device clock's time, noon of the chosen day, so the clock has to be set
    // first. The third column is compared with that time below.
    QVERIFY(m_devsim.ok({{"cmd", "logAppend"}, {"device", "dvr"}, {"count", added},
                         {"mainType", 2}, {"text", QString::fromLatin1(text)}}));
    RemoteDeviceInfo info;
    DevLog page;
    page.setSession(m_dvr->getSession());
    page.setDeviceInfo(&info);
    page.initPage();
    page.startDate()->setDate(date);
    page.endDate()->setDate(date);
    // The type is chosen by its position, and position 2 finds the entries appended with main type
    // 2.
    page.typeCombo()->setCurrentIndex(2);
    QCOMPARE(page.setParam(), 0);
    QTableWidget *table = page.table();
    QCOMPARE(table->rowCount(), rows);
    if (rows) {
        QCOMPARE(table->item(0, 0)->text(), QStringLiteral("1"));
        QCOMPARE(table->item(rows - 1, 0)->text(), QString::number(rows));
        // What happened under "Content", when under "Time".
        QCOMPARE(table->horizontalHeaderItem(1)->text(), languageText(1980));
        QCOMPARE(table->item(0, 1)->text(), shown);
        QCOMPARE(table->horizontalHeaderItem(2)->text(), languageText(1981));
        QCOMPARE(table->item(0, 2)->text(), QDateTime(date, QTime(12, 0)).toString("yyyy-MM-dd hh:mm:ss"));
        // The cells are for reading: the user cannot select them.
        QVERIFY(!(table->item(0, 0)->flags() & Qt::ItemIsSelectable));
    }
    // Puts the recorder's clock back to the present, as the device goes on serving the tests that
    // follow.
    QVERIFY(m_devsim.ok({{"cmd", "clock"}, {"device", "dvr"},
                         {"time", QDateTime::currentDateTime().toString(Qt::ISODate)}}));
}

// Sends a search with a different value in nearly every field, then reads the block the recorder
// received, so that two swapped fields or a wrong order would show.
void TestLogPages::deviceLogSearch()
{
    RemoteDeviceInfo info;
    DevLog page;
    page.setSession(m_dvr->getSession());
    page.setDeviceInfo(&info);
    page.initPage();
    // An end before the start goes out unchanged.
    page.startDate()->setDate(QDate(2024, 12, 31));
    page.startTime()->setTime(QTime(23, 58, 57));
    page.endDate()->setDate(QDate(2024, 1, 2));
    page.endTime()->setTime(QTime(3, 4, 5));
    page.typeCombo()->setCurrentIndex(4);
    // This page does not check the range: 0 comes back although the end lies before the start. The
    // camera page refuses such a range with -1.
    QCOMPARE(page.setParam(), 0);
    const QJsonObject reply = m_devsim.command({{"cmd", "param"}, {"device", "dvr"}, {"id", 580}});
    const QByteArray block = QByteArray::fromBase64(reply.value("head").toString().toLatin1());
    QCOMPARE(block.size(), 56);
    QList<qint32> fields;
    for (int i = 0; i < 14; ++i)
        fields << qFromLittleEndian<qint32>(block.constData() + 4 * i);
    // Fourteen words of 4 bytes make the 56 bytes, and the first word repeats that size. Years
    // count from 1900, so 2024 goes out as 124, while months count from 1. Start and end take six
    // words each, and the last word is the type's position.
    QCOMPARE(fields, (QList<qint32>{56, 124, 12, 31, 23, 58, 57, 124, 1, 2, 3, 4, 5, 4}));
    // Nothing lies in that range.
    QCOMPARE(page.table()->rowCount(), 0);
}

NewIPCDevLog *TestLogPages::openCameraLog(RemoteConfigDialogBase &dialog)
{
    dialog.remoteSetWidget()->openPage(LogIndex);
    return qobject_cast<NewIPCDevLog *>(dialog.remoteSetWidget()->page(LogIndex));
}

void TestLogPages::sendReply(NewIPCDevLog *page, const QByteArray &reply)
{
    QCoreApplication::sendEvent(page, new QQueryLogEvent(page, reply.constData(), int(reply.size())));
}

void TestLogPages::cameraCondition_data()
{
    // The byte columns hold what the query must carry. An untouched or absent choice goes out as
    // 255, and the other choices go out as their position.
    QTest::addColumn<int>("mainIndex"); // -1: all
    QTest::addColumn<int>("minorIndex"); // -1: all
    QTest::addColumn<int>("mainByte");
    QTest::addColumn<int>("minorByte");
    QTest::newRow("all") << -1 << -1 << 255 << 255;
    QTest::newRow("type 4, all minor") << 4 << -1 << 4 << 255;
    QTest::newRow("type 4, minor 2") << 4 << 2 << 4 << 2;
    QTest::newRow("type 6, minor 3") << 6 << 3 << 6 << 3;
    QTest::newRow("type 0, minor 0") << 0 << 0 << 0 << 0;
}

void TestLogPages::cameraCondition()
{
    QFETCH(int, mainIndex);
    QFETCH(int, minorIndex);
    QFETCH(int, mainByte);
    QFETCH(int, minorByte);
    RemoteConfigDialogBase dialog(m_cam.get());
    NewIPCDevLog *page = openCameraLog(dialog);
    QVERIFY(page);
    // This camera offers one main type more than the device of type 0 in cameraRangeRefused, which
    // has 7 entries.
    QCOMPARE(page->mainType()->count(), 8);
    if (mainIndex >= 0)
        page->mainType()->setCurrentIndex(mainIndex);
    // The entry for all main types has no minor types.
    QCOMPARE(page->minorType()->isVisibleTo(page), mainIndex >= 0);
    if (minorIndex >= 0)
        page->minorType()->setCurrentIndex(minorIndex);
    page->startDate()->setDate(QDate(2024, 5, 6));
    page->startTime()->setTime(QTime(7, 8, 9));
    page->endDate()->setDate(QDate(2024, 5, 6));
    page->endTime()->setTime(QTime(7, 8, 9)); // equal ends pass
    QTest::mouseClick(page->searchButton(), Qt::LeftButton);
    // The condition is compared before the answer is waited for, since the click has already built
    // it.
    const QByteArray c = page->lastCondition();
    QCOMPARE(c.size(), 24);
    // Second 9, minute 8, hour 7, day 6, month 5, and 2024 = 0x07e8 with its low byte first. The
    // length is given because the first byte is zero and would otherwise end the literal.
    const QByteArray time("\x00\x09\x08\x07\x06\x05\xe8\x07", 8);
    QCOMPARE(c.left(8), time);
    QCOMPARE(c.mid(8, 8), time);
    QCOMPARE(qFromLittleEndian<quint32>(c.constData() + 16), quint32(mainByte));
    QCOMPARE(qFromLittleEndian<quint16>(c.constData() + 20), quint16(minorByte));
    QCOMPARE(qFromLittleEndian<quint16>(c.constData() + 22), quint16(0));
    // The reply enables the page again and says so.
    QTRY_VERIFY(page->isEnabled());
    QCOMPARE(dialog.remoteSetWidget()->statusLabel()->text(), QStringLiteral("Query Log Success"));
}

// Checks the refusal twice: on a page by itself, by its return value and the toast, and inside the
// window, by the status line.
void TestLogPages::cameraRangeRefused()
{
    RemoteDeviceInfo info; // type 0: no minor types, no main type 6
    NewIPCDevLog page;
    page.setSession(m_cam->getSession());
    page.setDeviceInfo(&info);
    page.initPage();
    QCOMPARE(page.mainType()->count(), 7);
    QVERIFY(!page.minorType()->isVisibleTo(&page));
    // One second too late on the same day is enough to be refused, while equal ends pass in
    // cameraCondition.
    page.startTime()->setTime(QTime(10, 0, 1));
    page.endTime()->setTime(QTime(10, 0, 0));
    QCOMPARE(page.OnBtnSearchClicked(), -1);
    QVERIFY(page.isEnabled());
    QTRY_VERIFY(testsupport::toasts().contains(
        QStringLiteral("The end time must be greater than the start time.")));

    // In the window, a refused search leaves no "Query Log Info..." behind
    // from the search it did not start, nor the result of the one before.
    RemoteConfigDialogBase dialog(m_cam.get());
    NewIPCDevLog *shown = openCameraLog(dialog);
    QVERIFY(shown);
    dialog.remoteSetWidget()->IPCQueryDevLog();
    // The page is disabled while a query runs, so its being enabled again marks the end of the
    // first search. Its "Success" text is what the refused search must then wipe out.
    QTRY_VERIFY_WITH_TIMEOUT(shown->isEnabled(), 30000);
    QCOMPARE(dialog.remoteSetWidget()->statusLabel()->text(), QStringLiteral("Query Log Success"));
    shown->startTime()->setTime(QTime(10, 0, 1));
    shown->endTime()->setTime(QTime(10, 0, 0));
    // Both ends fall on one day, so that the times alone decide the refusal.
    shown->endDate()->setDate(shown->startDate()->date());
    dialog.remoteSetWidget()->IPCQueryDevLog();
    QCOMPARE(dialog.remoteSetWidget()->statusLabel()->text(), QString());
}

void TestLogPages::cameraReplies_data()
{
    QTest::addColumn<int>("records");
    // The rows share one day on one camera, and appending adds to what is there, so the empty row
    // has to come first. After the last row the day holds 3 + 4,000 entries, and 4,000 are
    // expected in the table.
    QTest::newRow("none") << 0;
    QTest::newRow("three") << 3;
    QTest::newRow("four thousand") << 4000;
}

void TestLogPages::cameraReplies()
{
    QFETCH(int, records);
    // Device and PC get different hours on purpose: entries must show the camera's 04:05:06, while
    // the report's name must carry the PC's 09:00:00.
    const QDateTime when(QDate(2032, 2, 3), QTime(4, 5, 6));
    QVERIFY(m_devsim.ok({{"cmd", "clock"}, {"device", "cam"}, {"time", when.toString(Qt::ISODate)}}));
    QVERIFY(m_devsim.ok({{"cmd", "logAppend"}, {"device", "cam"}, {"count", records},
                         {"mainType", 3}, {"code", 30}, {"text", "Login"}}));
    SteppedClock pc(QDateTime(QDate(2032, 2, 3), QTime(9, 0)));
    RemoteConfigDialogBase dialog(m_cam.get());
    NewIPCDevLog *page = openCameraLog(dialog);
    QVERIFY(page);
    page->mainType()->setCurrentIndex(3);
    page->startDate()->setDate(when.date());
    page->endDate()->setDate(when.date());
    dialog.remoteSetWidget()->IPCQueryDevLog();
    QTRY_VERIFY_WITH_TIMEOUT(page->isEnabled(), 30000);
    QTableWidget *table = page->table();
    QCOMPARE(table->rowCount(), records);
    const QString status = dialog.remoteSetWidget()->statusLabel()->text();
    QCOMPARE(status, records == 4000
                         ? QStringLiteral("Log'count > 4000,only show front of 4000 records.")
                         : QStringLiteral("Query Log Success"));
    QFile report(page->lastReportPath());
    QVERIFY(report.fileName().endsWith("LOGREPORT20320203090000.txt"));
    QVERIFY(report.open(QIODevice::ReadOnly));
    const QByteArray bytes = report.readAll();
    // A reply without records still makes a report file, which stays empty.
    if (records == 0) {
        QCOMPARE(bytes.size(), 0);
        return;
    }
    const QString time = QStringLiteral("2032-02-03 04:05:06");
    QCOMPARE(column(table, 1).first(), time);
    // The name of a code is the language text 2008 + code, so code 30 gives 2038.
    QCOMPARE(column(table, 2).first(), text(2038));
    QCOMPARE(column(table, 0).last(), QString::number(records));
    QCOMPARE(toolTipAt(table, 0), text(717) + QStringLiteral(":Login"));
    const QList<QByteArray> lines = bytes.split('\n');
    // The lines end in CR LF. Splitting at LF leaves the CR on each line and adds one empty part
    // after the last, so 3 records give 4 parts.
    QCOMPARE(lines.size(), records + 1);
    QVERIFY(lines.last().isEmpty());
    QCOMPARE(lines.first(), ("1 : " + time + "--" + text(2038) + "\r").toUtf8());
    // The report is UTF-8 without a byte order mark.
    QVERIFY(!bytes.startsWith("\xef\xbb\xbf"));
}

void TestLogPages::detailLines_data()
{
    QTest::addColumn<QByteArray>("record");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("tip");
    const QDateTime t(QDate(2024, 1, 2), QTime(3, 4, 5));
    const QByteArray time = logRecord(8, 0, 0, t).left(8);
    // Each row sets the fields of one main type and expects its tool tip. Here the address at byte
    // 44 is shown before the time at byte 28, so the lines do not follow the record's order.
    QTest::newRow("type 0, times") << logRecord(64, 0, 1, t, {{16, "admin"}, {28, time}, {44, "10.0.0.1"}})
                                   << 4
                                   << text(717) + ":admin\n" + text(997) + "10.0.0.1\nSourced Time:2024-01-02 03:04:05";
    // Channels are stored from 0 and shown from 1: the stored 2 becomes ":3". The next row has the
    // same record with kind 0, where the channel line is left out.
    QTest::newRow("type 1, channel on a camera") << logRecord(48, 1, 1, t, {{16, "op"}, {28, u32(2)}})
                                                 << 4 << text(717) + ":op\n" + text(529) + ":3";
    QTest::newRow("type 1, no channel on a recorder") << logRecord(48, 1, 1, t, {{16, "op"}, {28, u32(2)}})
                                                      << 0 << text(717) + ":op";
    // Type 2 has its channel at byte 16, where types 0, 1, 4 and 5 have the user, and a flag at
    // byte 20 that reads "Yes" for 1.
    QTest::newRow("type 2") << logRecord(24, 2, 1, t, {{16, u32(0)}, {20, "\x01"}}) << 4
                            << "Has record:Yes\n" + text(529) + ":1";
    QTest::newRow("type 4, size 0 left out") << logRecord(48, 4, 1, t, {{16, "u"}, {28, u32(1)}})
                                             << 4 << text(717) + ":u\n" + text(529) + ":2";
    QTest::newRow("type 5, disk 0 left out")
        << logRecord(64, 5, 1, t, {{16, "u"}, {32, "SN1"}, {47, "\x01"}}) << 4
        << text(717) + ":u\nSerior No:SN1\n" + text(2063) + ":Failed";
    QTest::newRow("type 7") << logRecord(16, 7, 1, t) << 4 << "No Info";
    // A text without NUL ends with its record.
    QTest::newRow("type 6, text to the record's end")
        << logRecord(52, 6, 1, t, {{48, "abcd"}}) << 4 << text(997) + "abcd";
}

void TestLogPages::detailLines()
{
    QFETCH(QByteArray, record);
    QFETCH(int, kind);
    QFETCH(QString, tip);
    RemoteDeviceInfo info;
    // Bits 40 to 43 are the low half of byte 5, since 40 / 8 = 5. It is set before initPage so
    // that the page sees the kind from the start.
    info.block[5] = char(kind << 0); // bits 40-43 of the type field
    NewIPCDevLog page;
    page.setDeviceInfo(&info);
    page.initPage();
    sendReply(&page, logReply(1, qint32(record.size()), record));
    QCOMPARE(page.table()->rowCount(), 1);
    QCOMPARE(toolTipAt(page.table(), 0), tip);
}

void TestLogPages::malformedReplies_data()
{
    QTest::addColumn<QByteArray>("reply");
    const QDateTime t(QDate(2024, 1, 2), QTime(3, 4, 5));
    // A sound record of 128 bytes. Most rows reuse it and spoil the head, so the refusal comes
    // from the head alone.
    const QByteArray good = logRecord(128, 3, 5, t, {{16, "x"}});
    QTest::newRow("shorter than its head") << QByteArray("\x01\x00\x00", 3);
    QTest::newRow("negative count") << logReply(-1, 128, good);
    QTest::newRow("more records than bytes") << logReply(2, 128, good);
    // The product is 2^60, which is 0 in 32 bits. A size check done in 32 bits would find that
    // enough bytes had arrived.
    QTest::newRow("count times size overflows") << logReply(0x40000000, 0x40000000, good);
    // Twelve bytes end just before the code, which lies in bytes 12 and 13.
    QTest::newRow("size below the common part") << logReply(1, 12, good.left(12));
    // Type 4 has a channel word in bytes 28 to 31, and a record of 30 bytes ends in the middle of
    // it.
    QTest::newRow("size below the type's fields") << logReply(1, 30, logRecord(30, 4, 1, t));
    QTest::newRow("negative size") << logReply(1, -128, good);
}

void TestLogPages::malformedReplies()
{
    QFETCH(QByteArray, reply);
    RemoteConfigDialogBase dialog(m_cam.get());
    NewIPCDevLog *page = openCameraLog(dialog);
    QVERIFY(page);
    const QDateTime t(QDate(2024, 1, 2), QTime(3, 4, 5));
    // A good reply comes first, so that there is a row and a report path which the malformed one
    // could wrongly replace.
    sendReply(page, logReply(1, 128, logRecord(128, 3, 5, t)));
    QCOMPARE(page->table()->rowCount(), 1);
    const QString before = page->lastReportPath();
    sendReply(page, reply);
    // Nothing of it is shown or written, and the status line says so.
    QCOMPARE(page->table()->rowCount(), 1);
    QCOMPARE(page->lastReportPath(), before);
    QCOMPARE(dialog.remoteSetWidget()->statusLabel()->text(),
             QStringLiteral("Query Log Failed: the reply is malformed."));
    // A refused reply must still release the page, or no further search could be started.
    QVERIFY(page->isEnabled());
    // A type code beyond the names shows as its number.
    sendReply(page, logReply(1, 128, logRecord(128, 3, 76, t)));
    QCOMPARE(page->table()->item(0, 2)->text(), QStringLiteral("76"));
}

void TestLogPages::reportNamesWithinOneSecond()
{
    // With this flag the report names begin with "QX", unlike the plain names in cameraReplies.
    Settings::instance()->setEditionFlag(26, true);
    SteppedClock pc(QDateTime(QDate(2030, 4, 5), QTime(6, 7, 8)));
    const QDateTime t(QDate(2024, 1, 2), QTime(3, 4, 5));
    RemoteDeviceInfo info;
    NewIPCDevLog page;
    page.setDeviceInfo(&info);
    page.initPage();
    QStringList paths;
    // The clock stands still, so all three replies ask for the same name. Three different codes
    // make the contents differ, which shows below that no report was overwritten.
    for (int code : {5, 6, 7}) {
        sendReply(&page, logReply(1, 128, logRecord(128, 3, code, t)));
        paths << page.lastReportPath();
    }
    const QString folder = Settings::instance()->reportFolder.value();
    QCOMPARE(paths, (QStringList{folder + "/QXLOGREPORT20300405060708.txt",
                                 folder + "/QXLOGREPORT20300405060708_2.txt",
                                 folder + "/QXLOGREPORT20300405060708_3.txt"}));
    // Each keeps its own reply.
    for (int i = 0; i < 3; ++i) {
        QFile f(paths[i]);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), ("1 : 2024-01-02 03:04:05--" + text(2008 + 5 + i) + "\r\n").toUtf8());
    }
}

void TestLogPages::reportFolderCannotBeMade()
{
    // A file where the folder should be.
    const QString blocker = m_reports.filePath(QStringLiteral("blocker"));
    QFile file(blocker);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    RemoteConfigDialogBase dialog(m_cam.get());
    NewIPCDevLog *page = openCameraLog(dialog);
    QVERIFY(page);
    const QDateTime t(QDate(2024, 1, 2), QTime(3, 4, 5));
    // Two rows while the folder still works. The next reply has one row, so a count that stays at
    // 2 proves the table was not refilled when its report could not be written.
    sendReply(page, logReply(2, 128, logRecord(128, 3, 5, t) + logRecord(128, 3, 5, t)));
    QCOMPARE(page->table()->rowCount(), 2);
    // A path below an ordinary file can never be created as a folder, whatever rights the user
    // has.
    Settings::instance()->reportFolder.setValue(blocker + QStringLiteral("/report"));
    sendReply(page, logReply(1, 128, logRecord(128, 3, 5, t)));
    QCOMPARE(page->table()->rowCount(), 2);
    QVERIFY(dialog.remoteSetWidget()->statusLabel()->text().contains(
        QStringLiteral("no report file could be made")));
}

void TestLogPages::openLogFolder()
{
    Settings::instance()->setEditionFlag(26, true);
    QList<QUrl> shown;
    OpenerGuard opener(&shown);
    RemoteConfigDialogBase dialog(m_cam.get());
    NewIPCDevLog *page = openCameraLog(dialog);
    QVERIFY(page);
    QVERIFY(page->openFolderButton()->isVisibleTo(page));
    QTest::mouseClick(page->openFolderButton(), Qt::LeftButton);
    const QString folder = Settings::instance()->reportFolder.value();
    QCOMPARE(shown, (QList<QUrl>{QUrl::fromLocalFile(folder)}));
    // No reply was delivered in this test and cleanup() removed the folder before it, so it exists
    // because the page made it for the button.
    QVERIFY(QFileInfo(folder).isDir());
}

OCELLUS_TEST_MAIN(TestLogPages)
#include "tst_logpages.moc"
