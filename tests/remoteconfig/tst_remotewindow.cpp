// The remote configuration window against emulated devices, with test pages
// standing in for pages not built yet: the first query of a page and its
// status line, a failed query asked again on the next show and when the
// device is back, the bottom row by page, Save, Save All with a refused
// write, a device that refuses writes, a page switch within the save
// confirmation, the NVR channel check, and a new window's clear state.
#include "remoteconfigfixture.h"

#include "core/settings.h"
#include "remoteconfig/framework/listtreewidget.h"
#include "remoteconfig/framework/paramwidgets.h"
#include "remoteconfig/framework/remotesetwidget.h"
#include "remoteconfig/remoteconfigdialogbase.h"
#include "remoteconfig/device/hddpage.h"
#include "support/testhome.h"
#include "support/toasts.h"
#include "widgets/model_msghelper.h"

#include <QEvent>
#include <QLabel>
#include <QVBoxLayout>
#include <QList>
#include <QPushButton>
#include <QTest>

using namespace RemoteConfigTest;

namespace {

TestPage *testPage(RemoteSetWidget *window, int index)
{
    return qobject_cast<TestPage *>(window->page(index));
}

void clickPage(RemoteSetWidget *window, int index)
{
    QTest::mouseClick(window->pageButton(index), Qt::LeftButton);
}

// A user edit on a page: its first combo box chosen again. A page not
// opened yet is opened first (the window opens on the record pages).
void touch(RemoteSetWidget *window, int index)
{
    if (!window->page(index))
        window->openPage(index);
    ComboBox *combo = window->page(index)->findChild<ComboBox *>();
    emit combo->activated(combo->currentIndex());
}

bool boxShown(QPushButton *button)
{
    return !button->parentWidget()->isHidden();
}

} // namespace

class TestRemoteWindow : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void firstQueryOnShow();
    void categoriesHoldTheirShownButtons();
    void bottomRowByPage_data();
    void bottomRowByPage();
    void failedQueryAskedAgain();
    void saveAllWithOneRefused();
    void saveFailureKeepsThePage();
    void subStreamFollowsTheNetworkPage();
    void deviceRefusingWrites();
    void switchWithinTheConfirmation();
    void pageThatAnsweredItself();
    void newWindowStartsClear();
    // Registers a page with the channel check: last.
    void channelCheckOfNetworkRecorders_data();
    void channelCheckOfNetworkRecorders();

private:
    QString status(RemoteSetWidget *window) { return window->statusLabel()->text(); }

    DevsimFixture m_devsim;
    std::unique_ptr<LUDevice> m_dvr;
};

// Records every change of a widget's enabled state, in order.
class EnabledChanges : public QObject
{
public:
    explicit EnabledChanges(QWidget *widget) : m_widget(widget) { widget->installEventFilter(this); }
    ~EnabledChanges() override { m_widget->removeEventFilter(this); }
    QList<bool> states;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_widget && event->type() == QEvent::EnabledChange)
            states << m_widget->isEnabled();
        return false;
    }

private:
    QWidget *m_widget;
};

// Without its mobile access and RTSP pages (information bytes 223 and 228)
// the recorder opens on its live display; these tests drive the disk page
// and the pages they register.
static const QJsonObject DiskFirst{{"223", 1}, {"228", 0}};

void TestRemoteWindow::initTestCase()
{
    initClient();
    ServiceSlot<Model_MsgHelper>::instance = new Model_MsgHelper(this);
    for (const char *name : {"GeneralPage", "InFoPage", "FirmwareUpdatePage"})
        registerTestPage(QLatin1String(name));
    const QJsonArray offline{0, 1, 2, 3, 4, 5, 6, 7};
    const QString error = startRemoteFleet(
        &m_devsim, {fleetDevice("dvr", "dvr", {{"disks", 2}, {"infoBytes", DiskFirst}}),
                    fleetDevice("nvr", "nvr", {{"channels", 8}}),
                    fleetDevice("nvr-alone", "nvr", {{"channels", 8}, {"offlineChannels", offline}})});
    QVERIFY2(error.isEmpty(), qPrintable(error));
    m_dvr = loggedIn(m_devsim, "dvr");
    QVERIFY(m_dvr);
}

void TestRemoteWindow::cleanupTestCase()
{
    m_dvr.reset();
    DevCleanup();
}

void TestRemoteWindow::init()
{
    testsupport::closeToasts();
    QTRY_COMPARE_WITH_TIMEOUT(m_dvr->getLoginState(), int(LUDevice::Online), 15000);
}

