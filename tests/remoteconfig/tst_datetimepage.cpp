// The date and time page against emulated devices: both record forms keep
// every byte the page does not set, the NTP server mapping and the
// daylight-saving range check, the page clock across midnight on a stepped
// clock, the sync button moving the emulator's clock (and nothing else
// moving it), and refused writes.
#include "remoteconfigfixture.h"

#include "core/settings.h"
#include "data/luclock.h"
#include "remoteconfig/framework/paramwidgets.h"
#include "remoteconfig/framework/remotesetwidget.h"
#include "support/testhome.h"
#include "remoteconfig/remoteconfigdialogbase.h"
#include "remoteconfig/system/generalpage.h"
#include "widgets/dialog_base.h"

#include "dodiv/dodivparams.h"

#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <cstring>

using namespace RemoteConfigTest;

namespace {

// The number under which RemoteSetWidget keeps the page in these tests: openPage, page and
// editState().modified all take it.
constexpr int GeneralIndex = 22;

// The PC's clock as the page sees it: stands still until the test moves it.
class SteppedClock : public LUClock
{
public:
    // Construction installs the clock and destruction removes it, so a test declares it before its
    // dialog. Locals are destroyed in reverse order, which keeps the clock in place for as long as
    // the page lives.
    explicit SteppedClock(const QDateTime &time) : m_time(time) { LUClock::setInstance(this); }
    ~SteppedClock() override { LUClock::setInstance(nullptr); }
    QDateTime now() const override { return m_time; }

private:
    QDateTime m_time;
};

// Holds a hook for one scope. A failing QCOMPARE returns from the test at once, and the destructor
// still removes the hook then, so a lambda that captured the test's locals by reference is not
// left installed.
struct ExecHookGuard
{
    explicit ExecHookGuard(Dialog_Base::ExecHook hook) { Dialog_Base::setExecHook(std::move(hook)); }
    ~ExecHookGuard() { Dialog_Base::setExecHook(nullptr); }
};

// Sets or clears the user-server bit before the page opens, so the page never opens on the old
// value. Returns null when the page at this index is not a GeneralPage, which is why each caller
// checks the pointer first.
GeneralPage *openGeneral(RemoteConfigDialogBase &dialog, bool userNtpBit = false)
{
    RemoteSetWidget *window = dialog.remoteSetWidget();
    // Bit 23 of the word at 416: the device takes a server of the user's.
    char &flags = window->deviceInfo()->block[DevInfo::Flags416 + 2];
    // Bit 23 of a little-endian word is bit 7 of its third byte (2 * 8 + 7), hence the offset of 2
    // and the mask 0x80. Both branches write the bit, so the outcome does not depend on what the
    // block held before.
    flags = char(userNtpBit ? (quint8(flags) | 0x80) : (quint8(flags) & 0x7f));
    window->openPage(GeneralIndex);
    return qobject_cast<GeneralPage *>(window->page(GeneralIndex));
}

// Plain char may be signed: a stored 255 would then read as -1 and never equal the expected 255.
// The offset must lie inside the array.
quint8 recordByte(const QByteArray &bytes, int offset)
{
    return quint8(bytes.at(offset));
}

} // namespace

// Most tests have the same shape: put the emulated device into a known state, open the page on it,
// act on the widgets, save with setParam or the sync button, and read the device again past the
// page. The devices and their logins are shared, so what one test writes to the record is still
// there for the next.
class TestDateTimePage : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void cleanup();
    // Qt Test runs the slots in the order they are declared, so this pair has to stay ahead of
    // those that write records.
    void emulatorSpeaksEnglish_data();
    void emulatorSpeaksEnglish();
    void recordForms_data();
    void recordForms();
    void ntpServer_data();
    void ntpServer();
    void userServerCutAtCharacter_data();
    void userServerCutAtCharacter();
    void dstRange_data();
    void dstRange();
    void dstTheDeviceLeftEmpty_data();
    void dstTheDeviceLeftEmpty();
    void clockPassesMidnight();
    void syncButtonMovesDeviceClock();
    void userTimeEditCarriesClock();
    void refusedWrite();
    void persianLine();

private:
    QByteArray deviceRecord(const QString &device);
    // The device's clock as a query reads it.
    QDateTime deviceClock(const QString &device);
    // Writes a record to the device without asking for its clock.
    bool writeRecord(const QString &device, QByteArray record);
    LUDevice *device(const QString &name);

    DevsimFixture m_devsim;
    // One login per emulated device, kept for the whole run and lent out by device().
    std::map<QString, std::unique_ptr<LUDevice>> m_devices;
};

