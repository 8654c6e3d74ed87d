// The live-view group tree under a real X server: what its context menus
// offer by node kind, device state, the user's rights and the edition, and
// a drag of a tree row that opens its group, device or channel in a page's
// grid.

#include "gridharness.h"

#include "liveview/mainviewtree.h"
#include "liveview/widget_mainview.h"
#include "mediaui/liveviewflags.h"

#include "data/luuser.h"
#include "support/dbfixture.h"
#include "support/xvfb/xvfbdisplay.h"

#include <QMenu>

#include <iterator>

using namespace grid;

namespace {

// The menu as the user sees it: visible entries in order, "-" after a
// disabled one, "*" after a checked one, "|" for a separator.
QString describe(MainViewTree &tree, QMenu *menu)
{
    if (!menu)
        return QStringLiteral("(none)");
    // The names stand in the order of MainViewTree::Entry, because the loop below uses the enum
    // value as the index. The assertion catches a changed number of entries but not a changed
    // order, so a reordered enum needs this table reordered too.
    static const char *names[] = {"gmain", "gsub", "time",  "open",   "close",
                                  "main",  "sub",  "mobile", "alarm", "remote",
                                  "talk",  "trust", "audio", "cmain", "csub",  "cmobile"};
    static_assert(std::size(names) == MainViewTree::EntryCount);
    QStringList parts;
    for (QAction *a : menu->actions()) {
        // Separators are written before visibility is looked at. With the stream entries hidden,
        // the two around them both remain, which gives the "| |" in the edition 18 device row.
        if (a->isSeparator()) {
            parts << QStringLiteral("|");
            continue;
        }
        if (!a->isVisible())
            continue;
        QString name;
        for (int e = 0; e < MainViewTree::EntryCount; ++e)
            if (tree.entry(MainViewTree::Entry(e)) == a)
                name = QLatin1String(names[e]);
        // An action that is not among the tree's entries keeps an empty name, so it still leaves a
        // mark in the text and the comparison fails.
        parts << name + (a->isEnabled() ? "" : "-") + (a->isCheckable() && a->isChecked() ? "*" : "");
    }
    return parts.join(' ');
}

} // namespace

// Needs no simulated recorder: the menu rows build their devices by hand, and the drag test uses a
// device on port 0.
class TestMainViewTree : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void cleanup();

    void menus_data();
    void menus();
    void menuOfAnInvalidRowIsNone();
    void dragOpensInTheGrid_data();
    void dragOpensInTheGrid();

private:
    LUGroupsModel *groups = nullptr;
    TestSessions sessions;
};

void TestMainViewTree::initTestCase()
{
    ClientDb::setUp();
    PaneSessions::install(&sessions);
    groups = startModels(this);
}

void TestMainViewTree::cleanupTestCase()
{
    PaneSessions::install(nullptr);
    Service::setCurUser(nullptr);
}

// Runs even when a row stopped at a failed check, so an edition flag or the operator login does
// not leak into the next row.
void TestMainViewTree::cleanup()
{
    Settings::instance()->clearEditionFlags();
    loginSuper();
    closeToasts();
}

