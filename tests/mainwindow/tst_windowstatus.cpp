// The window status file: what it holds after a save, what a read gives
// back, and what a damaged file gives.

#include "support/testhome.h"

#include "core/appglobals.h"
#include "mainwindow/windowstatus.h"

#include <QFile>
#include <QSettings>
#include <QTest>

namespace {

// Saves window lists and reads them back, and for the layout and the damaged file works on the INI
// file itself, through QSettings or with raw bytes. sample() builds the same two windows on each
// call, so one copy can be saved and a fresh one compared with the result. The tests share one
// file path, and init() removes the file before every test and data row. sortByOrder() needs no
// file and sorts views that have nothing but their order set.
QList<WindowStatus> sample()
{
    ViewStatus liveView;
    liveView.viewType = 1;
    liveView.isCurView = true;
    liveView.order = 1;
    // The channel ID is 2^33 + 5, so a value cut to 32 bits on the way would come back as 5.
    liveView.mainviews = {QVariantMap{
        {QStringLiteral("screenIndex"), 5},
        {QStringLiteral("screenBeginIndex"), 16},
        {QStringLiteral("isScreenEnlarge"), 1},
        {QStringLiteral("autoSwitchInterval"), 30},
        {QStringLiteral("autoSwitchIndependent"), 0},
        {QStringLiteral("autoSwitchIsOn"), 1},
        {QStringLiteral("streams"),
         QVariantList{QVariantMap{{QStringLiteral("groupChannelID"), Q_INT64_C(8589934597)},
                                  {QStringLiteral("videoIndex"), 3},
                                  {QStringLiteral("isCurSelected"), 1},
                                  {QStringLiteral("isSoundOn"), 0}}}}}};
    ViewStatus map;
    map.viewType = 8;
    // The second view has the lower order, so the list runs against the orders. Saving or reading
    // that sorted the views would show up in sameViews().
    map.order = 0;
    map.emaps = {-1};
    WindowStatus main;
    main.windowGeometry = QRect(-20, 15, 1280, 1024);
    main.isMainWindow = true;
    main.isCurWindow = true;
    main.maxTabIndex = 1;
    main.views = {liveView, map};
    // A window without views: its array is written with size 0, and its flags stay at their
    // defaults.
    WindowStatus empty;
    empty.windowGeometry = QRect(5, 6, 1024, 768);
    return {main, empty};
}

bool sameViews(const QList<ViewStatus> &a, const QList<ViewStatus> &b)
{
    if (a.size() != b.size())
        return false;
    for (int i = 0; i < a.size(); ++i) {
        // A field added to ViewStatus has to be added here too, or its loss in the file goes
        // unnoticed.
        if (a[i].viewType != b[i].viewType || a[i].isCurView != b[i].isCurView ||
            a[i].order != b[i].order || a[i].mainviews != b[i].mainviews || a[i].emaps != b[i].emaps)
            return false;
    }
    return true;
}

} // namespace

class TestWindowStatus : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { initClientValues(); }
    void init() { QFile::remove(windowStatusFilePath()); }

    void savedStatusReadsBack();
    void fileLayout();
    void saveReplacesEverything();
    void claimedCountsAreCut();
    void sortByOrder_data();
    void sortByOrder();
};

void TestWindowStatus::savedStatusReadsBack()
{
    saveWindowStatus(sample());
    const QList<WindowStatus> read = restoreWindowStatus();
    const QList<WindowStatus> written = sample();
    // Checked before the loop: a failure leaves the test here, so a short list is not indexed past
    // its end.
    QCOMPARE(read.size(), 2);
    for (int i = 0; i < 2; ++i) {
        QCOMPARE(read[i].windowGeometry, written[i].windowGeometry);
        QCOMPARE(read[i].isMainWindow, written[i].isMainWindow);
        QCOMPARE(read[i].isCurWindow, written[i].isCurWindow);
        QCOMPARE(read[i].maxTabIndex, written[i].maxTabIndex);
        QVERIFY(sameViews(read[i].views, written[i].views));
    }
}

