// The PTZ panel through the grid's control bar manager to the emulated
// device: direction and lens codes with speed, auto scan shared between
// panels, presets and their marks, cruise, the PTZ right checked where the
// command is sent, the PTZ dialog's refusals, and the patrol page's local
// editor.

#include "gridharness.h"

#include "livepreview/widget_mainview_ptz.h"
#include "livepreview/widget_mainview_ptz_patrol.h"
#include "liveview/videocontrolbarmanager.h"

#include "support/dbfixture.h"
#include "support/testhome.h"
#include "widgets/dialog_base.h"
#include "widgets/lucombobox.h"

#include <QJsonArray>
#include <QPushButton>
#include <QScreen>
#include <QCursor>
#include <QGuiApplication>
#include <QSignalSpy>
#include <QSlider>
#include <QSpinBox>
#include <QTableWidget>
#include <QToolButton>

using namespace grid;

namespace {

// presets() looks this text up whole among the toasts, so it has to match the panel's message
// character for character, down to the missing space after the comma.
const QString BuiltInText = QStringLiteral("This is a special built-in PTZ point,can't be set!");

// The patrol table as text: per row its delete mark ("x"), or the add row
// ("+"), then the point's cells; rows joined by ";".
QString patrolText(QTableWidget *table)
{
    QStringList rows;
    for (int r = 0; r < table->rowCount(); ++r) {
        // QTableWidget::item() gives null for a cell that was never filled. Such a cell is written
        // as "_" or "?" here, so a gap shows up in the compared text instead of crashing the test.
        const QTableWidgetItem *first = table->item(r, 0);
        const bool icon = first && !first->icon().isNull();
        // The last row is taken for the add row whatever it holds, and its other cells are not
        // read. A table without rows gives an empty string, which differs from the "+" of an empty
        // list.
        if (r == table->rowCount() - 1) {
            rows << (icon ? QStringLiteral("+") : QStringLiteral("?"));
            continue;
        }
        QStringList cells{icon ? QStringLiteral("x") : QStringLiteral("_")};
        // A cell without an item still adds an empty string, so the number of separators stays the
        // same and a missing value cannot shift the ones after it.
        for (int c = 1; c < 5; ++c)
            cells << (table->item(r, c) ? table->item(r, c)->text() : QString());
        rows << cells.join(QLatin1Char('|'));
    }
    return rows.join(QLatin1Char(';'));
}

} // namespace

// One emulator, one device and one grid serve all tests here, with the device's channel 0 in
// window 0, which is selected. Most tests drive the panel of that grid's control bar manager and
// then ask the emulator what arrived, while signal spies show what the panel asked for. Because
// everything is shared, init() and cleanup() put back edition flags, rights, user and selection,
// and a test that changes the panel itself restores it.
class TestPtzPanel : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void codesReachTheDevice_data();
    void codesReachTheDevice();
    void speedIsReadAtPressAndAtRelease();
    void disabledControlsSendNoMotion();
    void autoScanIsSharedByAllPanels();
    void presets_data();
    void presets();
    void presetMarksAndClearing();
    void cruiseStartAndStop();
    void withoutTheRightNothingIsSent_data();
    void withoutTheRightNothingIsSent();
    void ptzDialogRefusals_data();
    void ptzDialogRefusals();
    void ptzDialogPlacement_data();
    void ptzDialogPlacement();
    void patrolEditor_data();
    void patrolEditor();

private:
    // Asks the emulator, not the client, so the answer shows what reached the device. Each call is
    // a new snapshot: keep the object when several values of the same moment are compared, as
    // codesReachTheDevice() does between press and release.
    QJsonObject ptzState(int channel = 0)
    {
        return devsim.command({{"cmd", "ptz"}, {"device", "dvr"}, {"channel", channel}});
    }

    // Members are destroyed in reverse order, so the grid goes before the device, and the device
    // before the sessions whose address it was given. Keep the order when adding members.
    DevsimFixture devsim;
    TestSessions sessions;
    LUGroupsModel *groups = nullptr;
    std::unique_ptr<GridDevice> dvr;
    std::unique_ptr<ShownGrid> grid;
};

