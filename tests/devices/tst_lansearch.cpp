// The LAN search dialog against the emulated fleet: what it lists once the
// search ended, the details of a clicked row, what it hands its opener, and
// what it refuses to read (short, long or foreign events, records without
// channels, the second family unless the edition takes it, records after
// the end), including a search that cannot start and a dialog that goes
// while its search still runs.
#include "lansearchfixture.h"

#include "core/languagetable.h"
#include "data/ludevicesmodel.h"
#include "device/devicecustomevents.h"
#include "devices/widget_devicemanagement.h"
#include "devices/widget_wizard_importgroup.h"
#include "support/scriptedprompt.h"

#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QPointer>
#include <QScopeGuard>
#include <QSettings>
#include <QSignalSpy>

using namespace LanSearch;

namespace {

constexpr int SecondFamilyFlag = 43;

// The search dialog inside its host, as the device pages open it.
struct SearchDialog
{
    SearchDialog() : content(new Widget_Device_Online(-1)), host(content, QStringLiteral("t")) {}
    Widget_Device_Online *content;
    Dialog_Base host;
};

// An answer as the library hands it over, delivered at once: the search's
// own end waits in the event queue until the event loop runs, so answers
// that a loaded machine takes longer to make than the search lasts still
// all come while it runs, as the test means them to.
void answer(QObject *to, int type, const QByteArray &data)
{
    QDevDataEvent event(type, data.isEmpty() ? nullptr : data.constData(), int(data.size()),
                        reinterpret_cast<qintptr>(to));
    QCoreApplication::sendEvent(to, &event);
}

} // namespace

class TestLanSearch : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();

    void rowsAfterTheEnd_data();
    void rowsAfterTheEnd();
    void detailsOfAClickedRow_data();
    void detailsOfAClickedRow();
    void choosing_data();
    void choosing();
    void loginTypeByEdition_data();
    void loginTypeByEdition();
    void eventsThatAreNoResult_data();
    void eventsThatAreNoResult();
    void answersThatRepeatOrAreMalformed_data();
    void answersThatRepeatOrAreMalformed();
    void aBurstStopsAtTheLimit();
    void refreshStartsAnew();
    void aSearchThatCannotStart();
    void aDialogGoneMidSearch();
    void aPageGoneMidSearch_data();
    void aPageGoneMidSearch();

private:
    // Exactly these devices of the fleet are configured.
    void configure(const QStringList &names);

    DevsimFixture devsim;
};

void TestLanSearch::configure(const QStringList &names)
{
    LUDevicesModel *devices = Service::getDevicesModel();
    devices->removeDevices(devices->devices(), false);
    for (const QString &name : names) {
        auto *device = new LUDevice;
        device->Name = name;
        device->Address = QStringLiteral("127.0.0.1");
        device->Port = devsim.port(name);
        device->User = QStringLiteral("admin");
        device->Password = FleetPassword;
        QCOMPARE(devices->addDevice(device, false), 0);
    }
}

void TestLanSearch::initTestCase()
{
    qRegisterMetaType<ResultType>("ResultType");
    const QString error = startFleetAndModels(&devsim);
    QVERIFY2(error.isEmpty(), qPrintable(error));
}

void TestLanSearch::cleanupTestCase()
{
    GroupsFixture::stopModels();
    DevCleanup();
}

void TestLanSearch::init()
{
    setFlags({});
    GroupsFixture::takeToasts();
}

void TestLanSearch::rowsAfterTheEnd_data()
{
    QTest::addColumn<bool>("secondFamily");
    QTest::newRow("the maker's devices") << false;
    QTest::newRow("the second family too, with its edition flag") << true;
}