// Four devices give both record forms on both kinds of recorder. If a check fails here, Qt Test
// runs none of the test functions, so they can count on each login being present.
void TestDateTimePage::initTestCase()
{
    initClient();
    const QString error = startRemoteFleet(
        &m_devsim, {fleetDevice("dvr", "dvr"), fleetDevice("old", "dvr", {{"shortSystemRecord", true}}),
                    fleetDevice("nvr", "nvr"),
                    fleetDevice("oldnvr", "nvr", {{"shortSystemRecord", true}})});
    QVERIFY2(error.isEmpty(), qPrintable(error));
    for (const char *name : {"dvr", "old", "nvr", "oldnvr"}) {
        m_devices[QLatin1String(name)] = loggedIn(m_devsim, QLatin1String(name));
        QVERIFY(m_devices[QLatin1String(name)]);
    }
}

void TestDateTimePage::cleanupTestCase()
{
    // The map is a member and would otherwise live until the test object is destroyed, so the
    // logged-in devices have to go before DevCleanup.
    m_devices.clear();
    DevCleanup();
}

// Runs after every test function and every data row, also after a failed one. It takes back the
// edition flags, and the refusal that refusedWrite leaves switched on, which would make later
// saves to "dvr" fail.
void TestDateTimePage::cleanup()
{
    Settings::instance()->clearEditionFlags();
    QVERIFY(m_devsim.ok({{"cmd", "refuseWrites"}, {"device", "dvr"}, {"id", 524}, {"on", false}}));
}

LUDevice *TestDateTimePage::device(const QString &name)
{
    // With at(), an unknown name throws instead of adding an empty entry to the map. The map keeps
    // ownership of the device.
    return m_devices.at(name).get();
}

// Asks the emulator over its own command channel, not through the client library, so the bytes are
// those the device holds, whatever the page believes. A reply without "head" gives an empty array.
QByteArray TestDateTimePage::deviceRecord(const QString &device)
{
    const QJsonObject reply = m_devsim.command({{"cmd", "param"}, {"device", device}, {"id", 524}});
    return QByteArray::fromBase64(reply.value("head").toString().toLatin1());
}

// Goes through the client library, as opposed to deviceRecord. When the query fails the result is
// a null QDateTime, which no expected date equals, so the calling test fails at its comparison.
QDateTime TestDateTimePage::deviceClock(const QString &name)
{
    QByteArray record(GeneralPage::RecordSize, '\0');
    // The record begins with its own size as a little-endian 32-bit number; recordForms checks the
    // same field in what the page writes.
    qToLittleEndian<qint32>(GeneralPage::RecordSize, record.data());
    ParamQueryExRequest query;
    std::memset(&query, 0, sizeof query);
    query.param_id = DODIV_PARAM_SYSTEM;
    query.head = record.data();
    query.head_size = GeneralPage::RecordSize;
    if (DevQueryParamEx(device(name)->getSession(), &query) != 0)
        return {};
    // The year is stored as a count from 2000 in two bytes, followed by one byte each for month,
    // day, hour, minute and second: 7 June 2031 arrives as 31, 6, 7.
    return QDateTime(QDate(2000 + qFromLittleEndian<quint16>(record.constData() + 8),
                           recordByte(record, 10), recordByte(record, 11)),
                     QTime(recordByte(record, 12), recordByte(record, 13), recordByte(record, 14)));
}

// Takes the record by value, so clearing the byte below leaves the caller's copy alone;
// recordForms goes on to compare against that copy.
bool TestDateTimePage::writeRecord(const QString &name, QByteArray record)
{
    // With this byte at 0 the device's clock stays as it is; the page sends 1 there when the clock
    // is to be set. A record that ends before the byte is sent unchanged.
    if (record.size() > GeneralPage::ChangeTimeOffset)
        record[GeneralPage::ChangeTimeOffset] = 0;
    ParamSetRequest set;
    std::memset(&set, 0, sizeof set);
    set.paramId = DODIV_PARAM_SYSTEM;
    set.head = record.constData();
    return DevSetParam(device(name)->getSession(), &set) == 0;
}

void TestDateTimePage::emulatorSpeaksEnglish_data()
{
    QTest::addColumn<QString>("device");
    QTest::newRow("full form") << "dvr";
    QTest::newRow("short form") << "old";
}

