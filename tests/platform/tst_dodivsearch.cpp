// Record search of the device network library against the emulator's
// seeded record index: the days of a month and the records of a day.

#include "support/dodiv/dodivfixture.h"
#include "support/dodiv/mediafixture.h"
#include "support/testhome.h"

#include <QTest>

#include <thread>

namespace {

// What the callbacks of one search received, and on which thread.
struct Found
{
    QList<DODivRecordItem> items;
    QList<QDate> days;
    // Sticky: the callbacks only OR into it, so one call on a foreign thread stays visible however
    // many right ones follow.
    bool otherThread = false;
    // Taken when the Found is constructed, so create it on the same thread that calls search().
    std::thread::id caller = std::this_thread::get_id();

    // Static because the query takes a plain function pointer; the Found comes back through the
    // user pointer that search() sets.
    static void onItem(const void *item, void *user)
    {
        auto *f = static_cast<Found *>(user);
        f->otherThread |= std::this_thread::get_id() != f->caller;
        DODivRecordItem r;
        // Copied out by bytes, so the list keeps its own record and nothing is assumed about the
        // alignment of the untyped pointer.
        std::memcpy(&r, item, sizeof r);
        f->items.append(r);
    }
    static void onDay(const void *day, void *user)
    {
        auto *f = static_cast<Found *>(user);
        f->otherThread |= std::this_thread::get_id() != f->caller;
        DODivRecordDay r;
        std::memcpy(&r, day, sizeof r);
        // A day, month and year that form no real date give an invalid QDate, which then fails the
        // comparison with the index.
        f->days.append(QDate(r.year, r.month, r.day));
    }
};

// Runs one search and returns the library's result, which the tests expect to be 1 for a search
// that ran, even with nothing found, and 0 for a refused one. The tests read found right after the
// return, so they rely on the callbacks having finished by then.
int search(DODivHandle login, int kind, const DODivRecordCondition &condition, Found *found,
           int streamKind = 0)
{
    DODivRecordQuery q;
    std::memset(&q, 0, sizeof q);
    q.kind = kind;
    std::memcpy(q.condition, &condition, sizeof condition);
    // Both callbacks are set whatever the kind, so a month search that wrongly reported records
    // would show up in items.
    q.item_callback = &Found::onItem;
    q.day_callback = &Found::onDay;
    q.user = found;
    q.stream_kind = uint8_t(streamKind);
    return DODivQueryRecordEx(login, &q);
}

// A month search names its channel by a bit in a mask, unlike dayOf(), which passes the plain
// number.
DODivRecordCondition monthOf(int channel, QDate first)
{
    DODivRecordCondition c;
    std::memset(&c, 0, sizeof c);
    if (channel < 32)
        c.channel = 1u << channel;
    else
        c.channel_ex[channel / 32 - 1] = 1u << (channel % 32);
    c.begin = deviceTime(QDateTime(first, QTime(0, 0)));
    // The last second of the month, whatever its length: from 2024-02-01 one month on is 03-01,
    // and a day back is 02-29.
    c.end = deviceTime(QDateTime(first.addMonths(1).addDays(-1), QTime(23, 59, 59)));
    c.type_mask = -1;
    return c;
}

DODivRecordCondition dayOf(int channel, QDate day, int typeMask = -1)
{
    DODivRecordCondition c;
    std::memset(&c, 0, sizeof c);
    // The channel number itself, not a bit: 36 goes in as 36.
    c.channel = uint32_t(channel);
    c.begin = deviceTime(QDateTime(day, QTime(0, 0)));
    c.end = deviceTime(QDateTime(day, QTime(23, 59, 59)));
    c.type_mask = typeMask;
    return c;
}

} // namespace

class TestDodivSearch : public DodivFleetTest
{
    Q_OBJECT

protected:
    QJsonArray moreDevices() const override { return {recordingDevice("rec")}; }

    // Asks the emulator directly for the days with records, bypassing the library, as the expected
    // result. The month is written as in "2024-03".
    QList<QDate> indexDays(int channel, const QString &month)
    {
        const QJsonObject r =
            devsim.command(cmd("records", "rec", {{"channel", channel}, {"month", month}}));
        QList<QDate> days;
        for (const QJsonValue &d : r["days"].toArray())
            days.append(QDate::fromString(d.toString(), Qt::ISODate));
        return days;
    }

    // The same index asked for one day's records; the defaults match those of dayOf() and
    // search(): any type, main stream.
    QJsonArray indexRecords(int channel, QDate day, int type = -1, const char *stream = "main")
    {
        return devsim
            .command(cmd("records", "rec",
                         {{"channel", channel},
                          {"day", day.toString(Qt::ISODate)},
                          {"type", type},
                          {"stream", stream}}))["records"]
            .toArray();
    }

private slots:
    void daysOfAMonth_data()
    {
        QTest::addColumn<int>("channel");
        QTest::addColumn<QString>("month");
        QTest::newRow("channel 0, March") << 0 << "2024-03";
        QTest::newRow("channel 5, February") << 5 << "2024-02";
        QTest::newRow("channel 33, March (extended mask)") << 33 << "2024-03";
        QTest::newRow("channel 39, January (before the index)") << 39 << "2024-01";
    }