void TestLanSearch::rowsAfterTheEnd()
{
    QFETCH(bool, secondFamily);
    setFlags(secondFamily ? QList<int>{SecondFamilyFlag} : QList<int>{});
    SearchDialog search;
    // Nothing is shown while the search runs, and nothing can be chosen.
    QVERIFY(search.content->isSearching());
    QVERIFY(!table(search.content)->model());
    QVERIFY(!button(search.content, 995)->isEnabled());
    QVERIFY(!button(search.content, 993)->isEnabled());
    QVERIFY(waitIdle(search.content));

    QCOMPARE(table(search.content)->model(), Service::getOnlineDevicesModel());
    QVERIFY(button(search.content, 995)->isEnabled());
    QVERIFY(button(search.content, 993)->isEnabled());
    for (const char *name : {"dvr", "cam", "nvr"})
        QVERIFY2(rowOfPort(devsim.port(QLatin1String(name))) >= 0, name);
    const int second = rowOfPort(devsim.port(QStringLiteral("nvd")));
    QCOMPARE(second >= 0, secondFamily);
    QCOMPARE(search.content->resultCount(), secondFamily ? 4 : 3);
    if (secondFamily)
        QCOMPARE(Service::getOnlineDevicesModel()->deviceFromIndex(rowIndex(second))->FactoryType,
                 1);
    // Without the flag the recorder that answered is named under the table,
    // so it is not taken for one that stayed silent.
    QCOMPARE(search.content->limitLine()->isVisibleTo(search.content), !secondFamily);
    QCOMPARE(search.content->limitLine()->text(),
             secondFamily ? QString() : Widget_Device_Online::otherFamilyLine(1));
    // The first two columns are narrow, but show their headers whole.
    for (int column : {0, 1}) {
        LuTableView *view = table(search.content);
        QVERIFY(view->columnWidth(column) >= 40);
        QVERIFY(view->columnWidth(column) >= view->horizontalHeader()->sectionSizeHint(column));
    }
}

void TestLanSearch::detailsOfAClickedRow_data()
{
    QTest::addColumn<bool>("secondName");
    QTest::newRow("device type in the name field") << false;
    QTest::newRow("the second name instead (edition)") << true;
}

void TestLanSearch::detailsOfAClickedRow()
{
    QFETCH(bool, secondName);
    setFlags(secondName ? QList<int>{11} : QList<int>{});
    SearchDialog search;
    QVERIFY(waitIdle(search.content));
    const QJsonObject nvr = devsim.deviceEntry(QStringLiteral("nvr"));
    const int row = rowOfPort(devsim.port(QStringLiteral("nvr")));
    QVERIFY(row >= 0);
    clickRow(search.content, row);

    QCOMPARE(detail(search.content, "label_2")->text(), QStringLiteral("127.0.0.1"));
    QCOMPARE(detail(search.content, "label_3")->text(), QString::number(nvr.value("port").toInt()));
    QCOMPARE(detail(search.content, "label_7")->text(),
             QString::number(nvr.value("webPort").toInt()));
    QCOMPARE(detail(search.content, "label_8")->text(), nvr.value("mac").toString());
    QCOMPARE(detail(search.content, "label_6")->text(), QStringLiteral("255.0.0.0"));
    QCOMPARE(detail(search.content, "label_12")->text(), QStringLiteral("8"));
    QVERIFY(!detail(search.content, "label_11")->text().isEmpty());
    const QString name = detail(search.content, "label_devName")->text();
    if (secondName)
        QCOMPARE(name, QStringLiteral("nvr"));
    else
        QVERIFY(!name.isEmpty() && name != QLatin1String("nvr"));
    // The label keeps its own text whichever name the field shows.
    QCOMPARE(search.content->findChild<QLabel *>(QStringLiteral("label_devName"))->text(),
             languageText(1002));
    QVERIFY(!detail(search.content, "label_2")->isEnabled());
}

void TestLanSearch::choosing_data()
{
    QTest::addColumn<QStringList>("selected");
    QTest::addColumn<QStringList>("configured");
    QTest::addColumn<int>("toast");
    QTest::newRow("nothing selected") << QStringList{} << QStringList{} << 1007;
    QTest::newRow("only configured devices") << QStringList{"dvr", "cam"}
                                             << QStringList{"dvr", "cam"} << 1006;
    QTest::newRow("a configured one with a new one") << QStringList{"cam", "dvr"}
                                                     << QStringList{"dvr"} << 0;
    QTest::newRow("new ones, in selection order") << QStringList{"nvr", "dvr"} << QStringList{}
                                                  << 0;
}

void TestLanSearch::choosing()
{
    QFETCH(QStringList, selected);
    QFETCH(QStringList, configured);
    QFETCH(int, toast);
    configure(configured);

    SearchDialog search;
    QSignalSpy done(search.content, &Widget_DialogBase::doneRequest);
    QVERIFY(waitIdle(search.content));
    for (const QString &name : selected)
        clickRow(search.content, rowOfPort(devsim.port(name)), QItemSelectionModel::Select);
    button(search.content, 995)->click();

    if (toast) {
        QCOMPARE(GroupsFixture::takeToasts(), QStringList{languageText(toast)});
        QVERIFY(done.isEmpty());
        QVERIFY(search.content->chosenDevices().isEmpty());
        return;
    }
    QCOMPARE(done.size(), 1);
    QCOMPARE(done.first().at(0).value<ResultType>(), RESULT_ACCEPTED);
    QStringList chosenPorts, expectedPorts;
    for (const LUDevice *d : search.content->chosenDevices())
        chosenPorts << QString::number(d->Port);
    for (const QString &name : selected)
        expectedPorts << QString::number(devsim.port(name));
    QCOMPARE(chosenPorts, expectedPorts);
}