// Before any test writes the record: the emulator's devices report their
// own language as English, a name any machine's fonts show.
void TestDateTimePage::emulatorSpeaksEnglish()
{
    QFETCH(QString, device);
    RemoteConfigDialogBase dialog(this->device(device));
    GeneralPage *page = openGeneral(dialog);
    QVERIFY(page);
    QCOMPARE(page->fixedText()->text(), text(1577));
}

void TestDateTimePage::recordForms_data()
{
    QTest::addColumn<QString>("device");
    QTest::addColumn<int>("size");
    QTest::addColumn<QList<int>>("kept");    // bytes the save sends as read
    QTest::addColumn<QList<int>>("zeroed");  // bytes the save sends as zero
    QTest::addColumn<int>("formatAt");       // where the time format goes
    // Bytes which both forms must carry through a save, shared by the two longer lists below.
    const QList<int> blockGaps{15, 27, 28, 29, 30, 31, 35, 39, 43};
    QList<int> fullKept = blockGaps + QList<int>{53, 54, 55};
    for (int i = 58; i <= 67; ++i)
        fullKept << i;
    // The full form has bytes that a save clears even if the device held something there. Byte 77
    // is left out on purpose, since the recorder row expects its time format in it.
    QList<int> fullZeroed{68, 69, 70, 71, 72, 73, 75, 78, 81, 82, 83, 84, 85, 86, 87};
    for (int i = 152; i < 160; ++i)
        fullZeroed << i;
    // Bytes 66 and 71 of the short form are in neither list, so this test says nothing about them.
    const QList<int> shortKept = blockGaps + QList<int>{53, 54, 55, 58, 59, 60, 61, 62, 63, 64, 65,
                                                         67, 68, 69, 70};
    QTest::newRow("full form") << "dvr" << 160 << fullKept << fullZeroed << 16;
    QTest::newRow("short form") << "old" << 72 << shortKept << QList<int>{} << 16;
    QTest::newRow("recorder, full form") << "nvr" << 160 << fullKept << fullZeroed << 77;
    // An older record has no byte 77: the formats stay in its time block.
    QTest::newRow("recorder, short form") << "oldnvr" << 72 << shortKept << QList<int>{} << 16;
}

// Fills the listed bytes with markers on the device, lets the page read them, changes two settings
// and saves. The record read back then shows which bytes the page carried over, which it cleared
// and where it put the two settings.
void TestDateTimePage::recordForms()
{
    QFETCH(QString, device);
    QFETCH(int, size);
    QFETCH(QList<int>, kept);
    QFETCH(QList<int>, zeroed);
    QFETCH(int, formatAt);
    QByteArray marked = deviceRecord(device);
    QCOMPARE(marked.size(), size);
    // The markers run from 0xA0 to 0xAF, so none is zero and neighbouring bytes differ: byte 53
    // gets 0xA5 and byte 54 gets 0xA6. A cleared byte or one moved by a place or two is noticed.
    for (int i : kept + zeroed)
        marked[i] = char(0xA0 + (i % 16));
    QVERIFY(writeRecord(device, marked));

    RemoteConfigDialogBase dialog(this->device(device));
    GeneralPage *page = openGeneral(dialog);
    QVERIFY(page);
    QCOMPARE(page->shortForm(), size == 72);
    page->timeFormat()->setCurrentIndex(1);
    page->timeZone()->setCurrentIndex(27);
    QCOMPARE(page->setParam(), 0);

    const QByteArray written = deviceRecord(device);
    QCOMPARE(written.size(), size);
    QCOMPARE(qFromLittleEndian<qint32>(written.constData()), size);
    // The word at 48 depends on the form too: 12 in the 72-byte record and 20 in the 160-byte one.
    QCOMPARE(qFromLittleEndian<qint32>(written.constData() + 48), size == 72 ? 12 : 20);
    for (int i : kept)
        QVERIFY2(written.at(i) == marked.at(i), qPrintable(QStringLiteral("byte %1").arg(i)));
    for (int i : zeroed)
        QVERIFY2(written.at(i) == 0, qPrintable(QStringLiteral("byte %1").arg(i)));
    QCOMPARE(recordByte(written, 57), 27);
    QCOMPARE(recordByte(written, formatAt), 1);
}

