// The live view of the composed client on a real X server: a channel
// double-clicked in the tree plays, the NVR dragged onto the grid fills it
// with its channels, the layouts switch from their popup, and the grid
// goes full screen and back.
#include "support/scenario/scenarioclient.h"

#include "data/lugroupchannel.h"
#include "data/lugroupsmodel.h"
#include "livepreview/previewvideoframe.h"
#include "liveview/luvideoscreen.h"
#include "liveview/mainviewstatus.h"
#include "liveview/mainviewtree.h"
#include "liveview/widget_mainview.h"
#include "liveview/widget_mainview_layoutmenu.h"
#include "mainwindow/widget_controlpanel.h"
#include "widgets/tabpage.h"

#include <QTest>
#include <QToolButton>

#include <algorithm>

namespace {

constexpr int PlayTimeoutMs = 20000;

int visibleFrames(const LUVideoScreen &screen)
{
    int n = 0;
    for (PreviewVideoFrame *frame : screen.frames())
        n += frame->isVisible() ? 1 : 0;
    return n;
}

// A button of the control bar by the icon it shows.
QToolButton *buttonShowing(QWidget *page, const char *iconPrefix)
{
    for (QToolButton *button : page->findChildren<QToolButton *>())
        if (button->property("iconName").toString().startsWith(QLatin1String(iconPrefix)))
            return button;
    return nullptr;
}

} // namespace

class TestScenarioLiveView : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup() { m_client.saveShotsIfFailed(); }
    void cleanupTestCase() { m_client.finish(); }

    void doubleClickedChannelPlays();
    void draggedRecorderFillsTheGrid();
    void savedViewComesBack();
    void layoutsSwitchFromThePopup();
    void fullScreenAndBack();

private:
    Widget_MainView *livePage() const
    {
        return qobject_cast<Widget_MainView *>(m_client.page(ViewType::MainView));
    }

    ScenarioClient m_client;
};

void TestScenarioLiveView::initTestCase()
{
    QVERIFY2(m_client.startFleet(), qPrintable(m_client.error()));
    QVERIFY2(m_client.start(), qPrintable(m_client.error()));
    QVERIFY(m_client.clickTile(Widget_ControlPanel::Tile::MainView));
    QTRY_VERIFY(livePage() && livePage()->isVisible());
}

void TestScenarioLiveView::doubleClickedChannelPlays()
{
    Widget_MainView *page = livePage();
    // The channel's icon turns online once its device has logged in.
    QTRY_VERIFY_WITH_TIMEOUT(ScenarioClient::channelOnline(page, {"Demo", "Demo DVR", "Channel 1"}),
                             PlayTimeoutMs);
    QVERIFY(ScenarioClient::doubleClickRow(page->tree(), {"Demo", "Demo DVR", "Channel 1"}));
    QTRY_VERIFY2_WITH_TIMEOUT(
        ScenarioClient::frameShowing(*page->screen(), QStringLiteral("Channel 1")),
        qPrintable(m_client.dialogsSeen().join(u',')), PlayTimeoutMs);
    QVERIFY(ScenarioClient::pictureMoves(
        ScenarioClient::frameShowing(*page->screen(), QStringLiteral("Channel 1")), PlayTimeoutMs));
}

void TestScenarioLiveView::draggedRecorderFillsTheGrid()
{
    Widget_MainView *page = livePage();
    page->stopAllPreview();
    QTRY_VERIFY(page->screen()->isAllFree());
    const QModelIndex nvr = ScenarioClient::rowAt(page->tree(), {"Demo", "Demo NVR"});
    QVERIFY(nvr.isValid());
    // Its offline channel is known only from the device's first state
    // report, after the login: dragged before it, all sixteen would open.
    QTRY_VERIFY_WITH_TIMEOUT(
        !ScenarioClient::channelOnline(page, {"Demo", "Demo NVR", "Channel 16"}) &&
            ScenarioClient::channelOnline(page, {"Demo", "Demo NVR", "Channel 1"}),
        PlayTimeoutMs);
    ScenarioClient::dragRow(page->tree(), nvr, page->screen());
    // Sixteen channels, one of them offline in the demo fleet.
    QTRY_COMPARE_WITH_TIMEOUT(ScenarioClient::boundFrames(*page->screen()).size(), 15, PlayTimeoutMs);
    // Names taken first: a window whose stream stalls loses its channel
    // while the pictures are watched.
    QList<QPair<PreviewVideoFrame *, QString>> shown;
    for (PreviewVideoFrame *frame : ScenarioClient::boundFrames(*page->screen()))
        shown.append({frame, frame->channel()->Name});
    for (const auto &[frame, name] : shown)
        QVERIFY2(ScenarioClient::pictureMoves(frame, PlayTimeoutMs), qPrintable(name));
}

// What a start restores: the grid's saved status opens the same channels
// again once the view was emptied.
void TestScenarioLiveView::savedViewComesBack()
{
    Widget_MainView *page = livePage();
    const auto shownNames = [page] {
        QStringList names;
        for (PreviewVideoFrame *frame : ScenarioClient::boundFrames(*page->screen()))
            names << frame->channel()->Name;
        names.sort();
        return names;
    };
    const QStringList before = shownNames();
    QVERIFY(!before.isEmpty());
    MainviewStatus status;
    page->getStatus(status);
    page->stopAllPreview();
    QTRY_VERIFY(page->screen()->isAllFree());
    page->restoreStatus(status);
    // The status also holds windows still waiting for their channel, so
    // the restored view may show one more than the view did.
    const auto allBack = [&] {
        const QStringList after = shownNames();
        return std::all_of(before.cbegin(), before.cend(),
                           [&after](const QString &name) { return after.contains(name); });
    };
    QTRY_VERIFY2_WITH_TIMEOUT(allBack(), qPrintable(shownNames().join(u',')), PlayTimeoutMs);
}

void TestScenarioLiveView::layoutsSwitchFromThePopup()
{
    Widget_MainView *page = livePage();
    QToolButton *layoutButton = buttonShowing(page, "mainview-layout");
    QVERIFY(layoutButton);
    for (int windows : {1, 4, 9, 16, 64}) {
        QTest::mouseClick(layoutButton, Qt::LeftButton);
        Widget_MainView_LayoutMenu *menu = page->layoutMenu();
        QTRY_VERIFY(menu->isVisible());
        QToolButton *choice = menu->button(Widget_MainView::layoutForWindows(windows));
        QVERIFY(choice);
        QTest::mouseClick(choice, Qt::LeftButton);
        QTRY_COMPARE(visibleFrames(*page->screen()), windows);
        // The popup goes once a layout is chosen.
        QTRY_VERIFY2(!menu->isVisible(), qPrintable(QString::number(windows)));
    }
}

void TestScenarioLiveView::fullScreenAndBack()
{
    Widget_MainView *page = livePage();
    QToolButton *fullScreen = buttonShowing(page, "mainview-fullscreen");
    QVERIFY(fullScreen);
    QTest::mouseClick(fullScreen, Qt::LeftButton);
    QTRY_VERIFY(page->screen()->isFullScreen());
    QTest::keyClick(page->screen(), Qt::Key_Escape);
    QTRY_VERIFY(!page->screen()->isFullScreen());
    QTRY_VERIFY(page->screen()->isVisible());
}

OCELLUS_SCENARIO_XVFB_MAIN(TestScenarioLiveView)

#include "tst_scenario_liveview.moc"