void TestLanSearch::loginTypeByEdition_data()
{
    QTest::addColumn<QList<int>>("flags");
    QTest::addColumn<bool>("boxShown");
    QTest::addColumn<int>("startsAt");
    QTest::addColumn<int>("picked");
    QTest::addColumn<int>("handedOver");
    QTest::newRow("no flags: IP whatever the box") << QList<int>{} << false << 0 << 0 << 1;
    QTest::newRow("flag 18: the box decides") << QList<int>{18} << true << 0 << 0 << 0;
    QTest::newRow("flag 15: the box decides") << QList<int>{15} << true << 0 << 1 << 1;
    QTest::newRow("flag 39 starts at IP") << QList<int>{15, 39} << true << 1 << -1 << 1;
    QTest::newRow("flag 48 starts at IP, P2P picked") << QList<int>{18, 48} << true << 1 << 0 << 0;
}

void TestLanSearch::loginTypeByEdition()
{
    QFETCH(QList<int>, flags);
    QFETCH(bool, boxShown);
    QFETCH(int, startsAt);
    QFETCH(int, picked);
    QFETCH(int, handedOver);
    setFlags(flags);
    configure({});
    SearchDialog search;
    search.host.show();
    auto *box = search.content->findChild<QComboBox *>(QStringLiteral("m_pComType"));
    QCOMPARE(box->isVisible(), boxShown);
    QCOMPARE(box->currentIndex(), startsAt);
    QCOMPARE(search.content->chosenLoginType(), 0);
    if (picked >= 0)
        box->setCurrentIndex(picked);
    QVERIFY(waitIdle(search.content));
    clickRow(search.content, rowOfPort(devsim.port(QStringLiteral("cam"))));
    button(search.content, 995)->click();
    QCOMPARE(search.content->chosenDevices().size(), 1);
    QCOMPARE(search.content->chosenLoginType(), handedOver);
}

void TestLanSearch::eventsThatAreNoResult_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QByteArray>("record");
    QTest::addColumn<bool>("listed");
    const QByteArray good = searchRecord("127.0.0.9", 7001, 4);
    QTest::newRow("a whole record is listed") << int(SearchDeviceEventType) << good << true;
    QTest::newRow("one byte short") << int(SearchDeviceEventType) << good.left(447) << false;
    QTest::newRow("one byte long") << int(SearchDeviceEventType) << good + '\0' << false;
    QTest::newRow("another device event type") << int(RecordSearchItemEventType) << good << false;
    QTest::newRow("no channels") << int(SearchDeviceEventType)
                                 << searchRecord("127.0.0.9", 7001, 0) << false;
    QTest::newRow("a negative channel count") << int(SearchDeviceEventType)
                                              << searchRecord("127.0.0.9", 7001, -2) << false;
    QTest::newRow("second family without its flag")
        << int(SearchDeviceEventType) << searchRecord("127.0.0.9", 7001, 4, "NAPIDV") << false;
}

void TestLanSearch::eventsThatAreNoResult()
{
    QFETCH(int, type);
    QFETCH(QByteArray, record);
    QFETCH(bool, listed);
    SearchDialog search;
    answer(search.content, type, record);
    QVERIFY(waitIdle(search.content));
    QCOMPARE(rowOfPort(7001) >= 0, listed);
}

