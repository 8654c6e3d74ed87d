// The channel pages in the composed client against the demo fleet: the
// demo NVR's remote configuration opens on its IP channels with every
// channel's state (channel 16 offline); a channel freed and a camera the
// recorder found on loopback bound to it by quick add comes online; the
// demo HVR's analog channel 4 is switched off and saved, and its channel
// status table lists every channel.
#include "scenariopages.h"
#include "support/hangguard.h"
#include "support/scenario/scenarioclient.h"
#include "support/scenario/textroom.h"

#include "data/lugroupdevice.h"
#include "data/lugroupsmodel.h"
#include "device/ludevice.h"
#include "liveview/mainviewtree.h"
#include "liveview/widget_mainview.h"
#include "mainwindow/widget_controlpanel.h"
#include "remoteconfig/framework/paramwidgets.h"
#include "remoteconfig/framework/remotesetwidget.h"
#include "remoteconfig/display/analogchpage.h"
#include "remoteconfig/display/ipcaddquick.h"
#include "remoteconfig/display/ipcamerapage.h"
#include "remoteconfig/system/channelstatuspages.h"
#include "widgets/dialog_base.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

using namespace ScenarioPages;

namespace {

// Drives the remote configuration window with simulated clicks and judges the result twice: from
// what the window shows and, for the recorder's analog channels, from the values the fleet itself
// reports. One fleet and one client serve both tests, and each test first waits until its own
// recorder is online in the live view's tree. The dialog handlers return an int, so QVERIFY and
// QCOMPARE, which leave with a bare return, cannot stand in them. The handlers copy what they see
// into locals instead, and the test compares those once the window has closed.
constexpr int IpChannelPage = 1;
constexpr int ChannelInfoPage = 53;
constexpr int AnalogPage = 48;

// A missing model, row or device gives false instead of a failure, so the caller can poll this
// while the tree is still filling.
bool deviceOnline(Widget_MainView *page, const QString &name)
{
    const QModelIndex index = ScenarioClient::rowAt(page->tree(), {"Demo", name});
    auto *model = qobject_cast<LUGroupsModel *>(page->tree()->model());
    auto *row = model ? qobject_cast<LUGroupDevice *>(model->itemFromIndex(index)) : nullptr;
    return row && row->device() && row->device()->getLoginState() == LUDevice::Online;
}

// The tables' state is compared by the icon name kept under Qt::UserRole, not by pixels. A cell
// without an item gives an empty string, which equals none of the names the tests wait for.
QString iconOf(QTableWidget *table, int row, int column)
{
    QTableWidgetItem *item = table->item(row, column);
    return item ? item->data(Qt::UserRole).toString() : QString();
}

QString cell(QTableWidget *table, int row, int column)
{
    QTableWidgetItem *item = table->item(row, column);
    return item ? item->text() : QString();
}

// The click goes to the viewport, because visualItemRect() answers in viewport coordinates. A
// missing cell is passed over silently; the caller notices when its wait for the effect runs out.
void click(QTableWidget *table, int row, int column)
{
    QTableWidgetItem *item = table->item(row, column);
    if (!item)
        return;
    // A row scrolled out of sight has its centre outside the viewport, where the click would hit
    // nothing.
    table->scrollToItem(item);
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->visualItemRect(item).center());
}

} // namespace

class TestScenarioIpChannels : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup() { m_client.saveShotsIfFailed(); }
    void cleanupTestCase() { m_client.finish(); }

    void nvrChannelsFreedAndQuickAdded();
    void hybridAnalogChannelSwitchedOff();

private:
    // Null while the page does not exist or is of another type, which is why initTestCase tests
    // the pointer before asking for visibility.
    Widget_MainView *livePage() const
    {
        return qobject_cast<Widget_MainView *>(m_client.page(ViewType::MainView));
    }

    ScenarioClient m_client;
};

// If a step here fails, QtTest runs none of the test functions, so they may count on a running
// fleet and an open live page.
void TestScenarioIpChannels::initTestCase()
{
    QVERIFY2(m_client.startFleet(), qPrintable(m_client.error()));
    QVERIFY2(m_client.start(), qPrintable(m_client.error()));
    QVERIFY(m_client.clickTile(Widget_ControlPanel::Tile::MainView));
    QTRY_VERIFY(livePage() && livePage()->isVisible());
}