// Without flags the list item equals the stored number, and 255 selects item 3, the user's own
// server. With flag 10 alone the item is the stored number less one, so 3 shows as item 2. With
// flag 11 as well, a stored 1 is item 1 again.
void TestDateTimePage::ntpServer_data()
{
    QTest::addColumn<int>("flags"); // 10, 11 as bits 0, 1
    QTest::addColumn<bool>("userBit");
    QTest::addColumn<int>("stored");
    QTest::addColumn<int>("item");
    QTest::addColumn<bool>("fieldShown");
    QTest::addColumn<int>("saved");
    QTest::newRow("plain, stored 2") << 0 << false << 2 << 2 << false << 2;
    QTest::newRow("plain, user defined") << 0 << true << 255 << 3 << true << 255;
    QTest::newRow("plain, stored 0") << 0 << true << 0 << 0 << false << 0;
    QTest::newRow("flag 10, stored 1") << 1 << false << 1 << 0 << false << 1;
    QTest::newRow("flag 10, stored 3") << 1 << false << 3 << 2 << false << 3;
    // Stored 0 has no item under flag 10, so nothing is selected (-1) and the save sends 0.
    QTest::newRow("flag 10, stored 0") << 1 << false << 0 << -1 << false << 0;
    // Here 255 finds no item either, even with the user-server bit set. The save does not keep it:
    // 0 goes to the device.
    QTest::newRow("flag 10, stored 255") << 1 << true << 255 << -1 << false << 0;
    QTest::newRow("flags 10 and 11") << 3 << false << 1 << 1 << false << 1;
}

void TestDateTimePage::ntpServer()
{
    QFETCH(int, flags);
    QFETCH(bool, userBit);
    QFETCH(int, stored);
    QFETCH(int, item);
    QFETCH(bool, fieldShown);
    QFETCH(int, saved);
    // The flags are set before the dialog is built, so the page finds them when it opens; cleanup
    // clears them again.
    Settings::instance()->setEditionFlag(10, flags & 1);
    Settings::instance()->setEditionFlag(11, flags & 2);
    QByteArray record = deviceRecord("dvr");
    record[52] = char(stored);
    QVERIFY(writeRecord("dvr", record));
    RemoteConfigDialogBase dialog(device("dvr"));
    GeneralPage *page = openGeneral(dialog, userBit);
    QVERIFY(page);
    QCOMPARE(page->ntpServer()->currentIndex(), item);
    // The dialog is never shown here, so isVisible() would be false for every field. isVisibleTo
    // asks whether the field would appear if the page did.
    QCOMPARE(page->userNtpServer()->isVisibleTo(page), fieldShown);
    QCOMPARE(page->setParam(), 0);
    QCOMPARE(recordByte(deviceRecord("dvr"), 52), saved);
}

// At most 63 bytes of UTF-8 go into the 64-byte field, which leaves room for a closing zero. A
// character that does not fit whole is dropped along with all that follows: after 62 letters the
// two-byte é would end at byte 64, and the x behind it is not moved up into the free byte.
void TestDateTimePage::userServerCutAtCharacter_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("sent");
    const QString a62(62, QLatin1Char('a'));
    QTest::newRow("fits") << "ntp.example.invalid" << QByteArray("ntp.example.invalid");
    QTest::newRow("63 bytes") << QString(63, QLatin1Char('b')) << QByteArray(63, 'b');
    QTest::newRow("cut after ASCII") << QString(70, QLatin1Char('c')) << QByteArray(63, 'c');
    // A two-byte character across the limit goes whole.
    QTest::newRow("two-byte character at the limit")
        << a62 + QStringLiteral("\u00e9x") << a62.toUtf8();
    // 61 letters and three bytes make 64, one too many, so only the letters are sent. The next row
    // reaches the same 64 with 60 letters and four bytes.
    QTest::newRow("three-byte character at the limit")
        << QString(61, QLatin1Char('a')) + QStringLiteral("\u20ac") << QString(61, QLatin1Char('a')).toUtf8();
    QTest::newRow("four-byte character at the limit")
        << QString(60, QLatin1Char('a')) + QStringLiteral("\U0001F600")
        << QString(60, QLatin1Char('a')).toUtf8();
}