void TestRemoteWindow::cleanup()
{
    m_devsim.ok({{"cmd", "refuseWrites"}, {"device", "dvr"}, {"id", 525}, {"on", false}});
    m_devsim.ok({{"cmd", "refuseWrites"}, {"device", "dvr"}, {"id", 503}, {"on", false}});
    m_devsim.ok({{"cmd", "start"}, {"device", "dvr"}});
    Settings::instance()->clearEditionFlags();
}

void TestRemoteWindow::firstQueryOnShow()
{
    RemoteConfigDialogBase dialog(m_dvr.get());
    RemoteSetWidget *window = dialog.remoteSetWidget();
    // The opening page of a DVR: its live display.
    QCOMPARE(window->shownIndex(), 0);
    clickPage(window, 22);
    TestPage *general = testPage(window, 22);
    QVERIFY(general);
    QCOMPARE(general->queries, 1);
    QCOMPARE(status(window), queried(window->pageButton(22)->text(), true));
    QVERIFY(window->pageButton(22)->isChecked());
    QVERIFY(!window->pageButton(0)->isChecked());
    QVERIFY(window->editState().paramPageReady);

    // Shown again: no query, an empty status line, edits count.
    clickPage(window, 0);
    QCOMPARE(status(window), QString());
    clickPage(window, 22);
    QCOMPARE(general->queries, 1);
    QVERIFY(window->editState().paramPageReady);
}

void TestRemoteWindow::categoriesHoldTheirShownButtons()
{
    RemoteConfigDialogBase dialog(m_dvr.get());
    RemoteSetWidget *window = dialog.remoteSetWidget();
    ListTreeWidget *list = window->categoryList();
    for (int c = 0; c < ListTreeWidget::CategoryCount; ++c) {
        int shown = 0;
        for (int i = 0; i < RemoteConfig::PageCount; ++i) {
            QPushButton *button = window->pageButton(i);
            shown += button && button->parentWidget() == list->container(c) && !button->isHidden();
        }
        QCOMPARE(list->container(c)->height(), 30 * shown);
    }
    // The opening page's category (display) is open; a collapsed one
    // opened and closed again leaves the menu as it was.
    QVERIFY(list->categoryButton(0)->isChecked());
    const int before = list->height();
    QTest::mouseClick(list->categoryButton(6), Qt::LeftButton);
    QCOMPARE(list->height(), before + list->container(6)->height());
    QVERIFY(list->container(6)->height() > 0);
    QTest::mouseClick(list->categoryButton(6), Qt::LeftButton);
    QCOMPARE(list->height(), before);
}

void TestRemoteWindow::bottomRowByPage_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("shown"); // refresh, save, save all
    QTest::newRow("disk page: all") << 17 << "111";
    QTest::newRow("information page: no Save") << 24 << "101";
    QTest::newRow("firmware page: none") << 26 << "000";
    QTest::newRow("general page: all") << 22 << "111";
}

void TestRemoteWindow::bottomRowByPage()
{
    QFETCH(int, index);
    QFETCH(QString, shown);
    RemoteConfigDialogBase dialog(m_dvr.get());
    RemoteSetWidget *window = dialog.remoteSetWidget();
    clickPage(window, index);
    QCOMPARE(window->shownIndex(), index);
    const QString got = QString::number(boxShown(window->refreshButton())) +
                        QString::number(boxShown(window->saveButton())) +
                        QString::number(boxShown(window->saveAllButton()));
    QCOMPARE(got, shown);
    QVERIFY(window->defaultContainer()->isHidden());
}