// Nested arrays with 1-based entries and size keys; flags as ints.
void TestWindowStatus::fileLayout()
{
    saveWindowStatus(sample());
    QSettings file(windowStatusFilePath(), QSettings::IniFormat);
    const QString stream = QStringLiteral(
        "window_status/1/view_status/1/mainview_status/1/stream_status/1/");
    QCOMPARE(file.value(QStringLiteral("window_status/size")).toInt(), 2);
    QCOMPARE(file.value(QStringLiteral("window_status/1/view_status/size")).toInt(), 2);
    QCOMPARE(file.value(stream + QStringLiteral("groupChannelID")).toLongLong(),
             Q_INT64_C(8589934597));
    // Compared as text, because a flag saved as a bool would stand in the file as "true".
    QCOMPARE(file.value(QStringLiteral("window_status/1/view_status/1/mainview_status/1/"
                                       "isScreenEnlarge"))
                 .toString(),
             QStringLiteral("1"));
    // The map is entry 2 although its order is 0: the file keeps the order of the list.
    QCOMPARE(file.value(QStringLiteral("window_status/1/view_status/2/Emap_status/1/emapIDIndex"))
                 .toInt(),
             -1);
    // Every view carries both sub-arrays, empty ones with size 0.
    QCOMPARE(file.value(QStringLiteral("window_status/1/view_status/2/mainview_status/size"))
                 .toString(),
             QStringLiteral("0"));
    // Read as a string on purpose: toInt() would give 0 for a missing key as well, while
    // toString() gives an empty text.
    QCOMPARE(file.value(QStringLiteral("window_status/2/view_status/size")).toString(),
             QStringLiteral("0"));
}

void TestWindowStatus::saveReplacesEverything()
{
    {
        // The inner scope destroys this object, which writes the stale key to disk before the save
        // takes place.
        QSettings file(windowStatusFilePath(), QSettings::IniFormat);
        file.setValue(QStringLiteral("stale/key"), 1);
    }
    saveWindowStatus(sample());
    QSettings file(windowStatusFilePath(), QSettings::IniFormat);
    QVERIFY(!file.contains(QStringLiteral("stale/key")));
}

void TestWindowStatus::claimedCountsAreCut()
{
    QFile file(windowStatusFilePath());
    QVERIFY(file.open(QIODevice::WriteOnly));
    // The sizes claim 100000000 windows and 2000000000 views, while there is data for a single
    // view. A backslash is how the INI format writes the slash in a key.
    file.write("[window_status]\nsize=100000000\n1\\view_status\\size=2000000000\n"
               "1\\view_status\\1\\viewType=4\n");
    file.close();
    const QList<WindowStatus> read = restoreWindowStatus();
    QVERIFY(!read.isEmpty());
    // The counts are capped at 64 windows and 256 views, so a damaged size cannot make the read
    // build huge lists. Claimed entries below the cap do appear even without any keys, which is
    // why at(1) exists.
    QVERIFY(read.size() <= 64);
    QVERIFY(read.first().views.size() <= 256);
    QCOMPARE(read.first().views.first().viewType, 4);
    // Keys missing from an entry read as their defaults.
    QCOMPARE(read.at(1).windowGeometry, QRect());
    QCOMPARE(read.at(1).maxTabIndex, 0);
}

void TestWindowStatus::sortByOrder_data()
{
    QTest::addColumn<QList<int>>("orders");
    QTest::addColumn<QList<int>>("sorted");
    QTest::newRow("sorted") << QList<int>{0, 1, 2} << QList<int>{0, 1, 2};
    QTest::newRow("reversed") << QList<int>{2, 1, 0} << QList<int>{0, 1, 2};
    QTest::newRow("rotated") << QList<int>{1, 2, 0} << QList<int>{0, 1, 2};
    // A plain ascending sort would put -1 first; it has to come after the real positions.
    QTest::newRow("not held (-1) stays behind") << QList<int>{-1, 1, 0} << QList<int>{0, 1, -1};
    QTest::newRow("out of range") << QList<int>{7, 0} << QList<int>{0, 7};
    // Equal orders are both kept. As only the orders are compared, the test leaves open which of
    // the two views comes first.
    QTest::newRow("duplicate") << QList<int>{1, 1, 0} << QList<int>{0, 1, 1};
}

void TestWindowStatus::sortByOrder()
{
    QFETCH(QList<int>, orders);
    QFETCH(QList<int>, sorted);
    QList<ViewStatus> views;
    for (int order : orders) {
        ViewStatus view;
        view.order = order;
        views << view;
    }
    sortViewsByOrder(views);
    QList<int> result;
    for (const ViewStatus &view : views)
        result << view.order;
    QCOMPARE(result, sorted);
}

OCELLUS_TEST_MAIN(TestWindowStatus)
#include "tst_windowstatus.moc"