// The order matters: the emulator has to run before its port can be asked for, and the groups
// model has to exist before a group is added for the device. The grid comes last, since its window
// takes a channel of the device.
void TestPtzPanel::initTestCase()
{
    ClientDb::setUp();
    const QString error = startFleet(&devsim);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    // Installed by address, so cleanupTestCase() has to take it out again while the member still
    // exists.
    PaneSessions::install(&sessions);
    groups = startModels(this);
    LUGroup *group = groups->addGroup(QStringLiteral("g1"));
    QVERIFY(group);
    dvr = std::make_unique<GridDevice>(&sessions, group, devsim.port("dvr"), 1, 4);
    QVERIFY(dvr->online());
    // Channel 0 shows without a stream: PTZ needs no picture.
    dvr->channel(0)->setPreviewState(LUGroupChannel::Open, false);
    grid = std::make_unique<ShownGrid>(FourWindows);
    grid->frame(0)->setChannel(dvr->channel(0));
    grid->screen.setSelectedVideo(grid->frame(0));
}

// Takes things down in the reverse order of their use: first the grid that shows the device's
// channel, then the device, then the pointers held by PaneSessions and Service, and DevCleanup()
// at the end.
void TestPtzPanel::cleanupTestCase()
{
    grid.reset();
    dvr.reset();
    PaneSessions::install(nullptr);
    Service::setCurUser(nullptr);
    DevCleanup();
}

// The edition flags sit in the Settings singleton and the auto scan state belongs to the panel
// class, so both outlive a test. presets() sets flag 18, and disabledControlsSendNoMotion() ends
// with a scan started.
void TestPtzPanel::init()
{
    Settings::instance()->clearEditionFlags();
    Widget_MainView_PTZ::resetAutoScan();
}

// Qt Test calls this after each test row, also when a check failed and the test returned early.
// That is why tests may leave hooks, users and rights changed.
void TestPtzPanel::cleanup()
{
    closeToasts();
    // The hooks capture local variables of a test by reference, so one left installed would work
    // on variables that are gone.
    Dialog_Base::setExecHook({});
    // This line and the next undo the two ways in which withoutTheRightNothingIsSent() takes the
    // PTZ right away: the operator user, and entry 23 of the device's abilities set to 0.
    loginSuper();
    grantDeviceRights(dvr->device);
    // A test grid may have taken the channel over.
    grid->frame(0)->setChannel(dvr->channel(0));
    // ptzDialogRefusals() can leave window 3 or no window selected, while the other tests expect
    // their commands to go to the channel in window 0.
    grid->screen.setSelectedVideo(grid->frame(0));
}

// Zoom and iris have the lower code on their plus button (11 and 12, 15 and 16), but focus is the
// other way round, with 14 on plus and 13 on minus. The two focus rows pin this down, so do not
// sort them into line.
void TestPtzPanel::codesReachTheDevice_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("lens"); // device counter that moves, or empty
    QTest::addColumn<int>("step");
    QTest::newRow("up") << "left_top_above" << 1 << "" << 0;
    QTest::newRow("left") << "left_middle_left" << 3 << "" << 0;
    QTest::newRow("down-right") << "left_bottom_right" << 8 << "" << 0;
    QTest::newRow("zoom +") << "right_top_plus" << 11 << "zoom" << 1;
    QTest::newRow("zoom -") << "right_top_minus" << 12 << "zoom" << -1;
    QTest::newRow("focus + sends 14") << "right_middle_plus" << 14 << "focus" << 1;
    QTest::newRow("focus - sends 13") << "right_middle_minus" << 13 << "focus" << -1;
    QTest::newRow("iris +") << "right_bottom_plus" << 15 << "iris" << 1;
    QTest::newRow("iris -") << "right_bottom_minus" << 16 << "iris" << -1;
}

