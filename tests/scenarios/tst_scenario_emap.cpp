// The map page in the composed client: the control panel opens it with the
// demo tree and an empty grid; three maps are added (one name twice), one
// is renamed and one deleted with its picture; a channel on no map marks
// no map. A map opens from its thumbnail, gets a hot region leading to the
// other map in edit mode, and in view mode the region leads there. The
// Demo DVR's eight channels dragged from the page's tree become hot spots;
// the DVR's motion alarm makes one blink until the alarms are cleared; a
// hot spot's live popup goes with the close question even when the close
// is cancelled. Drags need a real X server.
#include "support/scenario/scenarioclient.h"
#include "support/xvfb/xvfbdisplay.h"

#include "core/languagetable.h"
#include "data/dataservices.h"
#include "data/lugroupchannel.h"
#include "data/lugroupsmodel.h"
#include "device/ludevice.h"
#include "emap/emappictures.h"
#include "emap/lueditemapwidget.h"
#include "emap/luemap.h"
#include "emap/luemappreview.h"
#include "emap/luemapshowwidget.h"
#include "emap/luemaptreeview.h"
#include "emap/luemapobject.h"
#include "emap/lupiclable.h"
#include "emap/widget_emap_addhotregion.h"
#include "emap/widget_emap_movepanel.h"
#include "emap/widget_emap_object.h"
#include "emap/widget_emap_thumbnails_preview.h"
#include "emap/widget_addemap.h"
#include "emap/widget_emap.h"
#include "mainwindow/window_main.h"
#include "widgets/dialog_base.h"
#include "widgets/tabpage.h"

#include <QDir>
#include <QFileDialog>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

namespace {
constexpr int TimeoutMs = 20000;

QStringList thumbnailNames(const LUEmapPreview *grid)
{
    QStringList names;
    for (const LUEmapShowWidget *thumbnail : grid->thumbnails())
        names << thumbnail->nameLabel()->text();
    return names;
}

QString dvrChannel(int n)
{
    return QStringLiteral("Channel %1").arg(n);
}

Widget_emap_Object *hotSpotOf(const LUEditEmapWidget *canvas, const QString &name)
{
    for (Widget_emap_Object *widget : canvas->objectWidgets())
        if (widget->emapObject() && widget->emapObject()->Type == LUEmapObject::HotSpot &&
            widget->emapObject()->Name == name)
            return widget;
    return nullptr;
}

// A row of the tree dragged to a point of the target.
void dragRowTo(QAbstractItemView *view, const QModelIndex &index, QWidget *target, QPoint point)
{
    view->scrollTo(index);
    dragAndDrop(view->viewport(), view->visualRect(index).center(), target, point);
}

} // namespace

class TestScenarioEmap : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup() { m_client.saveShotsIfFailed(); }
    void cleanupTestCase() { m_client.finish(); }

    void controlPanelOpensThePage();
    void addsThreeMaps();
    void renamesAndDeletesAMap();
    void opensAMapAndFollowsAHotRegion();
    void dragsTheDvrChannelsOntoTheMap();
    void motionAlarmBlinksUntilCleared();
    void closeQuestionClosesThePopup();

private:
    // The operator's add: the name typed, the picture chosen, Yes.
    void addMap(const QString &name, const QString &picture);

    ScenarioClient m_client;
    QTemporaryDir m_pictures;
    widget_Emap *m_page = nullptr;
};

void TestScenarioEmap::initTestCase()
{
    QVERIFY2(m_client.startFleet(), qPrintable(m_client.error()));
    QVERIFY2(m_client.start(), qPrintable(m_client.error()));
}

void TestScenarioEmap::controlPanelOpensThePage()
{
    QVERIFY(m_client.clickTile(Widget_ControlPanel::Tile::EMap));
    QTRY_VERIFY(m_client.page(ViewType::EMap));
    m_page = qobject_cast<widget_Emap *>(m_client.page(ViewType::EMap));
    QVERIFY(m_page);
    QVERIFY(ScenarioClient::rowAt(m_page->treeView(), {"Demo"}).isValid());
    QVERIFY(m_page->preview()->thumbnails().isEmpty());
    QVERIFY(m_page->preview()->addButton());
    QCOMPARE(m_page->currentMapId(), -1);
}

