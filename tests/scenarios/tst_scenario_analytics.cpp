// The analytics rule pages of the composed client against the demo
// fleet's NVR: a crossing line drawn over the moving picture and saved,
// found again with its direction; a perimeter area of four corners, and a
// bow tie that is told and refused; two stationary-object areas kept.
#include "scenariopages.h"
#include "support/hangguard.h"
#include "support/scenario/scenarioclient.h"
#include "support/testhome.h"
#include "support/toasts.h"

#include "core/languagetable.h"
#include "data/lugroupdevice.h"
#include "data/lugroupsmodel.h"
#include "device/configrecords.h"
#include "device/ludevice.h"
#include "liveview/mainviewtree.h"
#include "liveview/widget_mainview.h"
#include "mainwindow/widget_controlpanel.h"
#include "remoteconfig/analysis/analyticspages.h"
#include "remoteconfig/framework/listtreewidget.h"
#include "remoteconfig/framework/paramwidgets.h"
#include "remoteconfig/framework/remotesetwidget.h"
#include "widgets/dialog_base.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>

#include <cstring>

using namespace AnalyticsRule;
using namespace ScenarioPages;

namespace {

// The numbers RemoteSetWidget goes by. One page index finds the page's button, is compared with
// shownIndex() and fetches the page itself, so it must be paired with the right Page type in
// pressAnalysisPage: with another type the cast there gives null and the test fails.
constexpr int AnalysisCategory = 8;
constexpr int IntrusionIndex = 55;
constexpr int StationaryIndex = 56;
constexpr int LineIndex = 57;

// The analysis category opened, then the page's button, as the operator
// chooses them.
template <class Page> Page *pressAnalysisPage(RemoteSetWidget *window, int index)
{
    // A null window is let through on purpose: callers pass the result of a qobject_cast
    // unchecked, and get null back to cancel on.
    QPushButton *head = window ? window->categoryList()->categoryButton(AnalysisCategory) : nullptr;
    if (!head || head->isHidden())
        return nullptr;
    QPushButton *button = window->pageButton(index);
    // The category's head is pressed only while the page's button is hidden, so a category that is
    // already open is left as it is.
    if (button && !button->isVisible())
        QTest::mouseClick(head, Qt::LeftButton);
    if (!button || !QTest::qWaitFor([button] { return button->isVisible(); }, 60000))
        return nullptr;
    QTest::mouseClick(button, Qt::LeftButton);
    // The window has to show the page as soon as the click returns; only its becoming enabled is
    // waited for.
    auto *page = window->shownIndex() == index ? qobject_cast<Page *>(window->page(index)) : nullptr;
    if (!page || !QTest::qWaitFor([page] { return page->isEnabled(); }, ChildHangMs))
        return nullptr;
    return page;
}

// One left-button mouse event, handled by the widget before this returns. As Qt has it, a move
// names no button of its own, and held is the state after the event: the left button for a press
// or a drag, none for a release.
void mouse(QWidget *w, QEvent::Type type, QPoint at, Qt::MouseButtons held)
{
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent e(type, QPointF(at), w->mapToGlobal(QPointF(at)), button, held, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &e);
}

void press(QWidget *w, QPoint at)
{
    mouse(w, QEvent::MouseButtonPress, at, Qt::LeftButton);
    mouse(w, QEvent::MouseButtonRelease, at, Qt::NoButton);
}

// A drag in five even steps, so the widget sees the button held on the way: from (100, 100) to
// (200, 150) the moves are at (120, 110), (140, 120) and so on, the last on the end point itself.
void drawLine(QWidget *w, QPoint from, QPoint to)
{
    mouse(w, QEvent::MouseButtonPress, from, Qt::LeftButton);
    for (int i = 1; i <= 5; ++i)
        mouse(w, QEvent::MouseMove, from + (to - from) * i / 5, Qt::LeftButton);
    mouse(w, QEvent::MouseButtonRelease, to, Qt::NoButton);
}

// Leaves a rule that is already on alone, as a second click would turn it off. The page must have
// its "function" box.
void switchOn(AnalyticsRulePage *page)
{
    auto *box = page->findChild<GroupBox *>("function");
    if (box->isChecked())
        return;
    QEvent enter(QEvent::Enter);
    QCoreApplication::sendEvent(box, &enter);
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(10, 5));
    // When the click did not take, the box is set by hand. setChecked() alone does not emit
    // clicked, so the signal is sent as well for whatever listens to it.
    if (!box->isChecked()) {
        box->setChecked(true);
        emit box->clicked(true);
    }
}