void TestLanSearch::answersThatRepeatOrAreMalformed_data()
{
    QTest::addColumn<QList<QByteArray>>("answers");
    QTest::addColumn<QList<int>>("listedPorts");
    const auto mac = [](int i) { return QByteArray("02:00:00:00:01:") + QByteArray::number(i); };
    QList<QByteArray> sameMac;
    for (int port = 7101; port < 7200; ++port)
        sameMac << searchRecord("127.0.0.9", quint32(port), 4, "DVR", mac(1).constData());
    QTest::newRow("one MAC, 99 answers: the newest wins") << sameMac << QList<int>{7199};
    QTest::newRow("MAC in another case is the same device")
        << QList<QByteArray>{searchRecord("127.0.0.9", 7101, 4, "DVR", "0a:00:00:00:00:01"),
                             searchRecord("127.0.0.9", 7102, 4, "DVR", "0A:00:00:00:00:01")}
        << QList<int>{7102};
    QTest::newRow("no MAC: by address and port")
        << QList<QByteArray>{searchRecord("127.0.0.9", 7101, 4, "DVR", ""),
                             searchRecord("127.0.0.9", 7101, 8, "DVR", ""),
                             searchRecord("127.0.0.9", 7102, 4, "DVR", "")}
        << QList<int>{7101, 7102};
    QList<QByteArray> malformed;
    int i = 0;
    for (const char *address : {"999.1.1.1", "1.2.3", "1.2.3.4.5", "a.b.c.d", "", "1..2.3",
                                " 1.2.3.4", "1.2.3.4 ", "0x7f.0.0.1", "1.2.3.1234"}) {
        malformed << searchRecord(address, quint32(7101 + i), 4, "DVR", mac(10 + i).constData());
        ++i;
    }
    malformed << searchRecord("127.0.0.9", 0, 4, "DVR", mac(30).constData());
    malformed << searchRecord("127.0.0.9", 0x10000, 4, "DVR", mac(31).constData());
    malformed << searchRecord("127.0.0.9", 7150, 4, "DVR", mac(32).constData());
    QTest::newRow("malformed addresses and ports are not listed") << malformed << QList<int>{7150};
}

void TestLanSearch::answersThatRepeatOrAreMalformed()
{
    QFETCH(QList<QByteArray>, answers);
    QFETCH(QList<int>, listedPorts);
    SearchDialog search;
    for (const QByteArray &reply : answers)
        answer(search.content, SearchDeviceEventType, reply);
    QVERIFY(waitIdle(search.content));
    QList<int> listed;
    LUOnlineDevicesModel *found = Service::getOnlineDevicesModel();
    for (int row = 0; row < found->rowCount(); ++row) {
        const LUDevice *d = found->deviceFromIndex(found->index(row, 0));
        if (d && d->Port > 7100 && d->Port < 7300)
            listed << d->Port;
    }
    QCOMPARE(listed, listedPorts);
    QCOMPARE(search.content->resultCount(), found->rowCount());
}

// A burst far past the limit: the list stops at it and says so.
void TestLanSearch::aBurstStopsAtTheLimit()
{
    constexpr int Limit = 20;
    constexpr int Burst = 5000;
    setConfigValue(QStringLiteral("device/searchMaxRows"), Limit);
    const auto restore =
        qScopeGuard([] { appSettings()->remove(QStringLiteral("device/searchMaxRows")); });
    SearchDialog search;
    for (int i = 0; i < Burst; ++i) {
        const QByteArray mac = "02:00:00:01:" + QByteArray::number(i / 256) + ":" +
                               QByteArray::number(i % 256);
        answer(search.content, SearchDeviceEventType,
             searchRecord("127.0.0.9", quint32(20000 + i), 4, "DVR", mac.constData()));
    }
    QVERIFY(waitIdle(search.content));
    QCOMPARE(search.content->resultCount(), Limit);
    QCOMPARE(Service::getOnlineDevicesModel()->rowCount(), Limit);
    QVERIFY(search.content->overLimit() >= Burst - Limit);
    auto *line = search.content->findChild<QLabel *>(QStringLiteral("limitLine"));
    QVERIFY(line && !line->isHidden());
    // The fleet's second-family recorder answered too; the line names it
    // after the limit.
    QCOMPARE(line->text(), languageText(2313).arg(Limit).arg(search.content->overLimit()) + u' ' +
                               Widget_Device_Online::otherFamilyLine(1));

    // A new search starts with an empty list and no line.
    appSettings()->remove(QStringLiteral("device/searchMaxRows"));
    button(search.content, 993)->click();
    QVERIFY(line->isHidden());
    QVERIFY(waitIdle(search.content));
    // No limit any more: only the second-family recorder is named.
    QCOMPARE(line->text(), Widget_Device_Online::otherFamilyLine(1));
}