void TestMainViewTree::menus_data()
{
    QTest::addColumn<int>("node");        // 1 group, 2 device, 3 channel (the first)
    QTest::addColumn<int>("deviceKind");
    QTest::addColumn<int>("login");       // LUDevice::LoginState; -1 no device at all
    QTest::addColumn<QList<int>>("streams"); // one per channel
    QTest::addColumn<QList<int>>("states");  // preview state per channel, Idle when short
    QTest::addColumn<QString>("options");    // op, virtual, talk, talking, alarm, f18, f9, analog2
    QTest::addColumn<QString>("menu");

    const QList<int> none;
    // With login -1, menus() inserts no device, so this group is truly empty.
    QTest::newRow("group without devices: main off, sub on")
        << 1 << 0 << -1 << none << none << "" << "gmain- gsub";
    QTest::newRow("group all sub: sub off")
        << 1 << 0 << 0 << QList<int>{1, 1} << none << "" << "gmain gsub-";
    QTest::newRow("group mixed: both")
        << 1 << 0 << 0 << QList<int>{0, 1} << none << "" << "gmain gsub";
    QTest::newRow("group in edition 18 with 9: only the device time")
        << 1 << 0 << 0 << QList<int>{1} << none << "f18 f9" << "time";
    QTest::newRow("offline device, nothing shown: all off")
        << 2 << 0 << 1 << QList<int>{1, 1} << none << ""
        << "open- close- | main sub- | alarm- remote-";
    // State 3 is the waiting window. It can still be closed while its device is offline, so
    // "close" stays enabled although "open" is not.
    QTest::newRow("offline device with a waiting window: close stays")
        << 2 << 0 << 1 << QList<int>{1, 1} << QList<int>{3, 0} << ""
        << "open- close | main sub- | alarm- remote-";
    QTest::newRow("online device partly open, forwarding alarms")
        << 2 << 0 << 0 << QList<int>{0, 1} << QList<int>{2, 1} << "alarm"
        << "open close | main sub | alarm* remote";
    QTest::newRow("online device all open: open off")
        << 2 << 0 << 0 << QList<int>{0, 0} << QList<int>{2, 2} << ""
        << "open- close | main- sub | alarm remote";
    QTest::newRow("operator without the configuration right")
        << 2 << 0 << 0 << QList<int>{1} << none << "op" << "open close- | main sub- | alarm remote-";
    QTest::newRow("virtual device never configured")
        << 2 << 0 << 0 << QList<int>{1} << none << "virtual"
        << "open close- | main sub- | alarm remote-";
    QTest::newRow("talk support online, no talk")
        << 2 << 0 << 0 << QList<int>{1} << none << "talk"
        << "open close- | main sub- | alarm remote talk";
    QTest::newRow("talk running shows checked")
        << 2 << 0 << 0 << QList<int>{1} << none << "talk talking"
        << "open close- | main sub- | alarm remote talk*";
    // The talk handle is set here as well, yet the entry must be neither enabled nor checked:
    // being offline outweighs a running talk.
    QTest::newRow("talk support offline: shown, off, unchecked")
        << 2 << 0 << 1 << QList<int>{1} << none << "talk talking"
        << "open- close- | main sub- | alarm- remote- talk-";
    QTest::newRow("kind 3 all main: mobile entry shown")
        << 2 << 3 << 0 << QList<int>{0, 0} << none << ""
        << "open close- | main- sub mobile | alarm remote";
    QTest::newRow("kind 3 all mobile: mobile off")
        << 2 << 3 << 0 << QList<int>{2, 2} << none << ""
        << "open close- | main sub mobile- | alarm remote";
    QTest::newRow("kind 3 all sub: sub off")
        << 2 << 3 << 0 << QList<int>{1, 1} << none << ""
        << "open close- | main sub- mobile | alarm remote";
    // For kind 3, an entry goes off when all channels are already on its stream. For the other
    // kinds, "sub" goes off as soon as no channel is on the main stream, as with the streams 2 and
    // 1 here.
    QTest::newRow("other kind without a main channel: sub off")
        << 2 << 4 << 0 << QList<int>{2, 1} << none << ""
        << "open close- | main sub- | alarm remote";
    QTest::newRow("device in edition 18: no stream entries")
        << 2 << 0 << 0 << QList<int>{1} << none << "f18" << "open close- | | alarm remote";
    QTest::newRow("channel on the main stream")
        << 3 << 0 << 0 << QList<int>{0} << none << "" << "cmain- csub";
    // The device menu of kind 4 shows no mobile entry in the row above, but the menu of a single
    // channel does.
    QTest::newRow("kind 4 channel on the mobile stream")
        << 3 << 4 << 0 << QList<int>{2} << none << "" << "cmain csub cmobile-";
    QTest::newRow("kind 6 analog channel: no mobile entry")
        << 3 << 6 << 0 << QList<int>{1} << none << "analog2" << "cmain csub-";
    // "analog0" leaves the device without analog channels and makes menus() take the third channel
    // instead of the first, hence the three streams.
    QTest::newRow("kind 6 IP channel: mobile entry")
        << 3 << 6 << 0 << QList<int>{1, 1, 1} << none << "analog0" << "cmain csub- cmobile";
    QTest::newRow("channel in edition 18: no menu")
        << 3 << 0 << 0 << QList<int>{1} << none << "f18" << "(none)";
}