void TestScenarioIpChannels::nvrChannelsFreedAndQuickAdded()
{
    QTRY_VERIFY_WITH_TIMEOUT(deviceOnline(livePage(), "Demo NVR"), OnlineTimeoutMs);
    QStringList states;
    QString channel16;
    QString boundAddress;
    QString boundState;
    QString boundName;
    int found = 0;
    QStringList quickCut;
    // Both answers are registered before the window opens, because the boxes they answer come up
    // from clicks made inside its handler.
    m_client.answerNext("Widget_ConfirmBox", [](Dialog_Base *) { return int(RESULT_YES); });
    m_client.answerNext("IPCAddQuick", [&](Dialog_Base *dialog) {
        auto *quick = qobject_cast<IPCAddQuick *>(dialog->contentWidget());
        // Rows are counted only once adding is possible. Leaving early keeps found at 0, so the
        // later check for at least two cameras fails.
        if (!quick ||
            !QTest::qWaitFor([quick] { return quick->addButton()->isEnabled(); }, ChildHangMs))
            return int(RESULT_CANCEL);
        found = quick->table()->rowCount();
        quickCut = TextRoom::faults(dialog);
        for (int row = 0; row < found; ++row) {
            if (cell(quick->table(), row, 4) == QLatin1String("Demo Camera-2"))
                click(quick->table(), row, 0);
        }
        QTest::mouseClick(quick->addButton(), Qt::LeftButton);
        // Returns the result the dialog holds after the click, so the test does not replace it
        // with a code of its own.
        return dialog->result();
    });
    QVERIFY(m_client.openRemoteConfig("Demo NVR", [&](Dialog_Base *dialog) {
        dialog->show();
        auto *window = qobject_cast<RemoteSetWidget *>(dialog->contentWidget());
        // No page button is pressed here: the window must open on the IP channels by itself.
        if (!window || window->shownIndex() != IpChannelPage)
            return int(RESULT_CANCEL);
        auto *page = qobject_cast<IPCamera *>(window->page(IpChannelPage));
        if (!page)
            return int(RESULT_CANCEL);
        QTableWidget *table = page->table();
        for (int row = 0; row < table->rowCount(); ++row)
            states << iconOf(table, row, 4);
        // Rows count from 0, so row 15 is channel 16, and row 3 below is channel 4.
        channel16 = iconOf(table, 15, 4);
        // Channel 4's camera removed, then the found camera added.
        click(table, 3, 2);
        // Column 2 shows "ipc_add" on a free channel and "ipc_delete" on a bound one. Waiting for
        // the change keeps quick add from starting while channel 4 still has its old camera.
        if (!QTest::qWaitFor([&] { return iconOf(table, 3, 2) == QLatin1String("ipc_add"); },
                             ChildHangMs))
            return int(RESULT_CANCEL);
        QTest::mouseClick(page->quickAddButton(), Qt::LeftButton);
        if (!QTest::qWaitFor([&] { return iconOf(table, 3, 2) == QLatin1String("ipc_delete"); },
                             ChildHangMs))
            return int(RESULT_CANCEL);
        boundAddress = cell(table, 3, 5);
        boundState = iconOf(table, 3, 4);
        boundName = cell(table, 3, 8);
        return int(RESULT_ACCEPTED);
    }));
    QCOMPARE(states.size(), 16);
    QCOMPARE(states.count("ipc_on"), 15);
    QCOMPARE(channel16, QString("ipc_off"));
    QVERIFY(found >= 2); // every camera of the fleet
    // Each found camera's address, name and firmware read whole.
    QVERIFY2(quickCut.isEmpty(), qPrintable(quickCut.join(u'\n')));
    QCOMPARE(boundName, QString("Demo Camera-2"));
    QCOMPARE(boundAddress, QString("127.0.0.1"));
    QCOMPARE(boundState, QString("ipc_on"));
}

void TestScenarioIpChannels::hybridAnalogChannelSwitchedOff()
{
    QTRY_VERIFY_WITH_TIMEOUT(deviceOnline(livePage(), "Demo HVR"), OnlineTimeoutMs);
    // No row count is -1, so a handler that leaves early cannot pass for one that read a table.
    int rows = -1;
    int statusRows = -1;
    bool saved = false;
    QVERIFY(m_client.openRemoteConfig("Demo HVR", [&](Dialog_Base *dialog) {
        dialog->show();
        auto *window = qobject_cast<RemoteSetWidget *>(dialog->contentWidget());
        if (!window || !window->pageButton(AnalogPage))
            return int(RESULT_CANCEL);
        QTest::mouseClick(window->pageButton(AnalogPage), Qt::LeftButton);
        auto *page = qobject_cast<AnalogCh *>(window->page(AnalogPage));
        if (!page || window->shownIndex() != AnalogPage)
            return int(RESULT_CANCEL);
        rows = page->table()->rowCount();
        // Channel boxes count from 0: index 3 is channel 4, the element at index 3 in the fleet's
        // reply.
        CheckBox *box = page->channelBox(3);
        QEvent enter(QEvent::Enter);
        QCoreApplication::sendEvent(box, &enter);
        // Aims near the left edge, at half the height, where the indicator is; a box 20 pixels
        // high is clicked at (5, 10).
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(5, box->height() / 2));
        if (!QTest::qWaitFor([&] { return window->saveButton()->isEnabled(); }, ChildHangMs))
            return int(RESULT_CANCEL);
        QTest::mouseClick(window->saveButton(), Qt::LeftButton);
        // The save button going grey again is taken as the sign that the change was saved.
        saved = QTest::qWaitFor([&] { return !window->saveButton()->isEnabled(); }, ChildHangMs);
        if (QPushButton *status = window->pageButton(ChannelInfoPage)) {
            status->click();
            if (auto *info = qobject_cast<ChannelInfo *>(window->page(ChannelInfoPage)))
                statusRows = info->table()->rowCount();
        }
        return int(RESULT_ACCEPTED);
    }));
    QCOMPARE(rows, 4);
    QVERIFY(saved);
    QCOMPARE(statusRows, 8);
    // Asks the fleet directly, so the check does not rest on what the client believes it saved.
    const QJsonObject reply =
        m_client.fleet().command({{"cmd", "param"}, {"device", "Demo HVR"}, {"id", 597}});
    const QJsonArray elements = reply.value("elements").toArray();
    // Checked before the elements at index 3 and 0 are read, since both must exist.
    QCOMPARE(elements.size(), 4);
    const QByteArray fourth = QByteArray::fromBase64(elements.at(3).toString().toLatin1());
    QCOMPARE(int(fourth.at(28)), 0);
    // The untouched first channel must still hold 1 where the fourth holds 0, so a save that
    // switched every channel off would fail here.
    const QByteArray first = QByteArray::fromBase64(elements.at(0).toString().toLatin1());
    QCOMPARE(int(first.at(28)), 1);
}

OCELLUS_SCENARIO_MAIN(TestScenarioIpChannels)

#include "tst_scenario_ipchannels.moc"