// Press and release are sent apart so that the device can be read in between. For "zoom +" the
// press must give moving 11 and a zoom counter one higher than before, and the release must bring
// moving back to 0.
void TestPtzPanel::codesReachTheDevice()
{
    QFETCH(QString, button);
    QFETCH(int, code);
    QFETCH(QString, lens);
    QFETCH(int, step);
    Widget_MainView_PTZ *panel = grid->screen.controlBarManager()->ptzPanel();
    QPushButton *b = panel->button(button);
    QVERIFY(b);
    // The emulator keeps its lens counters from row to row, so a row compares with the value just
    // before its press and not with a fixed number.
    const int before = lens.isEmpty() ? 0 : ptzState().value(lens).toInt();
    QTest::mousePress(b, Qt::LeftButton);
    QJsonObject state = ptzState();
    QCOMPARE(state.value("moving").toInt(), code);
    // No row touches the slider, so 50 is the panel's standing speed.
    // speedIsReadAtPressAndAtRelease() sets the slider back to 50 for this reason.
    QCOMPARE(state.value("speed").toInt(), 50);
    if (!lens.isEmpty())
        QCOMPARE(state.value(lens).toInt(), before + step);
    QTest::mouseRelease(b, Qt::LeftButton);
    QCOMPARE(ptzState().value("moving").toInt(), 0);
}

// The slider is moved while the button is held. The press must carry 50 and the release 80, so the
// speed is read anew for each signal and not remembered from the press.
void TestPtzPanel::speedIsReadAtPressAndAtRelease()
{
    Widget_MainView_PTZ *panel = grid->screen.controlBarManager()->ptzPanel();
    QSignalSpy sent(panel, &Widget_MainView_PTZ::ptzNormalCtrlReq);
    QPushButton *up = panel->button("left_top_above");
    QTest::mousePress(up, Qt::LeftButton);
    panel->speedSlider()->setValue(80);
    QTest::mouseRelease(up, Qt::LeftButton);
    QCOMPARE(sent.size(), 2);
    // The arguments are the code, a flag that is 0 on press and 1 on release, and the speed.
    QCOMPARE(sent.at(0), (QVariantList{1u, 0u, 50u}));
    QCOMPARE(sent.at(1), (QVariantList{1u, 1u, 80u}));
    // The speed buttons stop at the slider's ends.
    panel->speedSlider()->setValue(100);
    panel->slot_5();
    QCOMPARE(panel->speedSlider()->value(), 100);
    panel->speedSlider()->setValue(0);
    panel->slot_4();
    QCOMPARE(panel->speedSlider()->value(), 0);
    // The panel is shared with the other tests, and codesReachTheDevice() expects a speed of 50.
    panel->speedSlider()->setValue(50);
}

// Disabling the controls holds back the direction buttons, but not auto scan or a preset call. The
// motion count is therefore 0 after the button and 1 at the end, and that one signal comes from
// startOrStopAutoScan().
void TestPtzPanel::disabledControlsSendNoMotion()
{
    Widget_MainView_PTZ *panel = grid->screen.controlBarManager()->ptzPanel();
    QSignalSpy motion(panel, &Widget_MainView_PTZ::ptzNormalCtrlReq);
    QSignalSpy presets(panel, &Widget_MainView_PTZ::ptzPresetCtrlReq);
    panel->setControlEnabled(false);
    QTest::mousePress(panel->button("left_top_above"), Qt::LeftButton);
    QTest::mouseRelease(panel->button("left_top_above"), Qt::LeftButton);
    QCOMPARE(motion.size(), 0);
    panel->startOrStopAutoScan();
    panel->presetPlay();
    // Switched on again before the last comparisons, because a failing QCOMPARE returns at once
    // and would leave the shared panel disabled.
    panel->setControlEnabled(true);
    QCOMPARE(motion.size(), 1);
    QCOMPARE(presets.size(), 1);
}