// Whether the rule's yellow shows at a point of the preview (a pixel
// either way: the picture is scaled).
bool yellowNear(QWidget *preview, QPoint at)
{
    const QImage image = preview->grab().toImage();
    for (int dx = -1; dx <= 1; ++dx) {
        for (int dy = -1; dy <= 1; ++dy) {
            const QColor c = image.pixelColor(at + QPoint(dx, dy));
            if (c.red() > 200 && c.green() > 200 && c.blue() < 100)
                return true;
        }
    }
    return false;
}

// A picture of the preview with its rules, kept beside the failure shots.
void keepShot(QWidget *preview, const QString &name)
{
    const QString dir = TestHome::binDir() + QStringLiteral("/../scenario-shots/analytics");
    QDir().mkpath(dir);
    preview->grab().save(dir + QLatin1Char('/') + name + QStringLiteral(".png"));
}

} // namespace

// Each test opens the NVR's configuration window, works on one rule page inside the handler and
// leaves what it saw in locals of its own. The checks come after the window is done with: QVERIFY
// returns without a value, which a handler that must return a result code cannot do. A handler
// that gives up early leaves those locals at their starting values, and the checks then fail. What
// was kept is read from the fleet's record, from a second opening of the window, or both.
class TestScenarioAnalytics : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup()
    {
        // A toast left open could be taken for one raised by the next test.
        testsupport::closeToasts();
        m_client.saveShotsIfFailed();
    }
    void cleanupTestCase() { m_client.finish(); }

    void lineDrawnOverVideoAndKept();
    void perimeterAreaAndBowTie();
    void stationaryAreasKept();

private:
    Widget_MainView *livePage() const
    {
        return qobject_cast<Widget_MainView *>(m_client.page(ViewType::MainView));
    }
    // Shows the dialog before the handler runs, since isVisible() stays false for buttons in a
    // window that is not shown. The handler is captured by reference, as are the tests' locals, so
    // this counts on the client running it before the call returns.
    bool openRemoteConfig(ScenarioClient::DialogHandler handler)
    {
        return m_client.openRemoteConfig(Nvr, [&](Dialog_Base *dialog) {
            dialog->show();
            return handler(dialog);
        });
    }
    AnalyticsRuleRecord record(int id, int channel);

    ScenarioClient m_client;
};

// The fleet comes first, then the client, then the live page, where the NVR must be online before
// a test opens its configuration. A failure here keeps the tests from running.
void TestScenarioAnalytics::initTestCase()
{
    QVERIFY2(m_client.startFleet(), qPrintable(m_client.error()));
    QVERIFY2(m_client.start(), qPrintable(m_client.error()));
    QVERIFY(m_client.clickTile(Widget_ControlPanel::Tile::MainView));
    QTRY_VERIFY(livePage() && livePage()->isVisible());
    QTRY_VERIFY_WITH_TIMEOUT(online(livePage(), Nvr), OnlineTimeoutMs);
}

// Asks the fleet, not the client, for the parameter and decodes the channel's base64 element. The
// record is zeroed first and at most its own size copied, so a short or absent element leaves
// zeros in the rest.
AnalyticsRuleRecord TestScenarioAnalytics::record(int id, int channel)
{
    const QJsonObject reply =
        m_client.fleet().command({{"cmd", "param"}, {"device", Nvr}, {"id", id}});
    const QByteArray b = QByteArray::fromBase64(
        reply.value("elements").toArray().at(channel).toString().toLatin1());
    AnalyticsRuleRecord r;
    std::memset(&r, 0, sizeof r);
    std::memcpy(&r, b.constData(), qMin<size_t>(sizeof r, size_t(b.size())));
    return r;
}