void TestMainViewTree::menus()
{
    QFETCH(int, node);
    QFETCH(int, deviceKind);
    QFETCH(int, login);
    QFETCH(QList<int>, streams);
    QFETCH(QList<int>, states);
    QFETCH(QString, options);
    QFETCH(QString, menu);
    const QStringList opts = options.split(' ', Qt::SkipEmptyParts);
    // The flags are set before the tree is built and asked for its menu, so it sees the edition
    // from the start.
    if (opts.contains("f18"))
        Settings::instance()->setEditionFlag(liveview::CompactEditionFlag, true);
    if (opts.contains("f9"))
        Settings::instance()->setEditionFlag(liveview::GroupTimeEditionFlag, true);
    LUGroup *group = groups->addGroup(QStringLiteral("g%1").arg(QTest::currentDataTag()).left(30));
    QVERIFY(group);
    if (opts.contains("op"))
        loginOperator();
    // Lives on the stack while the group's channels point to it, so the group is removed at the
    // end, before the device goes out of scope.
    LUDevice device;
    device.ID = 5;
    device.deviceType = quint8(deviceKind);
    device.talkSupport = opts.contains("talk");
    device.analogChannelNum = opts.contains("analog2") ? 2 : 0;
    // Only the address is used: any handle that is not null makes the device count as talking. It
    // is taken back after the comparison, so nothing treats the int as a real talk.
    int talkMark = 0;
    if (opts.contains("talking"))
        device.setTalkHandle(&talkMark);
    if (login >= 0) {
        device.setLoginState(login);
        auto *groupDevice = new LUGroupDevice(nullptr);
        groupDevice->ID = 50;
        groupDevice->setDevice(&device);
        groupDevice->isVirtual = opts.contains("virtual");
        groupDevice->alarmEnabled = opts.contains("alarm");
        for (int n = 0; n < streams.size(); ++n) {
            auto *channel = new LUGroupChannel(QStringLiteral("c%1").arg(n), quint16(n), 50,
                                               quint16(n), groupDevice);
            channel->ID = 500 + n;
            channel->StreamType = quint16(streams.at(n));
            channel->realDevice = &device;
            // The list of states may be shorter than the list of streams; channels beyond its end
            // are idle, so most rows can pass an empty list.
            channel->setPreviewState(n < states.size() ? states.at(n) : LUGroupChannel::Idle,
                                     false);
            groupDevice->channels().append(channel);
        }
        group->insertGroupDevice(0, groupDevice);
    }
    MainViewTree tree;
    tree.setModel(groups);
    // Walks down the model: the group, its first device, then a channel. A node of 1 stops at the
    // group, which is the only row there is when no device was inserted.
    QModelIndex index = groups->indexOfItem(group);
    if (node >= 2)
        index = groups->index(0, 0, index);
    if (node == 3)
        index = groups->index(opts.contains("analog0") ? 2 : 0, 0, index);
    QVERIFY(index.isValid());
    QCOMPARE(describe(tree, tree.menuFor(index)), menu);
    device.setTalkHandle(nullptr);
    loginSuper();
    QCOMPARE(groups->removeItem(groups->indexOfItem(group)), 0);
}

void TestMainViewTree::menuOfAnInvalidRowIsNone()
{
    MainViewTree tree;
    tree.setModel(groups);
    QCOMPARE(tree.menuFor(QModelIndex()), nullptr);
}

// The drop lands on window 3 in each row. A group or a device still fills the grid from window 0;
// only a single channel goes where it was dropped.
void TestMainViewTree::dragOpensInTheGrid_data()
{
    QTest::addColumn<int>("row"); // 0 the group, 1 its device, 2 its channel 1
    QTest::addColumn<QList<int>>("bound");
    QTest::newRow("group: every channel") << 0 << QList<int>{0, 1, 2};
    QTest::newRow("device: every channel") << 1 << QList<int>{0, 1, 2};
    QTest::newRow("channel: into the window under the drop") << 2 << QList<int>{3};
}

void TestMainViewTree::dragOpensInTheGrid()
{
    QFETCH(int, row);
    QFETCH(QList<int>, bound);
    LUGroup *group = groups->addGroup(QStringLiteral("dragged%1").arg(row));
    QVERIFY(group);
    // Declared before the page, so the page and its windows are destroyed first, while the
    // channels still exist. The row is part of the number, which gives each row's device one of
    // its own.
    GridDevice cams(&sessions, group, 0, 40 + row, 3);
    Widget_MainView page;
    page.resize(1000, 700);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    MainViewTree *tree = page.tree();
    const QModelIndex groupIndex = groups->indexOfItem(group);
    // Rows that slide open would move under the press.
    tree->setAnimated(false);
    tree->expandAll();
    QModelIndex index = groupIndex;
    if (row >= 1)
        index = groups->index(0, 0, groupIndex);
    if (row == 2)
        index = groups->index(1, 0, index);
    tree->scrollTo(index);
    const QPoint start = tree->visualRect(index).center();
    // A row that is not visible has an empty rectangle with its centre at (0, 0), so this catches
    // a press that would miss the row.
    QVERIFY(!start.isNull());
    PreviewVideoFrame *target = page.screen()->frames().at(3);
    QTest::mousePress(tree->viewport(), Qt::LeftButton, {}, start);
    // A drag runs its own event loop, so the move below may not return until the drop. The rest of
    // the gesture is queued beforehand and runs inside that loop; placed after the move, it would
    // come too late.
    QTimer::singleShot(0, [=] {
        QTest::mouseMove(target, target->rect().center());
        // Gives the drag time to notice the window under the pointer before the button is released
        // there.
        QTest::qWait(50);
        QTest::mouseRelease(target, Qt::LeftButton, {}, target->rect().center());
    });
    // Three times the start distance, so the move surely counts as a drag and not as a shaky
    // click.
    QTest::mouseMove(tree->viewport(), start + QPoint(0, 3 * QApplication::startDragDistance()));
    QTRY_COMPARE(boundFrames(*page.screen()), bound);
    // Stops the windows while the page and the device both still exist, so no pane is left on a
    // channel that is about to go.
    for (PreviewVideoFrame *frame : page.screen()->frames())
        frame->stopPreview();
}

OCELLUS_XVFB_TEST_MAIN(TestMainViewTree)

#include "tst_mainviewtree.moc"