// The two panels take turns on one scan state. The first panel sends 0 (start), the other then
// sends 1 (stop), the first starts again with 0 and finally stops with 1. With a state of its own,
// the second panel would have sent 0 on its first call.
void TestPtzPanel::autoScanIsSharedByAllPanels()
{
    Widget_MainView_PTZ *panel = grid->screen.controlBarManager()->ptzPanel();
    // This test connects the second panel to nothing but a spy, so its stop is judged by the
    // signal alone. The device is asked only after calls on the grid's own panel.
    Widget_MainView_PTZ other;
    QSignalSpy first(panel, &Widget_MainView_PTZ::ptzNormalCtrlReq);
    QSignalSpy second(&other, &Widget_MainView_PTZ::ptzNormalCtrlReq);
    panel->startOrStopAutoScan();
    QVERIFY(ptzState().value("autoScan").toBool());
    other.startOrStopAutoScan();
    QCOMPARE(first.at(0).at(1).toUInt(), 0u);
    QCOMPARE(second.at(0).at(1).toUInt(), 1u);
    panel->startOrStopAutoScan();
    QCOMPARE(first.at(1).at(1).toUInt(), 0u);
    panel->startOrStopAutoScan();
    QVERIFY(!ptzState().value("autoScan").toBool());
}

// Rows and combo entries count from 0 and presets from 1, so index 31 is preset 32. The rows sit
// on both sides of the built-in points: 32 can be set and 33 cannot, 91 can and 92 cannot, 99
// cannot and 100 can.
void TestPtzPanel::presets_data()
{
    QTest::addColumn<bool>("compact");
    QTest::addColumn<int>("index");
    QTest::addColumn<bool>("sent");
    QTest::newRow("index 0 is preset 1") << true << 0 << true;
    QTest::newRow("index 31 is preset 32") << false << 31 << true;
    QTest::newRow("33 is built in") << false << 32 << false;
    QTest::newRow("34 is built in") << true << 33 << false;
    QTest::newRow("91 is no built-in point") << false << 90 << true;
    QTest::newRow("92 is built in") << false << 91 << false;
    QTest::newRow("99 is built in") << true << 98 << false;
    QTest::newRow("100 is no built-in point") << false << 99 << true;
}

void TestPtzPanel::presets()
{
    QFETCH(bool, compact);
    QFETCH(int, index);
    QFETCH(bool, sent);
    // The flag has to be set before the grid is built, and the shared grid cannot be used, since
    // its panel already exists in the full form. The compact form picks the preset from a combo
    // box, the full one from a table.
    Settings::instance()->setEditionFlag(18, compact);
    ShownGrid g(FourWindows);
    g.frame(1)->setChannel(dvr->channel(0));
    g.screen.setSelectedVideo(g.frame(1));
    Widget_MainView_PTZ *panel = g.screen.controlBarManager()->ptzPanel();
    QCOMPARE(panel->isCompact(), compact);
    if (compact)
        panel->presetCombo()->setCurrentIndex(index);
    else
        panel->presetTable()->setCurrentCell(index, 0);
    panel->presetedit();
    const QJsonArray onDevice = ptzState().value("presets").toArray();
    // One column gives both expectations. Index 31 must put 32 on the device and raise no toast;
    // index 32 must leave 33 off the device and raise the toast.
    QCOMPARE(onDevice.contains(index + 1), sent);
    QCOMPARE(toasts().contains(BuiltInText), !sent);
    // Built-in points may be called all the same.
    QSignalSpy calls(panel, &Widget_MainView_PTZ::ptzPresetCtrlReq);
    panel->presetPlay();
    QCOMPARE(calls.size(), 1);
    // The signal carries the index counted from 0, while the device lists presets from 1: for
    // preset 32 the signal holds 31.
    QCOMPARE(calls.first(), (QVariantList{quint32(index), 93u}));
}