void TestRemoteWindow::failedQueryAskedAgain()
{
    RemoteConfigDialogBase dialog(m_dvr.get());
    RemoteSetWidget *window = dialog.remoteSetWidget();
    QVERIFY(m_devsim.ok({{"cmd", "stop"}, {"device", "dvr"}}));
    QTRY_VERIFY_WITH_TIMEOUT(!window->refreshButton()->isEnabled(), 10000);

    clickPage(window, 22);
    TestPage *general = testPage(window, 22);
    QCOMPARE(general->queries, 1);
    QCOMPARE(status(window), queried(window->pageButton(22)->text(), false));
    QVERIFY(!general->isEnabled());
    QVERIFY(window->pageNeedsQuery(22));
    clickPage(window, 17);
    clickPage(window, 22);
    QCOMPARE(general->queries, 2);

    // The device comes back: the shown page is asked again.
    QVERIFY(m_devsim.ok({{"cmd", "start"}, {"device", "dvr"}}));
    QTRY_VERIFY_WITH_TIMEOUT(window->refreshButton()->isEnabled(), 15000);
    QTRY_COMPARE_WITH_TIMEOUT(status(window), queried(window->pageButton(22)->text(), true), 5000);
    QVERIFY(general->isEnabled());
    QVERIFY(!window->pageNeedsQuery(22));

    // A dropped session comes back by itself; nothing is owed.
    // The session may be back before a poll would see the button disabled,
    // so its changes are recorded as they happen.
    const int queries = general->queries;
    EnabledChanges changes(window->refreshButton());
    QVERIFY(m_devsim.ok({{"cmd", "drop"}, {"device", "dvr"}}));
    QTRY_VERIFY_WITH_TIMEOUT(changes.states.contains(false), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(window->refreshButton()->isEnabled(), 15000);
    QCOMPARE(changes.states.first(), false);
    QCOMPARE(changes.states.last(), true);
    QCOMPARE(general->queries, queries);
}

void TestRemoteWindow::saveAllWithOneRefused()
{
    RemoteConfigDialogBase dialog(m_dvr.get());
    RemoteSetWidget *window = dialog.remoteSetWidget();
    clickPage(window, 22);
    touch(window, 22);
    clickPage(window, 17);
    auto *disks = qobject_cast<HDDPage *>(window->page(17));
    const int chosen = (disks->overwriteBox()->currentIndex() + 1) % 8;
    disks->overwriteBox()->setCurrentIndex(chosen);
    touch(window, 17);
    QTRY_VERIFY(window->saveAllButton()->isEnabled());
    QVERIFY(m_devsim.ok({{"cmd", "refuseWrites"}, {"device", "dvr"}, {"id", 525}}));

    QTest::mouseClick(window->saveAllButton(), Qt::LeftButton);
    QCOMPARE(status(window), text(614) + "," + text(652));
    QVERIFY(!window->editState().modified(17));
    QVERIFY(window->editState().modified(22));
    QVERIFY(!window->saveButton()->isEnabled());
    // The status names why, as a single page's Save does.
    QTRY_COMPARE_WITH_TIMEOUT(status(window), saveFailed(DeviceForbids, 614), 10000);
    QVERIFY(!window->saveButton()->isEnabled()); // the disk page is shown and saved
    QVERIFY(window->saveAllButton()->isEnabled());
    QCOMPARE(testPage(window, 22)->writes, 1);
    clickPage(window, 22);
    QVERIFY(window->saveButton()->isEnabled());
}

// The DVR keeps its sub stream among the network pages, listed after the
// network page itself.
void TestRemoteWindow::subStreamFollowsTheNetworkPage()
{
    constexpr int Network = 6, SubStream = 8, NetworkCategory = 3;
    RemoteConfigDialogBase dialog(m_dvr.get());
    RemoteSetWidget *window = dialog.remoteSetWidget();
    QVBoxLayout *network = window->categoryList()->containerLayout(NetworkCategory);
    QCOMPARE(network->indexOf(window->pageButton(Network)), 0);
    QCOMPARE(network->indexOf(window->pageButton(SubStream)), 1);
    QVERIFY(!window->pageButton(SubStream)->isHidden());
}

void TestRemoteWindow::saveFailureKeepsThePage()
{
    RemoteConfigDialogBase dialog(m_dvr.get());
    RemoteSetWidget *window = dialog.remoteSetWidget();
    touch(window, 17);
    QTRY_VERIFY(window->saveButton()->isEnabled());
    QVERIFY(m_devsim.ok({{"cmd", "refuseWrites"}, {"device", "dvr"}, {"id", 503}}));
    QTest::mouseClick(window->saveButton(), Qt::LeftButton);
    QCOMPARE(status(window), saveFailed(DeviceForbids));
    QVERIFY(window->saveButton()->isEnabled());
    QVERIFY(window->saveAllButton()->isEnabled());
    QVERIFY(window->editState().modified(17));
}

void TestRemoteWindow::deviceRefusingWrites()
{
    RemoteConfigDialogBase dialog(m_dvr.get());
    RemoteSetWidget *window = dialog.remoteSetWidget();
    const QJsonObject before = m_devsim.command({{"cmd", "param"}, {"device", "dvr"}, {"id", 503}});
    window->deviceInfo()->block[DevInfo::Ability] = 0;
    touch(window, 17);
    QTRY_VERIFY(window->saveButton()->isEnabled());
    QTest::mouseClick(window->saveButton(), Qt::LeftButton);
    QCOMPARE(status(window), text(1482));
    QVERIFY(window->saveButton()->isEnabled());
    QTest::mouseClick(window->saveAllButton(), Qt::LeftButton);
    QCOMPARE(status(window), text(1482));
    QVERIFY(window->saveAllButton()->isEnabled());
    QCOMPARE(m_devsim.command({{"cmd", "param"}, {"device", "dvr"}, {"id", 503}}), before);
}

void TestRemoteWindow::switchWithinTheConfirmation()
{
    RemoteConfigDialogBase dialog(m_dvr.get());
    RemoteSetWidget *window = dialog.remoteSetWidget();
    clickPage(window, 22);
    touch(window, 22);
    clickPage(window, 17);
    touch(window, 17);
    QTRY_VERIFY(window->saveButton()->isEnabled());
    QTest::mouseClick(window->saveButton(), Qt::LeftButton);
    QCOMPARE(status(window), saveSent(text(160)));
    clickPage(window, 22);
    QVERIFY(window->saveButton()->isEnabled());
    QTRY_COMPARE_WITH_TIMEOUT(status(window), text(613) + " " + text(649), 10000);
    // The saved page is no longer modified; the one shown still is.
    QVERIFY(!window->editState().modified(17));
    QVERIFY(window->editState().modified(22));
    QVERIFY(window->saveButton()->isEnabled());
    QVERIFY(window->saveAllButton()->isEnabled());
}

void TestRemoteWindow::pageThatAnsweredItself()
{
    RemoteConfigDialogBase dialog(m_dvr.get());
    RemoteSetWidget *window = dialog.remoteSetWidget();
    clickPage(window, 22);
    testPage(window, 22)->nextSetResult = -1;
    touch(window, 22);
    QTRY_VERIFY(window->saveButton()->isEnabled());
    const QString before = status(window);
    QTest::mouseClick(window->saveButton(), Qt::LeftButton);
    QVERIFY(!window->saveButton()->isEnabled());
    QVERIFY(!window->saveAllButton()->isEnabled());
    QCOMPARE(status(window), before);
    QVERIFY(window->editState().modified(22));
}

void TestRemoteWindow::channelCheckOfNetworkRecorders_data()
{
    QTest::addColumn<QString>("device");
    QTest::addColumn<bool>("opens");
    QTest::newRow("IP channels connected") << "nvr" << true;
    QTest::newRow("no IP channel connected: refused") << "nvr-alone" << false;
}

void TestRemoteWindow::newWindowStartsClear()
{
    RemoteConfigDialogBase first(m_dvr.get());
    touch(first.remoteSetWidget(), 17);
    QTRY_VERIFY(first.remoteSetWidget()->editState().modified(17));
    {
        RemoteConfigDialogBase second(m_dvr.get());
        QVERIFY(!second.remoteSetWidget()->editState().anyModified());
        QVERIFY(!second.remoteSetWidget()->saveAllButton()->isEnabled());
    }
    QVERIFY(first.remoteSetWidget()->editState().modified(17));
}

void TestRemoteWindow::channelCheckOfNetworkRecorders()
{
    QFETCH(QString, device);
    QFETCH(bool, opens);
    registerTestPage(QStringLiteral("PrivacyZonePage"));
    auto nvr = loggedIn(m_devsim, device);
    QVERIFY(nvr);
    if (opens)
        QTRY_COMPARE_WITH_TIMEOUT(nvr->channelConnectState(0), 2, 10000);
    const QString refusal = text(1753) + " " + text(1754);
    // A network recorder opens on its IP channels; the live display page's
    // button checks the channels' display ability before it opens.
    RemoteConfigDialogBase dialog(nvr.get());
    RemoteSetWidget *window = dialog.remoteSetWidget();
    QCOMPARE(window->shownIndex(), 1);
    QVERIFY(!testsupport::toasts().contains(refusal));
    clickPage(window, 0);
    QCOMPARE(window->page(0) != nullptr, opens);
    QCOMPARE(window->shownIndex(), opens ? 0 : 1);
    QCOMPARE(testsupport::toasts().contains(refusal), !opens);
    if (opens)
        return;
    testsupport::closeToasts();
    clickPage(window, 17);
    clickPage(window, 2);
    QVERIFY(!window->page(2));
    QCOMPARE(window->shownIndex(), 17);
    QVERIFY(!window->pageButton(2)->isChecked());
    QVERIFY(window->pageButton(17)->isChecked());
    QVERIFY(testsupport::toasts().contains(refusal));
}

OCELLUS_TEST_MAIN(TestRemoteWindow)
#include "tst_remotewindow.moc"