void TestDateTimePage::userServerCutAtCharacter()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, sent);
    RemoteConfigDialogBase dialog(device("dvr"));
    // The user-server bit is needed for item 3, chosen below, to stand for a server of the user's.
    GeneralPage *page = openGeneral(dialog, true);
    QVERIFY(page);
    page->ntpServer()->setCurrentIndex(3);
    page->userNtpServer()->setText(name);
    QCOMPARE(page->setParam(), 0);
    const QByteArray written = deviceRecord("dvr");
    QCOMPARE(written.mid(GeneralPage::UserNtpOffset, sent.size()), sent);
    // The rest of the field must be zero, or the tail of a longer name from an earlier row would
    // remain. For the 19-byte name that is 45 bytes.
    QCOMPARE(written.mid(GeneralPage::UserNtpOffset + sent.size(), 64 - sent.size()),
             QByteArray(64 - sent.size(), '\0'));
    QVERIFY(QString::fromUtf8(written.mid(GeneralPage::UserNtpOffset, 64).constData()).isValidUtf16());
    // Read back as written.
    dialog.remoteSetWidget()->brush();
    QCOMPARE(page->userNtpServer()->text(), QString::fromUtf8(sent));
}

void TestDateTimePage::dstRange_data()
{
    QTest::addColumn<QDateTime>("start");
    QTest::addColumn<QDateTime>("end");
    // 0 stands for Yes and -1 for a cancelled box. Rows that save raise no box, so their answer is
    // not used.
    QTest::addColumn<int>("answer"); // of the box
    QTest::addColumn<bool>("saved");
    const QTime noon(12, 0);
    QTest::newRow("October to March, cancelled")
        << QDateTime(QDate(2024, 10, 1), noon) << QDateTime(QDate(2024, 3, 31), noon) << -1 << false;
    QTest::newRow("October to March, yes")
        << QDateTime(QDate(2024, 10, 1), noon) << QDateTime(QDate(2024, 3, 31), noon) << 0 << false;
    // 1 March comes before 1 April, so the range passes although its start lies ten years after
    // its end.
    QTest::newRow("the year is not compared")
        << QDateTime(QDate(2030, 3, 1), noon) << QDateTime(QDate(2020, 4, 1), noon) << -1 << true;
    QTest::newRow("identical") << QDateTime(QDate(2024, 5, 5), noon)
                               << QDateTime(QDate(2024, 5, 5), noon) << -1 << true;
    QTest::newRow("same day, later start time")
        << QDateTime(QDate(2024, 5, 5), QTime(13, 0)) << QDateTime(QDate(2024, 5, 5), noon) << -1
        << false;
}

// A range whose end comes before its start raises one box and setParam returns 1 without writing,
// whichever answer is given. The answer only decides what the page shows afterwards.
void TestDateTimePage::dstRange()
{
    QFETCH(QDateTime, start);
    QFETCH(QDateTime, end);
    QFETCH(int, answer);
    QFETCH(bool, saved);
    RemoteConfigDialogBase dialog(device("dvr"));
    GeneralPage *page = openGeneral(dialog);
    QVERIFY(page);
    int boxes = 0;
    // Stands in for the operator: counts each box and answers it with the row's value, so the test
    // does not wait for a click.
    ExecHookGuard hook([&](Dialog_Base *) {
        ++boxes;
        return answer;
    });
    page->dstGroup()->setChecked(true);
    page->dstMode()->setCurrentIndex(1);
    QVERIFY(page->dateGroup()->isEnabled());
    QVERIFY(!page->weekGroup()->isEnabled());
    page->dstDate(false)->setDate(start.date());
    page->dstTime(false)->setTime(start.time());
    page->dstDate(true)->setDate(end.date());
    page->dstTime(true)->setTime(end.time());
    const QByteArray before = deviceRecord("dvr");
    QCOMPARE(page->setParam(), saved ? 0 : 1);
    QCOMPARE(boxes, saved ? 0 : 1);
    const QByteArray after = deviceRecord("dvr");
    if (!saved) {
        // The comparison starts at byte 18, behind the clock in bytes 8 to 14, which may have run
        // on between the two reads.
        QCOMPARE(after.mid(18), before.mid(18));
        // Anything but Yes brings the end back to the start.
        const QDateTime shownEnd(page->dstDate(true)->date(), page->dstTime(true)->time());
        QCOMPARE(shownEnd, answer == 0 ? end : start);
        return;
    }
    QCOMPARE(recordByte(after, 18), 1);
    QCOMPARE(recordByte(after, 20), 1);
    // The start lies at 32 and the end at 40, laid out alike: year less 2000, month, day, and the
    // hour four bytes in. The years are sent though the range check ignores them, so the 2030 to
    // 2020 row stores 30 and 20.
    QCOMPARE(recordByte(after, 32), start.date().year() - 2000);
    QCOMPARE(recordByte(after, 33), start.date().month());
    QCOMPARE(recordByte(after, 34), start.date().day());
    QCOMPARE(recordByte(after, 36), start.time().hour());
    QCOMPARE(recordByte(after, 40), end.date().year() - 2000);
    QCOMPARE(recordByte(after, 41), end.date().month());
    QCOMPARE(recordByte(after, 42), end.date().day());
}