void TestScenarioAnalytics::lineDrawnOverVideoAndKept()
{
    bool moving = false;
    bool drawn = false;
    QVERIFY(openRemoteConfig([&](Dialog_Base *dialog) {
        auto *window = qobject_cast<RemoteSetWidget *>(dialog->contentWidget());
        auto *page = pressAnalysisPage<LineCrossing>(window, LineIndex);
        if (!page || !QTest::qWaitFor([page] { return page->preview().running(); }, ChildHangMs))
            return int(RESULT_CANCEL);
        // Measured before the line is drawn, so that the drawing cannot pass for movement.
        moving = ScenarioClient::pictureMoves(page->previewWidget(), 10000);
        switchOn(page);
        drawLine(page->previewWidget(), {100, 100}, {200, 150});
        // The line shows in yellow over the picture, direction A->B.
        drawn = QTest::qWaitFor([page] { return yellowNear(page->previewWidget(), {150, 125}); },
                                10000);
        keepShot(page->previewWidget(), QStringLiteral("analytics-line"));
        return saved(window) ? int(RESULT_ACCEPTED) : int(RESULT_CANCEL);
    }));
    QVERIFY(moving);
    QVERIFY(drawn);
    const AnalyticsRuleRecord stored = record(DODIV_PARAM_LINE_RULES, 0);
    QCOMPARE(stored.enabled, quint8(1));
    // The record holds the ends in a finer grid than the preview's pixels: 100 across is kept as
    // 188 and 100 down as 192, 200 and 150 as 375 and 288.
    QCOMPARE(pointAt(stored, 32), QPoint(188, 192));
    QCOMPARE(pointAt(stored, 36), QPoint(375, 288));
    QCOMPARE(twoBits(byteAt(stored, 29), 0), 0);

    LineEditor::Line shown;
    QRect label;
    QVERIFY(openRemoteConfig([&](Dialog_Base *dialog) {
        auto *window = qobject_cast<RemoteSetWidget *>(dialog->contentWidget());
        auto *page = pressAnalysisPage<LineCrossing>(window, LineIndex);
        if (!page)
            return int(RESULT_CANCEL);
        shown = page->editor().line(0);
        // The label box comes with the next picture drawn.
        const bool labelled =
            QTest::qWaitFor([page] { return page->editor().hitBox(0).isValid(); }, ChildHangMs);
        // A timeout is not acted on here: the box then stays invalid and the comparison of label
        // below fails.
        Q_UNUSED(labelled);
        label = page->editor().hitBox(0);
        keepShot(page->previewWidget(), QStringLiteral("analytics-line-reopened"));
        return int(RESULT_ACCEPTED);
    }));
    // The stored (188, 192) and (375, 288) must come back as the very pixels drawn, without drift
    // from rounding.
    QCOMPARE(shown.first, QPoint(100, 100));
    QCOMPARE(shown.second, QPoint(200, 150));
    // QRect counts both corners as inside, so this box is 17 pixels wide and high.
    QCOMPARE(label, QRect(QPoint(100, 100), QPoint(116, 116)));
    const auto [a, b] = LineEditor::sideMarks(shown);
    // Widget y grows downwards, so the larger y is the lower mark.
    QVERIFY(a.y() > b.y()); // "A" on the lower side
}