// Takes row 5, which is preset 6, through its states: deleting it unmarked asks nothing, setting
// it marks it, a refused question keeps it on the device, and an accepted one removes both the
// preset and the mark.
void TestPtzPanel::presetMarksAndClearing()
{
    Widget_MainView_PTZ *panel = grid->screen.controlBarManager()->ptzPanel();
    QVERIFY(!panel->isCompact());
    QTableWidget *table = panel->presetTable();
    int asked = 0;
    bool yes = false;
    // The hook answers in place of the running dialog. It reads yes by reference, so changing that
    // variable further down changes the answer of the next question.
    Dialog_Base::setExecHook([&](Dialog_Base *) {
        ++asked;
        return int(yes ? RESULT_ACCEPTED : RESULT_CANCEL);
    });
    table->setCurrentCell(5, 0);
    panel->presetDelete();
    QCOMPARE(asked, 0);

    panel->presetedit();
    QCOMPARE(table->item(5, 1)->text(), QStringLiteral("Preset completed"));
    QVERIFY(ptzState().value("presets").toArray().contains(6));

    panel->presetDelete();
    QCOMPARE(asked, 1);
    QVERIFY(ptzState().value("presets").toArray().contains(6));

    yes = true;
    panel->presetDelete();
    QCOMPARE(asked, 2);
    QVERIFY(!ptzState().value("presets").toArray().contains(6));
    QVERIFY(table->item(5, 1)->text().isEmpty());
}

// The device is asked after each call, as the cruise state would be back to off by the end. The
// first signal argument is 0 for the start and 1 for the stop.
void TestPtzPanel::cruiseStartAndStop()
{
    Widget_MainView_PTZ *panel = grid->screen.controlBarManager()->ptzPanel();
    QSignalSpy sent(panel, &Widget_MainView_PTZ::ptzCruiseCtrlReq);
    panel->patternplay();
    QVERIFY(ptzState().value("cruising").toBool());
    panel->patternstop();
    QVERIFY(!ptzState().value("cruising").toBool());
    QCOMPARE(sent.at(0), (QVariantList{0u, 0u}));
    QCOMPARE(sent.at(1), (QVariantList{1u, 0u}));
}

// The right can be missing in two places, with the user logged in to the client or with the
// account on the device, and either one has to block the command.
void TestPtzPanel::withoutTheRightNothingIsSent_data()
{
    QTest::addColumn<bool>("userLacksIt");
    QTest::newRow("the user lacks the PTZ right") << true;
    QTest::newRow("the device account denies PTZ") << false;
}

void TestPtzPanel::withoutTheRightNothingIsSent()
{
    QFETCH(bool, userLacksIt);
    if (userLacksIt) {
        auto *operatorUser = new LUUser;
        operatorUser->ID = 2;
        operatorUser->Name = QStringLiteral("op");
        operatorUser->Type = LUUser::Operator;
        Service::setCurUser(operatorUser);
    } else {
        // Entry 23 of the abilities is the one that stands for PTZ here; ptzDialogRefusals()
        // clears the same one.
        dvr->device.ability()[23] = 0;
    }
    // The snapshot covers the device's whole PTZ state, so a motion, preset or cruise command that
    // slipped through shows as a difference without a check for each field.
    const QJsonObject before = ptzState();
    VideoControlBarManager *manager = grid->screen.controlBarManager();
    // Called on the manager itself, past the panel, so that a disabled button cannot be what holds
    // the commands back.
    manager->ptzNormalCtrl(1, 0, 50);
    manager->ptzPresetCtrl(0, 91);
    manager->ptzCruiseCtrl(0, 0);
    QVERIFY(toasted(762));
    QCOMPARE(ptzState(), before);
}