    void daysOfAMonth()
    {
        QFETCH(int, channel);
        QFETCH(QString, month);
        Login login(port("rec"), "admin", AdminPassword);
        QVERIFY(login.online());
        const QDate first = QDate::fromString(month + "-01", Qt::ISODate);
        Found found;
        QCOMPARE(search(login.handle, DODIV_SEARCH_MONTH, monthOf(channel, first), &found), 1);
        QVERIFY(!found.otherThread);
        // Compares the order of the days as well as their values.
        QCOMPARE(found.days, indexDays(channel, month));
        // Without this, two lists that are wrongly both empty would pass.
        QCOMPARE(found.days.isEmpty(), month == "2024-01");
        QVERIFY(found.items.isEmpty());
    }

    void recordsOfADay_data()
    {
        QTest::addColumn<int>("channel");
        QTest::addColumn<int>("nth");     // the nth day with records; -1 a day without
        QTest::addColumn<int>("typeMask");
        QTest::newRow("channel 0, first day") << 0 << 0 << -1;
        // Far beyond the number of days, so the test clamps it to the last one.
        QTest::newRow("channel 2, last day") << 2 << 1000 << -1;
        QTest::newRow("channel 7, a middle day, events only") << 7 << 5 << 2;
        QTest::newRow("channel 36, a middle day") << 36 << 3 << -1;
        QTest::newRow("channel 4, a day without records") << 4 << -1 << -1;
    }

    void recordsOfADay()
    {
        QFETCH(int, channel);
        QFETCH(int, nth);
        QFETCH(int, typeMask);
        Login login(port("rec"), "admin", AdminPassword);
        QVERIFY(login.online());
        QList<QDate> days = indexDays(channel, "2024-02") + indexDays(channel, "2024-03");
        QVERIFY(!days.isEmpty());
        QDate day;
        if (nth >= 0) {
            day = days[qMin(nth, int(days.size()) - 1)];
        } else {
            // Takes the first gap between the first and last recorded day: with records on the
            // 1st, 2nd and 4th it picks the 3rd.
            for (QDate d = days.first(); d <= days.last() && !day.isValid(); d = d.addDays(1)) {
                if (!days.contains(d))
                    day = d;
            }
            QVERIFY2(day.isValid(), "every channel has a day without records");
        }
        Found found;
        QCOMPARE(search(login.handle, DODIV_SEARCH_DAY, dayOf(channel, day, typeMask), &found), 1);
        QVERIFY(!found.otherThread);
        const QJsonArray want = indexRecords(channel, day, typeMask);
        // Must come before the loop, which indexes found.items by the size of want; a mismatch
        // ends the test here.
        QCOMPARE(found.items.size(), want.size());
        QCOMPARE(found.items.isEmpty(), nth < 0);
        for (int i = 0; i < want.size(); ++i) {
            const DODivRecordItem &got = found.items[i];
            QCOMPARE(got.size, 28);
            QCOMPARE(dateTimeOf(got.begin).toString(Qt::ISODate), want[i]["start"].toString());
            QCOMPARE(dateTimeOf(got.end).toString(Qt::ISODate), want[i]["end"].toString());
            QCOMPARE(qint64(got.record_type), want[i]["type"].toInteger());
            QCOMPARE(qint64(got.file_size), want[i]["size"].toInteger());
            if (typeMask != -1)
                QVERIFY(got.record_type & typeMask);
        }
    }

    void subStreamSizes()
    {
        Login login(port("rec"), "admin", AdminPassword);
        QVERIFY(login.online());
        const QDate day = indexDays(1, "2024-03").first();
        Found main, sub;
        QCOMPARE(search(login.handle, DODIV_SEARCH_DAY, dayOf(1, day), &main, 0), 1);
        QCOMPARE(search(login.handle, DODIV_SEARCH_DAY, dayOf(1, day), &sub, 1), 1);
        // Both streams list the same number of records; what differs is the file size.
        QCOMPARE(sub.items.size(), main.items.size());
        QVERIFY(!sub.items.isEmpty());
        QCOMPARE(qint64(sub.items[0].file_size), indexRecords(1, day, -1, "sub")[0].toObject()["size"].toInteger());
        // Shows that the stream kind took effect, since identical answers for both streams would
        // fail here.
        QVERIFY(sub.items[0].file_size < main.items[0].file_size);
    }

    // Each row spoils one thing and leaves the rest valid, so the refusal can be put down to that
    // one.
    void wrongSearchesFail_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("channel");
        QTest::addColumn<bool>("badDate");
        QTest::newRow("unknown kind") << 103 << 0 << false;
        QTest::newRow("no such channel") << int(DODIV_SEARCH_DAY) << 40 << false;
        QTest::newRow("impossible date") << int(DODIV_SEARCH_DAY) << 0 << true;
    }

    void wrongSearchesFail()
    {
        QFETCH(int, kind);
        QFETCH(int, channel);
        QFETCH(bool, badDate);
        Login login(port("rec"), "admin", AdminPassword);
        QVERIFY(login.online());
        DODivRecordCondition c = dayOf(channel, QDate(2024, 3, 1));
        if (badDate)
            c.begin.month = 13;
        Found found;
        QCOMPARE(search(login.handle, kind, c, &found), 0);
        // A refused search must not have called either callback.
        QVERIFY(found.items.isEmpty() && found.days.isEmpty());
    }
};

OCELLUS_TEST_MAIN_CORE(TestDodivSearch)
#include "tst_dodivsearch.moc"