void TestDateTimePage::dstTheDeviceLeftEmpty_data()
{
    QTest::addColumn<int>("mode");      // 0 by week, 1 by date
    QTest::addColumn<bool>("held");     // the device holds a start and an end
    QTest::addColumn<QString>("action");
    QTest::addColumn<bool>("startSent"); // the page's start goes to the device
    QTest::addColumn<bool>("endSent");
    QTest::newRow("by date, none held, untouched") << 1 << false << "" << false << false;
    QTest::newRow("by week, none held, untouched") << 0 << false << "" << false << false;
    QTest::newRow("by date, start chosen") << 1 << false << "start" << true << false;
    QTest::newRow("by week, end time chosen") << 0 << false << "end" << false << true;
    QTest::newRow("switched on") << 1 << false << "on" << true << true;
    QTest::newRow("held, untouched") << 1 << true << "" << true << true;
}

// Where the device holds no daylight saving start or end, the page shows
// the PC's present time there; a save sends what the device held unless
// the operator chose a time or switched daylight saving on.
void TestDateTimePage::dstTheDeviceLeftEmpty()
{
    QFETCH(int, mode);
    QFETCH(bool, held);
    QFETCH(QString, action);
    QFETCH(bool, startSent);
    QFETCH(bool, endSent);
    // Differs from every date the device can hold in this test, so a field filled from the PC's
    // clock is easy to tell from one read from the device.
    SteppedClock pc(QDateTime(QDate(2024, 6, 15), QTime(12, 34, 56)));
    QByteArray record = deviceRecord("dvr");
    // Daylight saving starts switched off, so that checking the group in the "on" row is a real
    // change.
    record[18] = 0;
    record[20] = char(mode);
    // fromHex skips the spaces. The bytes read 24, 3, 31, then hour 2 at offset 4: 31 March 2024,
    // 02:00:00. The end below is 27 October 2024, 03:00:00. Eight zero bytes mean that none is
    // held.
    const QByteArray start = held ? QByteArray::fromHex("1803 1f00 0200 0000") : QByteArray(8, '\0');
    const QByteArray end = held ? QByteArray::fromHex("180a 1b00 0300 0000") : QByteArray(8, '\0');
    record.replace(32, 8, start);
    record.replace(40, 8, end);
    QVERIFY(writeRecord("dvr", record));

    RemoteConfigDialogBase dialog(device("dvr"));
    GeneralPage *page = openGeneral(dialog);
    QVERIFY(page);
    // Fields the device left empty show the PC's present time and say so.
    QCOMPARE(page->dstDate(false)->date(), held ? QDate(2024, 3, 31) : QDate(2024, 6, 15));
    QCOMPARE(page->dstTime(true)->toolTip().isEmpty(), held);
    // Each value set here differs from the one shown; Qt's date and time editors signal no change
    // when given the value they already have.
    if (action == QLatin1String("start"))
        page->dstDate(false)->setDate(QDate(2024, 3, 30));
    else if (action == QLatin1String("end"))
        page->weekTime(true)->setTime(QTime(4, 5, 6));
    else if (action == QLatin1String("on"))
        page->dstGroup()->setChecked(true);
    QCOMPARE(page->setParam(), 0);

    const QByteArray written = deviceRecord("dvr");
    QCOMPARE(recordByte(written, 18), action == QLatin1String("on") ? 1 : 0);
    // Start and end are judged separately, since choosing one must not send the other. A side that
    // was not sent must still hold its old eight bytes.
    for (const bool atEnd : {false, true}) {
        const int at = atEnd ? 40 : 32;
        const QByteArray before = atEnd ? end : start;
        if (!(atEnd ? endSent : startSent)) {
            QCOMPARE(written.mid(at, 8).toHex(), before.toHex());
            continue;
        }
        // Each mode has its own time editors, and the expected value comes from those of the mode
        // in use. In the "end" row 04:05:06 has to arrive at bytes 44, 45 and 46.
        const QTime time = mode == 0 ? page->weekTime(atEnd)->time() : page->dstTime(atEnd)->time();
        QCOMPARE(recordByte(written, at + 4), time.hour());
        QCOMPARE(recordByte(written, at + 5), time.minute());
        QCOMPARE(recordByte(written, at + 6), time.second());
        // Only by-date mode is checked for year, month and day in the first three bytes.
        if (mode == 1) {
            const QDate date = page->dstDate(atEnd)->date();
            QCOMPARE(recordByte(written, at), date.year() - 2000);
            QCOMPARE(recordByte(written, at + 1), date.month());
            QCOMPARE(recordByte(written, at + 2), date.day());
        }
    }
}