// Window 3 serves as the one without a channel because the shared grid fills window 0 only. A
// toast of 0 means that no refusal is expected.
void TestPtzPanel::ptzDialogRefusals_data()
{
    QTest::addColumn<int>("selected"); // frame, -1 none
    QTest::addColumn<bool>("right");
    QTest::addColumn<int>("toast"); // 0: the dialog opens
    QTest::newRow("no window selected") << -1 << true << 760;
    QTest::newRow("window without a channel") << 3 << true << 761;
    QTest::newRow("no PTZ right") << 0 << false << 762;
    QTest::newRow("allowed") << 0 << true << 0;
}

void TestPtzPanel::ptzDialogRefusals()
{
    QFETCH(int, selected);
    QFETCH(bool, right);
    QFETCH(int, toast);
    if (!right)
        dvr->device.ability()[23] = 0;
    grid->screen.setSelectedVideo(selected >= 0 ? grid->frame(selected) : nullptr);
    VideoControlBarManager *manager = grid->screen.controlBarManager();
    manager->openPtzPanel();
    if (toast)
        QVERIFY(toasted(toast));
    QCOMPARE(manager->ptzDialog()->isVisible(), toast == 0);
    // The manager is shared, so the dialog is closed for the next row, which may expect it to stay
    // hidden.
    manager->hidePtzPanel();
}

namespace {
// Where the PTZ dialog goes along one axis.
enum Place { ByWindow, AtZero, AtAreaEdge };
} // namespace

// The area's size is known only at run time, so beyondArea holds a factor of 0 or 1 for each axis.
// For the right edge, QPoint(100, 30) with (1, 0) puts the window 100 px to the right of the
// area's right edge.
void TestPtzPanel::ptzDialogPlacement_data()
{
    QTest::addColumn<QPoint>("window"); // top left; the area's edges added where 1
    QTest::addColumn<QPoint>("beyondArea");
    QTest::addColumn<int>("x");
    QTest::addColumn<int>("y");
    QTest::newRow("window on the screen") << QPoint(20, 30) << QPoint() << int(ByWindow)
                                          << int(ByWindow);
    QTest::newRow("window past the left edge") << QPoint(-300, 30) << QPoint() << int(AtZero)
                                               << int(ByWindow);
    QTest::newRow("window past the right edge") << QPoint(100, 30) << QPoint(1, 0)
                                                << int(AtAreaEdge) << int(ByWindow);
    QTest::newRow("window above the screen") << QPoint(20, -900) << QPoint() << int(ByWindow)
                                             << int(AtZero);
    QTest::newRow("window below the screen") << QPoint(20, 200) << QPoint(0, 1)
                                             << int(ByWindow) << int(AtAreaEdge);
    QTest::newRow("window off the bottom right corner")
        << QPoint(50, 200) << QPoint(1, 1) << int(AtAreaEdge) << int(AtAreaEdge);
}