void TestScenarioEmap::addMap(const QString &name, const QString &picture)
{
    m_client.answerNext(
        QStringLiteral("Widget_AddEmap"), [this, name, picture](Dialog_Base *dialog) {
            auto *form = qobject_cast<Widget_AddEmap *>(dialog->contentWidget());
            m_client.answerNext(QStringLiteral("QFileDialog"), [picture](Dialog_Base *chooser) {
                auto *files = qobject_cast<QFileDialog *>(chooser->contentWidget());
                files->setDirectory(QFileInfo(picture).absolutePath());
                files->selectFile(QFileInfo(picture).fileName());
                return int(RESULT_ACCEPTED);
            });
            QTest::keyClicks(form->nameEdit(), name);
            QTest::mouseClick(form->browseButton(), Qt::LeftButton);
            QTest::mouseClick(form->yesButton(), Qt::LeftButton);
            return dialog->result();
        });
    QTest::mouseClick(m_page->addButton(), Qt::LeftButton);
    // A map just added opens on the canvas, in edit mode as it is new; the
    // operator goes back to the grid.
    QTRY_VERIFY(m_page->editWidget()->isVisible());
    QVERIFY(m_page->editWidget()->editMode());
    QTest::mouseClick(m_page->backToGridButton(), Qt::LeftButton);
    QTRY_VERIFY(m_page->scrollArea()->isVisible());
}

void TestScenarioEmap::addsThreeMaps()
{
    QVERIFY(m_page);
    QImage plan(320, 240, QImage::Format_RGB32);
    plan.fill(Qt::darkCyan);
    const QString picture = m_pictures.filePath(QStringLiteral("plan.png"));
    QVERIFY(plan.save(picture));
    addMap(QStringLiteral("Floor 1"), picture);
    QTRY_COMPARE(thumbnailNames(m_page->preview()), QStringList{"Floor 1(0)"});
    QVERIFY(!m_page->preview()->addButton());
    addMap(QStringLiteral("Floor 2"), picture);
    addMap(QStringLiteral("Floor 1"), picture);
    QTRY_COMPARE(thumbnailNames(m_page->preview()),
                 QStringList({"Floor 1(0)", "Floor 2(0)", "Floor 1(0)"}));
    // Beside the settings file; the second "Floor 1" did not replace the first.
    const QDir folder(EmapPictures::folder());
    QCOMPARE(folder.entryList(QDir::Files, QDir::Name),
             QStringList({"Floor 1(1).png", "Floor 1.png", "Floor 2.png"}));
    QCOMPARE(m_page->preview()->selected(), m_page->preview()->thumbnails().last());
    QCOMPARE(m_page->preview()->selected()->emap()->Path,
             folder.filePath(QStringLiteral("Floor 1(1).png")));
}

void TestScenarioEmap::renamesAndDeletesAMap()
{
    QVERIFY(m_page);
    LUEmapPreview *grid = m_page->preview();
    QTRY_COMPARE(grid->thumbnails().size(), 3);
    QTest::mouseClick(grid, Qt::LeftButton, {}, grid->thumbnails().at(1)->geometry().center());
    QCOMPARE(grid->selected(), grid->thumbnails().at(1));
    m_client.answerNext(QStringLiteral("Widget_AddEmap"), [](Dialog_Base *dialog) {
        auto *form = qobject_cast<Widget_AddEmap *>(dialog->contentWidget());
        form->nameEdit()->clear();
        QTest::keyClicks(form->nameEdit(), QStringLiteral("Basement"));
        QTest::mouseClick(form->yesButton(), Qt::LeftButton);
        return dialog->result();
    });
    QTest::mouseClick(m_page->modifyButton(), Qt::LeftButton);
    QTRY_COMPARE(thumbnailNames(grid), QStringList({"Floor 1(0)", "Basement", "Floor 1(0)"}));

    const QString picture = grid->selected()->emap()->Path;
    QVERIFY(QFile::exists(picture));
    QString asked;
    m_client.answerNext(QStringLiteral("Widget_ConfirmBox"), [&asked](Dialog_Base *dialog) {
        asked = dialog->contentWidget()->findChild<QLabel *>()->text();
        return int(RESULT_YES);
    });
    QTest::mouseClick(m_page->deleteButton(), Qt::LeftButton);
    QTRY_COMPARE(thumbnailNames(grid), QStringList({"Floor 1(0)", "Floor 1(0)"}));
    QCOMPARE(asked, languageText(1372));
    QVERIFY(!QFile::exists(picture));

    // No channel lies on a map yet: a click on one marks none.
    const QModelIndex channel =
        ScenarioClient::rowAt(m_page->treeView(), {"Demo", "Demo DVR", "Channel 1"});
    QVERIFY(channel.isValid());
    m_page->treeView()->scrollTo(channel);
    QTest::mouseClick(m_page->treeView()->viewport(), Qt::LeftButton, {},
                      m_page->treeView()->visualRect(channel).center());
    for (const LUEmapShowWidget *thumbnail : grid->thumbnails())
        QVERIFY(!thumbnail->isHighlighted());
}