void TestDateTimePage::clockPassesMidnight()
{
    Settings::instance()->setEditionFlag(22, true);
    SteppedClock pc(QDateTime(QDate(2024, 3, 19), QTime(23, 59, 58)));
    RemoteConfigDialogBase dialog(device("dvr"));
    GeneralPage *page = openGeneral(dialog);
    QVERIFY(page);
    RemoteSetWidget *window = dialog.remoteSetWidget();
    {
        // Signals are blocked while the starting date and time are put in, so that the page does
        // not take them for an edit by the user, which the checks at the end rule out.
        const QSignalBlocker quiet(page->deviceDate());
        page->deviceDate()->setDate(QDate(2024, 3, 19));
    }
    {
        const QSignalBlocker quiet(page->deviceTime());
        page->deviceTime()->setTime(QTime(23, 59, 58));
    }
    // Called directly to step the page's clock by one second, with no wait for a timer: 23:59:58
    // becomes 23:59:59, and the next call has to carry into the date.
    page->timeAdd();
    QCOMPARE(page->deviceTime()->time(), QTime(23, 59, 59));
    QCOMPARE(page->deviceDate()->date(), QDate(2024, 3, 19));
    page->timeAdd();
    QCOMPARE(page->deviceTime()->time(), QTime(0, 0, 0));
    QCOMPARE(page->deviceDate()->date(), QDate(2024, 3, 20));
    QCOMPARE(page->persianLabel()->text(), QStringLiteral("1403/1/1"));
    // The clock running on is neither an edit nor a request to set the
    // device's clock.
    QVERIFY(!page->clockChangePending());
    // The modified mark may arrive only through the event loop; userTimeEditCarriesClock waits for
    // it for that reason. Without this call the check below could pass before a wrong mark had
    // come.
    QCoreApplication::processEvents();
    QVERIFY(!window->editState().modified(GeneralIndex));
}

void TestDateTimePage::syncButtonMovesDeviceClock()
{
    // Device, PC and the later move use the years 2030, 2031 and 2032, so any date read back tells
    // which clock it came from.
    const QDateTime deviceTime(QDate(2030, 1, 2), QTime(3, 4, 5));
    QVERIFY(m_devsim.ok({{"cmd", "clock"}, {"device", "dvr"}, {"time", deviceTime.toString(Qt::ISODate)}}));
    SteppedClock pc(QDateTime(QDate(2031, 6, 7), QTime(8, 9, 10)));
    RemoteConfigDialogBase dialog(device("dvr"));
    GeneralPage *page = openGeneral(dialog);
    QVERIFY(page);
    RemoteSetWidget *window = dialog.remoteSetWidget();
    QCOMPARE(page->deviceDate()->date(), deviceTime.date());

    // Saving other settings leaves the device's clock where it is.
    const QDateTime moved(QDate(2032, 8, 9), QTime(10, 11, 12));
    // Moves the device's clock while the page still holds the 2030 time. Had the save sent the
    // page's time along, the device would fall back to 2030.
    QVERIFY(m_devsim.ok({{"cmd", "clock"}, {"device", "dvr"}, {"time", moved.toString(Qt::ISODate)}}));
    page->timeZone()->setCurrentIndex(3);
    QCOMPARE(page->setParam(), 0);
    QCOMPARE(recordByte(deviceRecord("dvr"), GeneralPage::ChangeTimeOffset), 0);
    QCOMPARE(deviceClock("dvr").date(), moved.date());

    QTest::mouseClick(page->syncButton(), Qt::LeftButton);
    QCOMPARE(window->statusLabel()->text(), text(613) + ' ' + text(649));
    QCOMPARE(recordByte(deviceRecord("dvr"), GeneralPage::ChangeTimeOffset), 1);
    const QDateTime synced = deviceClock("dvr");
    QCOMPARE(synced.date(), QDate(2031, 6, 7));
    // Only the date and hour are compared, because the emulator's clock may run on between the
    // write and the query.
    QCOMPARE(synced.time().hour(), 8);
    // Read back through the page.
    window->brush();
    QCOMPARE(page->deviceDate()->date(), QDate(2031, 6, 7));
    QCOMPARE(page->deviceTime()->time().hour(), 8);
    QVERIFY(!page->clockChangePending());
    // Puts the emulator back to the real time, so the tests that follow do not start in 2031.
    QVERIFY(m_devsim.ok({{"cmd", "clock"}, {"device", "dvr"},
                         {"time", QDateTime::currentDateTime().toString(Qt::ISODate)}}));
}