// The dialog sits on the window's bottom left corner, one pixel above its
// bottom edge; a spot off the cursor's screen (less 3 px right and below)
// is pulled back onto it.
void TestPtzPanel::ptzDialogPlacement()
{
    QFETCH(QPoint, window);
    QFETCH(QPoint, beyondArea);
    QFETCH(int, x);
    QFETCH(int, y);
    // screenAt() gives null when the cursor is on no screen, and then the primary screen is used.
    const QScreen *screen = QGuiApplication::screenAt(QCursor::pos());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    QVERIFY(screen);
    // QRect::right() is left + width - 1. On a free area of 1920 by 1080 starting at 0, the
    // adjusted rectangle is 1917 by 1077, so its right edge is 1916 and its bottom edge 1076.
    const QRect area = screen->availableGeometry().adjusted(0, 0, -3, -3);
    QWidget *top = grid->stack.window();
    const QPoint home = top->pos();
    // At (20, 30) a window of this size ends about 10 px above the area's bottom, since 30 +
    // height - 40 is height - 10. The first row therefore needs no pulling back.
    top->resize(area.width() / 2, area.height() - 40);
    top->move(window + QPoint(beyondArea.x() * area.right(), beyondArea.y() * area.bottom()));
    const QRect frame = top->frameGeometry();
    VideoControlBarManager *manager = grid->screen.controlBarManager();
    manager->openPtzPanel();
    const QRect dialog = manager->ptzDialog()->geometry();
    manager->hidePtzPanel();
    // The shared window goes home before the comparisons, because a failing one returns at once
    // and would leave it off the screen for later tests. The geometry needed was read beforehand.
    top->move(home);
    QVERIFY(manager->ptzDialog()->height() > 0);
    // With a frame bottom of 500 and a dialog height of 200 the dialog starts at 300.
    // QRect::bottom() is then 300 + 200 - 1 = 499, the one pixel that the last check asks for.
    const int byWindowY = frame.bottom() - manager->ptzDialog()->height();
    QCOMPARE(dialog.x(), x == ByWindow ? frame.left() : x == AtZero ? 0 : area.right());
    QCOMPARE(dialog.y(), y == ByWindow ? byWindowY : y == AtZero ? 0 : area.bottom());
    if (y == ByWindow)
        QCOMPARE(dialog.bottom(), frame.bottom() - 1);
}

// The steps are a small language read by patrolEditor(). "add" takes preset, interval and speed or
// nothing, "cancel add" refuses the dialog, "click" and "edit" start with a row counted from 0,
// "path" takes a combo index, and "-" keeps a value.
void TestPtzPanel::patrolEditor_data()
{
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QString>("table");
    const QString p = languageText(1063);
    const QString s = languageText(1058);
    // Builds a row in the form patrolText() gives. point("x", 1, 4, 10, 3) is the mark, the number
    // 1, preset 4 with its prefix, 10 with the seconds text, and speed 3.
    auto point = [&](const QString &mark, int n, int preset, int interval, int speed) {
        return QStringLiteral("%1|%2|%3%4|%5%6|%7")
            .arg(mark).arg(n).arg(p).arg(preset).arg(interval).arg(s).arg(speed);
    };
    QTest::newRow("a new point starts from the first preset, 1 s, speed 1")
        << QStringList{"add"} << point("x", 1, 1, 1, 1) + ";+";
    QTest::newRow("a second point takes the delete mark")
        << QStringList{"add 4 10 3", "add 7 30 40"}
        << point("_", 1, 4, 10, 3) + ";" + point("x", 2, 7, 30, 40) + ";+";
    // QSpinBox::setValue() clamps to the range, so 99 and 99 come out as 30 and 40.
    QTest::newRow("the spin boxes keep their ranges")
        << QStringList{"add 1 99 99"} << point("x", 1, 1, 30, 40) + ";+";
    QTest::newRow("cancel adds nothing") << QStringList{"add 4 10 3", "cancel add"}
                                         << point("x", 1, 4, 10, 3) + ";+";
    QTest::newRow("deleting the last point marks the one before")
        << QStringList{"add 4 10 3", "add 7 30 40", "click 1"} << point("x", 1, 4, 10, 3) + ";+";
    QTest::newRow("only the last point can be deleted")
        << QStringList{"add 4 10 3", "add 7 30 40", "click 0"}
        << point("_", 1, 4, 10, 3) + ";" + point("x", 2, 7, 30, 40) + ";+";
    QTest::newRow("deleting the only point leaves the add row")
        << QStringList{"add", "click 0"} << QStringLiteral("+");
    // Only the interval is given, so preset 4 and speed 3 survive only if the dialog was filled
    // from the row being edited.
    QTest::newRow("edit rewrites the point from what it read")
        << QStringList{"add 4 10 3", "add 7 30 40", "edit 0 - 12 -"}
        << point("_", 1, 4, 12, 3) + ";" + point("x", 2, 7, 30, 40) + ";+";
    QTest::newRow("edit of the add row does nothing")
        << QStringList{"add 4 10 3", "edit 1 9 9 9"} << point("x", 1, 4, 10, 3) + ";+";
    QTest::newRow("another path empties the list")
        << QStringList{"add 4 10 3", "path 3"} << QStringLiteral("+");
    QTest::newRow("the same path keeps it")
        << QStringList{"add 4 10 3", "path 0"} << point("x", 1, 4, 10, 3) + ";+";
    QTest::newRow("the cruise page empties the list")
        << QStringList{"add 4 10 3", "page"} << QStringLiteral("+");
}