void TestScenarioEmap::opensAMapAndFollowsAHotRegion()
{
    QVERIFY(m_page);
    LUEmapPreview *grid = m_page->preview();
    QTRY_COMPARE(grid->thumbnails().size(), 2);
    LUEmapShowWidget *first = grid->thumbnails().at(0);
    LUEmapShowWidget *second = grid->thumbnails().at(1);
    const qint64 firstId = first->emap()->ID;
    const qint64 secondId = second->emap()->ID;
    // Both were shown once when added: they open in view mode now.
    QTest::mouseDClick(first->picLabel(), Qt::LeftButton);
    LUEditEmapWidget *canvas = m_page->editWidget();
    QTRY_VERIFY(canvas->isVisible());
    QVERIFY(!m_page->scrollArea()->isVisible());
    QVERIFY(!canvas->editMode());
    QCOMPARE(m_page->currentMapId(), int(firstId));
    QVERIFY(canvas->movePanel()->isVisible());
    QVERIFY(canvas->overview()->isVisible());

    QTest::mouseClick(m_page->editModeButton(), Qt::LeftButton);
    QVERIFY(canvas->editMode());
    QVERIFY(m_page->addHotRegionButton()->isVisible());
    m_client.answerNext(QStringLiteral("Widget_emap_addHotRegion"), [](Dialog_Base *dialog) {
        auto *form = qobject_cast<Widget_emap_addHotRegion *>(dialog->contentWidget());
        form->mapsTable()->item(0, Widget_emap_addHotRegion::TickColumn)->setCheckState(Qt::Checked);
        return int(RESULT_ACCEPTED);
    });
    QTest::mouseClick(m_page->addHotRegionButton(), Qt::LeftButton);
    QTRY_COMPARE(canvas->objectWidgets().size(), 1);
    Widget_emap_Object *region = canvas->objectWidgets().first();
    QCOMPARE(region->emapObject()->LinkMapID, secondId);
    QVERIFY(m_page->modifyObjectButton()->isVisible());

    QTest::mouseClick(m_page->previewModeButton(), Qt::LeftButton);
    QVERIFY(!canvas->editMode());
    QTest::mouseDClick(region->square(), Qt::LeftButton, {}, QPoint(20, 20));
    QTRY_COMPARE(m_page->currentMapId(), int(secondId));
    QTRY_VERIFY(canvas->isVisible());
    // Back in the history: the first map, with its region.
    QTest::mouseClick(m_page->backButton(), Qt::LeftButton);
    QTRY_COMPARE(m_page->currentMapId(), int(firstId));
    QTRY_COMPARE(canvas->objectWidgets().size(), 1);
    QVERIFY(m_page->nextButton()->isVisible());
}