void TestLanSearch::refreshStartsAnew()
{
    SearchDialog search;
    QVERIFY(waitIdle(search.content));
    const int rows = Service::getOnlineDevicesModel()->rowCount();
    QVERIFY(rows >= 3);
    clickRow(search.content, 0);
    QVERIFY(!detail(search.content, "label_2")->text().isEmpty());

    button(search.content, 993)->click();
    QVERIFY(search.content->isSearching());
    QCOMPARE(Service::getOnlineDevicesModel()->rowCount(), 0);
    QVERIFY(detail(search.content, "label_2")->text().isEmpty());
    QVERIFY(waitIdle(search.content));
    QCOMPARE(Service::getOnlineDevicesModel()->rowCount(), rows);

    // A record that arrives after the end (the discovery may answer late)
    // neither lists a row nor marks a search as running that never ends.
    answer(search.content, SearchDeviceEventType, searchRecord("127.0.0.9", 7001, 4));
    QVERIFY(!search.content->isSearching());
    QCOMPARE(rowOfPort(7001), -1);
}

void TestLanSearch::aSearchThatCannotStart()
{
    // Another receiver holds the search: this dialog's start is refused.
    EventRecorder other;
    const SearchReceiver holder{&other, 5};
    QCOMPARE(DevStartSearchDevice(0, &holder), 0);
    {
        SearchDialog search;
        QVERIFY(!search.content->isSearching());
        QVERIFY(button(search.content, 993)->isEnabled());
        QVERIFY(button(search.content, 995)->isEnabled());
        QVERIFY(table(search.content)->model());
        QCOMPARE(GroupsFixture::takeToasts(), QStringList{languageText(2310)});
    }
    // Going away, the dialog left the other search alone.
    QVERIFY(QTest::qWaitFor(
        [&] {
            const QList<SeenEvent> seen = other.ofType(SearchDeviceEventType);
            return seen.size() > 1 && seen.last().data.isEmpty();
        },
        60000));
    QCOMPARE(DevStopSearchDevice(-1), 0);
}

void TestLanSearch::aDialogGoneMidSearch()
{
    for (int i = 0; i < 3; ++i) {
        auto *search = new SearchDialog;
        QVERIFY(search->content->isSearching());
        // Gone at a different moment of its search each round.
        QTest::qWait(20 * i);
        delete search;
    }
    // Every answer still on its way is dropped; the search slot is free.
    // The span is the search time (500 ms), in which the answers for the
    // deleted dialogs come: nothing marks that they were dropped.
    QTest::qWait(600);
    SearchDialog next;
    QVERIFY(next.content->isSearching());
    QVERIFY(waitIdle(next.content));
    QVERIFY(Service::getOnlineDevicesModel()->rowCount() >= 3);
}

void TestLanSearch::aPageGoneMidSearch_data()
{
    QTest::addColumn<bool>("importPage");
    QTest::newRow("the import page with its device list") << true;
    QTest::newRow("the device page") << false;
}

// A page can go while the search it opened runs (the wizard beside the
// main window closed, a tab removed): the search, its answers and the
// search slot outlive it without touching it.
void TestLanSearch::aPageGoneMidSearch()
{
    QFETCH(bool, importPage);
    configure({QStringLiteral("nvr")});
    QPointer<QWidget> page;
    if (importPage)
        page = new Widget_Wizard_ImportGroup;
    else
        page = new Widget_DeviceManagement;
    QPointer<Widget_Device_Online> search;
    Dialog_Base::setExecHook([&](Dialog_Base *d) {
        search = qobject_cast<Widget_Device_Online *>(d->contentWidget());
        if (!search)
            return int(RESULT_CANCEL);
        // Into the search, then its answers keep arriving for the dialog,
        // none for the page: spans of the search, which has no event for
        // "an answer was dropped".
        QTest::qWait(20);
        delete page;
        QTest::qWait(50);
        return int(RESULT_CANCEL);
    });
    if (auto *import = qobject_cast<Widget_Wizard_ImportGroup *>(page))
        import->showOnlineDev();
    else
        qobject_cast<Widget_DeviceManagement *>(page)->showOnlineDevice();
    Dialog_Base::setExecHook({});
    QVERIFY(!page);
    QVERIFY(!search);
    // The search slot is free again: the next search runs to its end. The
    // span lets the last answers of the first one come and be dropped.
    QTest::qWait(200);
    SearchDialog next;
    QVERIFY(next.content->isSearching());
    QVERIFY(waitIdle(next.content));
}

OCELLUS_TEST_MAIN(TestLanSearch)
#include "tst_lansearch.moc"