// Works on a panel of its own that belongs to no grid. Each step sets answer and accept first and
// then calls the panel's slot, which opens the point dialog; the hook reads both variables while
// that call is still running.
void TestPtzPanel::patrolEditor()
{
    QFETCH(QStringList, steps);
    QFETCH(QString, table);
    Widget_MainView_PTZ panel;
    QSignalSpy motion(&panel, &Widget_MainView_PTZ::ptzNormalCtrlReq);
    QSignalSpy presets(&panel, &Widget_MainView_PTZ::ptzPresetCtrlReq);
    QSignalSpy cruise(&panel, &Widget_MainView_PTZ::ptzCruiseCtrlReq);
    QStringList answer; // what the next point dialog is told: "-" keeps a value
    bool accept = true;
    Dialog_Base::setExecHook([&](Dialog_Base *dialog) {
        auto *point = qobject_cast<Widget_MainView_PTZ_Patrol *>(dialog->contentWidget());
        // Any other dialog is answered with cancel, so an unexpected question cannot hang the
        // test.
        if (!point || !accept) {
            if (point)
                point->cancel();
            return int(RESULT_CANCEL);
        }
        // A bare "add" leaves the answer empty, and the dialog's own starting values are taken.
        // Presets are named from 1 and the combo counts from 0, so "4" selects index 3.
        if (answer.size() == 3) {
            if (answer[0] != "-")
                point->presetBox()->setCurrentIndex(answer[0].toInt() - 1);
            if (answer[1] != "-")
                point->intervalSpin()->setValue(answer[1].toInt());
            if (answer[2] != "-")
                point->speedSpin()->setValue(answer[2].toInt());
        }
        point->additems();
        return int(RESULT_ACCEPTED);
    });
    QTableWidget *t = panel.patrolTable();
    for (const QString &step : steps) {
        QStringList words = step.split(' ');
        const QString verb = words.takeFirst();
        // "cancel add" is "add" with a refusal. The second word is dropped so that it is not taken
        // for a value.
        accept = verb != "cancel";
        if (verb == "cancel")
            words.removeFirst();
        if (verb == "add" || verb == "cancel") {
            answer = words;
            // The add row is the last one, so its index depends on how many points there are: 0
            // for an empty list, 2 after two points.
            panel.patrolitemopen(t->rowCount() - 1, 0);
        } else if (verb == "click") {
            panel.patrolitemopen(words[0].toInt(), 0);
        } else if (verb == "edit") {
            answer = words.mid(1);
            t->setCurrentCell(words[0].toInt(), 2);
            panel.patroleditrow();
        } else if (verb == "path") {
            panel.patrolBox()->setCurrentIndex(words[0].toInt());
        } else if (verb == "page") {
            panel.slot_2();
        }
    }
    QCOMPARE(patrolText(t), table);
    // Play and stop are clicked after the table has been compared. The sum of the three spies must
    // still be 0, so neither the editing nor these buttons send anything.
    panel.toolButton("m_patrol_play")->click();
    panel.toolButton("m_patrol_stop")->click();
    QCOMPARE(motion.size() + presets.size() + cruise.size(), 0);
}

int main(int argc, char **argv)
{
    // Built before the application and destroyed after it, so the test home is in place for as
    // long as the application lives.
    TestHome home;
    QApplication app(argc, argv);
    TestPtzPanel test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_ptzpanel.moc"