void TestScenarioEmap::dragsTheDvrChannelsOntoTheMap()
{
    QVERIFY(m_page);
    LUEditEmapWidget *canvas = m_page->editWidget();
    QTRY_VERIFY(canvas->isVisible());
    QTest::mouseClick(m_page->editModeButton(), Qt::LeftButton);
    QVERIFY(canvas->editMode());
    const qsizetype regions = canvas->objectWidgets().size();
    LUEmapTreeView *tree = m_page->treeView();
    // Two rows of four, clear of the panels and of the region at D's centre.
    const QRectF d = canvas->targetRect();
    for (int n = 1; n <= 8; ++n) {
        const QModelIndex row = ScenarioClient::rowAt(tree, {"Demo", "Demo DVR", dvrChannel(n)});
        QVERIFY(row.isValid());
        const QPointF point(d.left() + d.width() * (0.25 + 0.13 * ((n - 1) % 4)),
                            d.top() + d.height() * (n <= 4 ? 0.3 : 0.7));
        dragRowTo(tree, row, canvas, point.toPoint());
        QTRY_VERIFY(hotSpotOf(canvas, dvrChannel(n)));
        QCOMPARE(canvas->objectWidgets().size(), regions + n);
        LUGroupChannel *channel = Service::getGroupsModel()->findChannel(
            QStringLiteral("Demo"), QStringLiteral("Demo DVR"), dvrChannel(n));
        QVERIFY(channel && channel->onEmap);
    }
    // Dragged again, a channel already on the map is refused.
    dragRowTo(tree, ScenarioClient::rowAt(tree, {"Demo", "Demo DVR", dvrChannel(1)}), canvas,
              d.center().toPoint() + QPoint(0, 40));
    QCOMPARE(canvas->objectWidgets().size(), regions + 8);
    QTest::mouseClick(m_page->previewModeButton(), Qt::LeftButton);
    QVERIFY(!canvas->editMode());
}

void TestScenarioEmap::motionAlarmBlinksUntilCleared()
{
    QVERIFY(m_page);
    LUEditEmapWidget *canvas = m_page->editWidget();
    Widget_emap_Object *spot = hotSpotOf(canvas, dvrChannel(3));
    QVERIFY(spot);
    // The DVR's timed alarm stopped and what it raised cleared: only the
    // alarm raised here blinks.
    QVERIFY(m_client.fleet().ok({{"cmd", "alarmPeriod"}, {"device", "Demo DVR"}, {"ms", 0}}));
    QTest::mouseClick(m_page->clearAlarmButton(), Qt::LeftButton);
    QVERIFY(!spot->blinkTimer()->isActive());
    // Channels count from 0 on the device.
    QVERIFY(m_client.fleet().ok({{"cmd", "alarm"}, {"device", "Demo DVR"}, {"kind", "motion"},
                                 {"channel", 2}, {"on", true}}));
    QTRY_VERIFY_WITH_TIMEOUT(spot->blinkTimer()->isActive(), TimeoutMs);
    QVERIFY(!spot->alarmMark(0)->isHidden());
    QVERIFY(!spot->alarmMark(0)->toolTip().isEmpty());
    QVERIFY(m_client.fleet().ok({{"cmd", "alarm"}, {"device", "Demo DVR"}, {"kind", "motion"},
                                 {"channel", 2}, {"on", false}}));
    QTest::mouseClick(m_page->clearAlarmButton(), Qt::LeftButton);
    for (const Widget_emap_Object *widget : canvas->objectWidgets()) {
        QVERIFY(!widget->blinkTimer()->isActive());
        QVERIFY(widget->alarmMark(0)->isHidden());
    }
}

void TestScenarioEmap::closeQuestionClosesThePopup()
{
    QVERIFY(m_page);
    LUEditEmapWidget *canvas = m_page->editWidget();
    Widget_emap_Object *spot = hotSpotOf(canvas, dvrChannel(3));
    QVERIFY(spot);
    LUGroupChannel *channel = Service::getGroupsModel()->findChannel(
        QStringLiteral("Demo"), QStringLiteral("Demo DVR"), dvrChannel(3));
    QVERIFY(channel && channel->ownerDevice());
    QTRY_COMPARE_WITH_TIMEOUT(channel->ownerDevice()->getLoginState(), 0, TimeoutMs);
    QTest::mouseDClick(spot->square(), Qt::LeftButton, {}, QPoint(20, 20));
    QPointer<Dialog_Base> popup = canvas->videoPopup();
    QVERIFY(popup);
    QTRY_VERIFY(popup->isVisible());
    // The operator cancels the close question: the client stays, the
    // popup does not.
    bool asked = false;
    m_client.answerNext(QStringLiteral("Widget_ConfirmBox"), [&asked](Dialog_Base *) {
        asked = true;
        return int(RESULT_CANCEL);
    });
    m_client.mainWindow()->close();
    QVERIFY(asked);
    QTRY_VERIFY(!popup);
    QCOMPARE(canvas->videoPopup(), nullptr);
    QVERIFY(m_client.mainWindow()->isVisible());
    QVERIFY(canvas->isVisible());
}

OCELLUS_SCENARIO_XVFB_MAIN(TestScenarioEmap)
#include "tst_scenario_emap.moc"
