// The map page in the composed client: the control panel opens it with the
// demo tree and an empty grid; three maps are added (one name twice), one
// is renamed and one deleted with its picture; a channel on no map marks
// no map. A map opens from its thumbnail, gets a hot region leading to the
// other map in edit mode, and in view mode the region leads there.
#include "support/scenario/scenarioclient.h"

#include "core/languagetable.h"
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
#include "widgets/dialog_base.h"
#include "widgets/tabpage.h"

#include <QDir>
#include <QFileDialog>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

namespace {

QStringList thumbnailNames(const LUEmapPreview *grid)
{
    QStringList names;
    for (const LUEmapShowWidget *thumbnail : grid->thumbnails())
        names << thumbnail->nameLabel()->text();
    return names;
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

OCELLUS_SCENARIO_MAIN(TestScenarioEmap)
#include "tst_scenario_emap.moc"