void TestDateTimePage::userTimeEditCarriesClock()
{
    RemoteConfigDialogBase dialog(device("dvr"));
    GeneralPage *page = openGeneral(dialog);
    QVERIFY(page);
    QVERIFY(!page->clockChangePending());
    // A widget can take the keyboard focus only in a shown window, and the focus may come late,
    // hence the wait below before the time is changed.
    dialog.show();
    page->deviceTime()->setFocus();
    QTRY_VERIFY(page->deviceTime()->hasFocus());
    page->deviceTime()->setTime(QTime(1, 2, 3));
    QVERIFY(page->clockChangePending());
    QTRY_VERIFY(dialog.remoteSetWidget()->editState().modified(GeneralIndex));
    QCOMPARE(page->setParam(), 0);
    QCOMPARE(recordByte(deviceRecord("dvr"), GeneralPage::ChangeTimeOffset), 1);
    // Starting from 01:02:03, the hour stays 1 for almost 58 minutes, so a running clock does not
    // upset the check.
    QCOMPARE(deviceClock("dvr").time().hour(), 1);
    QVERIFY(m_devsim.ok({{"cmd", "clock"}, {"device", "dvr"},
                         {"time", QDateTime::currentDateTime().toString(Qt::ISODate)}}));
}

void TestDateTimePage::refusedWrite()
{
    RemoteConfigDialogBase dialog(device("dvr"));
    GeneralPage *page = openGeneral(dialog);
    QVERIFY(page);
    // Switched on after the page has opened, so only the write is refused. cleanup switches it off
    // again.
    QVERIFY(m_devsim.ok({{"cmd", "refuseWrites"}, {"device", "dvr"}, {"id", 524}, {"on", true}}));
    QTest::mouseClick(page->syncButton(), Qt::LeftButton);
    QCOMPARE(dialog.remoteSetWidget()->statusLabel()->text(), saveFailed(DeviceForbids));
    QVERIFY(page->isEnabled());
}

void TestDateTimePage::persianLine()
{
    // The device's date and the PC's differ, so the line's first text can only come from the
    // device.
    QVERIFY(m_devsim.ok({{"cmd", "clock"}, {"device", "dvr"}, {"time", "2024-03-20T10:00:00"}}));
    // Flag 22 brings in the Persian date line and hides the daylight-saving group; both are
    // checked below.
    Settings::instance()->setEditionFlag(22, true);
    SteppedClock pc(QDateTime(QDate(2025, 1, 1), QTime(8, 0)));
    RemoteConfigDialogBase dialog(device("dvr"));
    GeneralPage *page = openGeneral(dialog);
    QVERIFY(page);
    QVERIFY(page->persianLabel()->isVisibleTo(page));
    QVERIFY(!page->dstGroup()->isVisibleTo(page));
    QCOMPARE(page->persianLabel()->text(), QStringLiteral("1403/1/1"));
    // With signals on, the line follows the date. 22 September is 186 days after 20 March, and the
    // first six Persian months have 31 days each (6 * 31 = 186), so it is the first day of month
    // 7.
    page->deviceDate()->setDate(QDate(2024, 9, 22));
    QCOMPARE(page->persianLabel()->text(), QStringLiteral("1403/7/1"));
    // The sync button sets the date quietly: the line stays.
    QTest::mouseClick(page->syncButton(), Qt::LeftButton);
    QCOMPARE(page->deviceDate()->date(), QDate(2025, 1, 1));
    QCOMPARE(page->persianLabel()->text(), QStringLiteral("1403/7/1"));
    QVERIFY(m_devsim.ok({{"cmd", "clock"}, {"device", "dvr"},
                         {"time", QDateTime::currentDateTime().toString(Qt::ISODate)}}));
}

OCELLUS_TEST_MAIN(TestDateTimePage)
#include "tst_datetimepage.moc"