void TestScenarioAnalytics::perimeterAreaAndBowTie()
{
    bool complete = false;
    bool told = false;
    bool refused = false;
    QVERIFY(openRemoteConfig([&](Dialog_Base *dialog) {
        auto *window = qobject_cast<RemoteSetWidget *>(dialog->contentWidget());
        auto *page = pressAnalysisPage<PerimeterIntrusion>(window, IntrusionIndex);
        if (!page)
            return int(RESULT_CANCEL);
        switchOn(page);
        for (QPoint at : {QPoint(50, 50), QPoint(150, 50), QPoint(150, 150), QPoint(50, 150)})
            press(page->previewWidget(), at);
        // One bit for each area: the first one closed gives 1.
        complete = page->editor().completeMask() == 1;
        QTest::mouseClick(page->findChild<QPushButton *>("ruleSettings"), Qt::LeftButton);
        auto *rule = page->findChild<ComboBox *>("ruleNumber");
        rule->setCurrentIndex(1);
        // The corners in this order make the first and third sides cross at (250, 100).
        for (QPoint at : {QPoint(200, 50), QPoint(300, 150), QPoint(300, 50), QPoint(200, 150)})
            press(page->previewWidget(), at);
        const QString message = QStringLiteral("Error position! Couldn't save!");
        // Waited for before Save is pressed, so the message has to come from the drawing alone.
        told = QTest::qWaitFor([&] { return testsupport::toasts().contains(message); }, 60000);
        keepShot(page->previewWidget(), QStringLiteral("analytics-bow-tie"));
        const AnalyticsRuleRecord before = record(DODIV_PARAM_INTRUSION_RULES, 0);
        QTest::mouseClick(window->saveButton(), Qt::LeftButton);
        const AnalyticsRuleRecord after = record(DODIV_PARAM_INTRUSION_RULES, 0);
        // Refused means that the NVR's record is the same byte for byte, while the editor still
        // holds both areas, bits 0 and 1 making 3.
        refused = std::memcmp(&before, &after, sizeof before) == 0 &&
                  page->editor().completeMask() == 3;
        return int(RESULT_CANCEL);
    }));
    QVERIFY(complete);
    QVERIFY(told);
    QVERIFY(refused);
}

void TestScenarioAnalytics::stationaryAreasKept()
{
    QVERIFY(openRemoteConfig([&](Dialog_Base *dialog) {
        auto *window = qobject_cast<RemoteSetWidget *>(dialog->contentWidget());
        auto *page = pressAnalysisPage<StationaryObject>(window, StationaryIndex);
        if (!page)
            return int(RESULT_CANCEL);
        switchOn(page);
        for (QPoint at : {QPoint(30, 30), QPoint(130, 30), QPoint(130, 130), QPoint(30, 130)})
            press(page->previewWidget(), at);
        QTest::mouseClick(page->findChild<QPushButton *>("ruleSettings"), Qt::LeftButton);
        page->findChild<ComboBox *>("ruleNumber")->setCurrentIndex(1);
        for (QPoint at : {QPoint(200, 60), QPoint(320, 60), QPoint(320, 200), QPoint(200, 200)})
            press(page->previewWidget(), at);
        keepShot(page->previewWidget(), QStringLiteral("analytics-stationary"));
        return saved(window) ? int(RESULT_ACCEPTED) : int(RESULT_CANCEL);
    }));
    quint8 complete = 0;
    QPoint corner;
    QVERIFY(openRemoteConfig([&](Dialog_Base *dialog) {
        auto *window = qobject_cast<RemoteSetWidget *>(dialog->contentWidget());
        auto *page = pressAnalysisPage<StationaryObject>(window, StationaryIndex);
        if (!page)
            return int(RESULT_CANCEL);
        complete = page->editor().completeMask();
        // The third corner of the second area, (320, 200) as pressed above; it shows that the
        // second area was kept apart from the first and in order.
        corner = page->editor().area(1)[2];
        return int(RESULT_ACCEPTED);
    }));
    QCOMPARE(complete, quint8(3));
    QCOMPARE(corner, QPoint(320, 200));
}

// The class is declared in a .cpp file, so its moc output has to be included here, after the
// declaration.
OCELLUS_SCENARIO_MAIN(TestScenarioAnalytics)
#include "tst_scenario_analytics.moc"
