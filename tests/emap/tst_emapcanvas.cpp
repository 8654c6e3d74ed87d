// The map canvas, its overview and move panels, and the page's view and
// edit modes offscreen over a real database: the view's moves and drags,
// the held arrows, layout, zoom and fit, opening and closing maps, objects
// placed, modified, deleted and followed, popups, alarms, the tree's
// deletions, the page's button sets, history, rights and window status.
#include "support/groupsfixture.h"
#include "support/testhome.h"

#include "alarm/model_alarms.h"
#include "core/languagetable.h"
#include "data/dataservices.h"
#include "data/lugroupchannel.h"
#include "data/lugroupsmodel.h"
#include "data/luuser.h"
#include "data/luusersmodel.h"
#include "device/ludevice.h"
#include "emap/emappictures.h"
#include "emap/lueditemapwidget.h"
#include "emap/luemap.h"
#include "emap/luemapforwordandbackup.h"
#include "emap/luemapobject.h"
#include "emap/luemappreview.h"
#include "emap/luemapshowwidget.h"
#include "emap/luemapsmodel.h"
#include "emap/luemaptreeview.h"
#include "emap/lupiclable.h"
#include "emap/widget_addemap.h"
#include "emap/widget_emap.h"
#include "emap/widget_emap_addhotregion.h"
#include "emap/widget_emap_modify_object.h"
#include "emap/widget_emap_movepanel.h"
#include "emap/widget_emap_object.h"
#include "emap/widget_emap_thumbnails_preview.h"
#include "livepreview/videopopup.h"
#include "mainwindow/pagefactory.h"
#include "widgets/dialog_base.h"
#include "widgets/lucombobox.h"
#include "widgets/widget_confirmbox.h"

#include <QDir>
#include <QFileDialog>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QScrollArea>
#include <QSignalSpy>
#include <QSlider>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QWheelEvent>

#include <cmath>
#include <functional>
#include <memory>

using namespace GroupsFixture;

namespace {
// QImage picks the file format from the suffix of the name. A second call with the same name
// overwrites the file, so tests can all use a.png and each gets the size it asked for.
QString makePicture(const QString &dir, const QString &name, QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    const QString path = dir + QLatin1Char('/') + name;
    image.save(path);
    return path;
}

// With the defaults the row holds zoom 0 and an empty view, which the canvas takes for a map that
// has not been opened before and starts in edit mode. The path is stored as given, so tests that
// need no picture pass one that does not exist.
qint64 addMapRow(const QString &name, const QString &path, double zoom = 0, QRectF view = {})
{
    return insert(QStringLiteral("INSERT INTO TEmap(Name, Path, ZoomRate, CoordinateX, "
                                 "CoordinateY, Width, Height) VALUES(?, ?, ?, ?, ?, ?, ?)"),
                  {name, path, zoom, view.x(), view.y(), view.width(), view.height()});
}

// Type 0 is a hot spot and its target goes to ChannelID; type 1 is a hot region and its target
// goes to LinkMapID. The column name is joined into the SQL because a name cannot be bound as a
// parameter; the other link column is not written.
qint64 addObjectRow(qint64 mapId, int type, qint64 target, double x, double y,
                    const QString &name = QStringLiteral("spot"))
{
    const QString column = type == 0 ? QStringLiteral("ChannelID") : QStringLiteral("LinkMapID");
    return insert(QStringLiteral("INSERT INTO TEmapObject(Type, EmapID, ") + column +
                      QStringLiteral(", Name, CoordinateX, CoordinateY, ColorName) "
                                     "VALUES(?, ?, ?, ?, ?, ?, 'black')"),
                  {type, mapId, target, name, x, y});
}

// Columns are the test's own names, never input.
QVariant mapColumn(qint64 mapId, const char *column)
{
    return value(QStringLiteral("SELECT %1 FROM TEmap WHERE ID = ?").arg(QLatin1String(column)),
                 {mapId});
}

// Reads the row itself, not the object in memory, so a test can tell a stored change from one made
// in memory.
QVariant objectColumn(qint64 objectId, const char *column)
{
    return value(
        QStringLiteral("SELECT %1 FROM TEmapObject WHERE ID = ?").arg(QLatin1String(column)),
        {objectId});
}

// Counts hot spots and hot regions together, on that one map.
int objectCount(qint64 mapId)
{
    return value(QStringLiteral("SELECT COUNT(*) FROM TEmapObject WHERE EmapID = ?"), {mapId})
        .toInt();
}

// Stores a user of type 2 whose EmapOP holds the right, then makes him the current user. Pages
// that already exist learn of it through curUserChangeSingal, which the tests emit themselves
// after this call.
void loginOperator(bool emapRight, bool liveView = true)
{
    auto *user = new LUUser;
    user->Name = QStringLiteral("op");
    user->Type = 2;
    user->ID = insert(QStringLiteral("INSERT INTO TUser(Name, Password, Type, EmapOP) "
                                     "VALUES(?, '', 2, ?)"),
                      {user->Name, int(emapRight)});
    Q_UNUSED(liveView)
    Service::setCurUser(user);
}

// Sends the event straight to the given widget and returns when it is handled. Qt's search for the
// widget under the pointer is skipped, so a point may lie outside the widget or under a child that
// covers it.
void sendMouse(QWidget *widget, QEvent::Type type, QPointF pos,
               Qt::MouseButton button = Qt::LeftButton)
{
    // A release reports no buttons still held, as Qt does for the last button let go; a press or a
    // move reports the button as down, which is what makes a move count as a drag.
    QMouseEvent event(type, pos, widget->mapToGlobal(pos), button,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button),
                      Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

// 120 hot regions in a grid over the frame, most of them off a canvas
// that shows a quarter of the picture.
void addObjectGrid(qint64 mapId)
{
    // The points run from (3.3, 2.9) to (191.4, 162.2), inside the frame of 210 x 180 that object
    // coordinates use. The fractions give canvas positions between pixels: on an 800 pixel wide
    // picture, x 3.3 falls at about 12.57. Each region links to its own map, so one map row is
    // enough.
    for (int i = 0; i < 12; ++i)
        for (int j = 0; j < 10; ++j)
            addObjectRow(mapId, 1, mapId, 3.3 + 17.1 * i, 2.9 + 17.7 * j);
}

// Runs one step of the view's: R, L, U, D and a count pan that often, Z
// and a percentage sets the zoom slider, S and WxH resizes the canvas.
// False for a step of another kind.
bool viewStep(LUEditEmapWidget *canvas, const QString &step)
{
    // The first letter names the step and the rest is its argument.
    const QChar kind = step.at(0);
    // "S700x500" gives two parts and "Z150" one. A bare letter such as "A" still gives one empty
    // part, so first() is valid for it too.
    const QStringList size = step.mid(1).split(QLatin1Char('x'));
    // The position in this string is the index into the list of moves below, so the two must keep
    // the same order: R right, L left, U up, D down. A letter that is not in it gives -1 and falls
    // through to the other kinds.
    const int pan = QStringLiteral("RLUD").indexOf(kind);
    if (pan >= 0) {
        const QList<void (LUEditEmapWidget::*)()> moves = {
            &LUEditEmapWidget::forwordToRight, &LUEditEmapWidget::forwordToLeft,
            &LUEditEmapWidget::forwordToUp, &LUEditEmapWidget::forwordToDown};
        // Repeats the single step the arrow buttons make, so the limits at the frame's edges are
        // applied at each step and not once to the sum.
        for (int n = 0; n < size.first().toInt(); ++n)
            (canvas->*moves.at(pan))();
    } else if (kind == QLatin1Char('Z')) {
        // Goes through the slider, so that slider and canvas zoom change together as they do for
        // the operator.
        canvas->movePanel()->slider()->setValue(size.first().toInt());
    } else if (kind == QLatin1Char('S')) {
        canvas->resize(size.first().toInt(), size.last().toInt());
    } else {
        return false;
    }
    return true;
}

// Puts a plain label where the live video would be. Its object name is how hotSpotPopup() finds it
// inside the dialog; without a channel the label is empty.
QWidget *makePopup(LUGroupChannel *channel)
{
    auto *label = new QLabel(channel ? channel->Name : QString());
    label->setObjectName(QStringLiteral("testPopup"));
    return label;
}
} // namespace

// Tests run against real rows: init() builds a fresh tree of one group, one device and two
// channels, a test adds its maps and objects, then drives either a bare canvas through show() or a
// whole widget_Emap page. Results are read back from the widgets and from the database, since
// several rules are about when one of them is written and not the other.
class TestEmapCanvas : public QObject
{
    Q_OBJECT

private:
    // Holds the pictures the tests write; the folder is deleted together with the test object.
    QTemporaryDir m_dir;
    // Answers the dialogs a test expects. It gets the dialog, may fill in its form, and returns
    // the result the caller sees. Empty means cancel.
    std::function<int(Dialog_Base *)> m_answer;
    // Titles of the dialogs opened since init(), in order. An empty list proves that an action
    // asked nothing.
    QStringList m_titles;
    qint64 m_device = 0;
    // Row IDs of C1 and C2, the values that hot spot rows hold in ChannelID.
    qint64 m_channels[2] = {};

    // Looks the channel up in the groups model by its path on each call, so no pointer is kept
    // across a restart of the models. The result is null if the path is not in the tree.
    LUGroupChannel *channel(int n) const
    {
        return qobject_cast<LUGroupChannel *>(Service::getGroupsModel()->itemFromIndex(
            indexOf({"G", "D", n == 0 ? "C1" : "C2"})));
    }
    // A canvas of 400 x 300 showing the map of that row.
    struct Shown
    {
        // Members are destroyed in reverse order: the label goes first, then the map it was built
        // on, and the canvas last.
        std::unique_ptr<LUEditEmapWidget> canvas;
        std::unique_ptr<LUEmap> map;
        std::unique_ptr<LUPicLable> label;
    };
    // Builds the map from its row by hand, so the row must exist before the call; the maps model
    // need not know it. Opening the same row again therefore shows what the last close has stored.
    Shown show(qint64 mapId, QSize size = QSize(400, 300))
    {
        // The canvas and the label keep plain pointers to the parts, so the result must stay alive
        // for as long as the canvas is used. Returning it is fine, as the objects are on the heap
        // and do not move with the struct.
        Shown s;
        s.map = std::make_unique<LUEmap>();
        s.map->ID = mapId;
        s.map->Name = mapColumn(mapId, "Name").toString();
        s.map->Path = mapColumn(mapId, "Path").toString();
        s.map->ZoomRate = mapColumn(mapId, "ZoomRate").toDouble();
        s.map->CoordinateX = mapColumn(mapId, "CoordinateX").toDouble();
        s.map->CoordinateY = mapColumn(mapId, "CoordinateY").toDouble();
        s.map->Width = mapColumn(mapId, "Width").toDouble();
        s.map->Height = mapColumn(mapId, "Height").toDouble();
        s.label = std::make_unique<LUPicLable>(s.map.get());
        s.canvas = std::make_unique<LUEditEmapWidget>();
        // Sized before the map is shown, and the same size is passed to showMap(), so layout and
        // zoom start from the canvas's real size.
        s.canvas->resize(size);
        s.canvas->show();
        s.canvas->showMap(s.label.get(), size.width(), size.height());
        return s;
    }
    // Searches by the name in the object, which a stored modification changes; a test that renames
    // an object has to fetch its widget first. With equal names the first one is returned, and
    // null if there is none.
    Widget_emap_Object *widgetOf(LUEditEmapWidget *canvas, const QString &name) const
    {
        for (Widget_emap_Object *widget : canvas->objectWidgets())
            if (widget->emapObject() && widget->emapObject()->Name == name)
                return widget;
        return nullptr;
    }

    // Map "A" with a picture of that size, saved at 100 % and shown whole.
    qint64 addWholeMap(QSize picture)
    {
        // Views and object coordinates use a frame 210 wide and 180 high whatever the size of the
        // picture, so (0, 0, 210, 180) is the whole picture and (105, 90) its centre.
        return addMapRow(QStringLiteral("A"), makePicture(m_dir.path(), "a.png", picture), 1.0,
                         QRectF(0, 0, 210, 180));
    }

private slots:
    // Qt Test runs the private slots as tests, in the order declared here. A slot ending in _data
    // supplies the rows for the test of that name, and init() and cleanup() run around each row,
    // so no row sees what another one left in the tables.
    void initTestCase();
    void init();
    void cleanup();

    void overviewMoveView_data();
    void overviewMoveView();
    void overviewDrag_data();
    void overviewDrag();
    void overviewStoresBesideOrigin_data();
    void overviewStoresBesideOrigin();
    void moveButtonsRepeatWhileHeld_data();
    void moveButtonsRepeatWhileHeld();
    void moveButtonsShowIcons();

    void canvasLayout_data();
    void canvasLayout();
    void canvasZoomSteps_data();
    void canvasZoomSteps();
    void canvasNewMapThenSavedView();
    void canvasPlacesObjects_data();
    void canvasPlacesObjects();
    void canvasPlacesObjectsComingIntoView_data();
    void canvasPlacesObjectsComingIntoView();
    void canvasScreenMatchesFreshPaint_data();
    void canvasScreenMatchesFreshPaint();
    void canvasObjectsComeBackInTheirPlace_data();
    void canvasObjectsComeBackInTheirPlace();
    void canvasPansWithMouseOutsideOverview();
    void canvasBadInput_data();
    void canvasBadInput();

    void objectDragStoresOnRelease();
    void objectModifyPreviewCancelAndFailure_data();
    void objectModifyPreviewCancelAndFailure();
    void objectDeleteKeepsFlagWhileOnAnotherMap_data();
    void objectDeleteKeepsFlagWhileOnAnotherMap();
    void hotRegionsLandAtCentre();
    void hotRegionDoubleClick_data();
    void hotRegionDoubleClick();
    void hotSpotPopup_data();
    void hotSpotPopup();
    void alarmsBlinkOnShownMapOnly();
    void treeDeletionRemovesEveryHotSpot_data();
    void treeDeletionRemovesEveryHotSpot();

    void pageButtonSets_data();
    void pageButtonSets();
    void pageHistoryWithDeletedMaps();
    void backAfterAddingAMap();
    void pageRightsLeaveEditMode();
    void pageStatusAndPopups();
    void pageJumpFromRestoredMapUsesCanvasSize();
    void pageExportNeedsRight();
};

void TestEmapCanvas::initTestCase()
{
    // Makes the pointer type known to the meta-object system at run time, which signal spies and
    // queued connections need in order to carry it as an argument.
    qRegisterMetaType<LUPicLable *>();
    setUp();
    // Dialogs are answered here and do not wait for a user. The title is noted before the answer
    // is sought, so dialogs opened from within an answer follow their parent in m_titles. Without
    // an answer the result is cancel, which leaves things as they were.
    Dialog_Base::setExecHook([this](Dialog_Base *dialog) {
        m_titles << dialog->windowTitle();
        return m_answer ? m_answer(dialog) : RESULT_CANCEL;
    });
    VideoPopup::install(&makePopup);
}

// Rebuilds the same starting point for each row of each test. The rows go in before startModels(),
// because the models have to find them when they start.
void TestEmapCanvas::init()
{
    reset();
    exec(QStringLiteral("DELETE FROM TEmap"));
    exec(QStringLiteral("DELETE FROM TEmapObject"));
    m_device = addDevice(QStringLiteral("D"), QStringLiteral("127.0.0.1"), 1, 2);
    const qint64 group = addGroup(QStringLiteral("G"), 0);
    const qint64 node = addGroupDevice(group, m_device, QStringLiteral("D"), 0);
    m_channels[0] = addChannel(node, QStringLiteral("C1"), 0, 0);
    m_channels[1] = addChannel(node, QStringLiteral("C2"), 1, 1);
    // Answers often capture locals of the test by reference. One left over from the last test
    // would reach into variables that are gone.
    m_answer = nullptr;
    m_titles.clear();
    login(0);
    startModels();
    // Throws away messages raised during the setup, so that a later takeToasts() returns what the
    // test itself caused.
    takeToasts();
}

// Runs after a failed test as well, so the trigger that refuses updates cannot spoil the tests
// that follow.
void TestEmapCanvas::cleanup()
{
    exec(QStringLiteral("DROP TRIGGER IF EXISTS Injected"));
    stopModels();
}

// --- overview and move panels ----------------------------------------------

void TestEmapCanvas::overviewMoveView_data()
{
    // The frame is 210 x 180. A call gives the new size of the view and how far to shift it; the
    // rows go round the limits on each side.
    QTest::addColumn<QRectF>("start");
    QTest::addColumn<QList<double>>("call"); // w, h, dx, dy
    QTest::addColumn<QRectF>("expected");
    const double nan = std::nan("");
    // A size of 0 x 0 means the whole frame; the shift of 5 and the old corner play no part.
    QTest::newRow("zero size is the whole frame")
        << QRectF(50, 20, 100, 90) << QList<double>{0, 0, 5, 5} << QRectF(0, 0, 210, 180);
    QTest::newRow("right") << QRectF(100, 0, 100, 90) << QList<double>{100, 90, 3, 0}
                           << QRectF(103, 0, 100, 90);
    // 108 + 3 = 111 would end at 211, past 210. The view stops one short of the edge, at 210 - 100
    // - 1 = 109.
    QTest::newRow("right stops one inside") << QRectF(108, 0, 100, 90)
                                            << QList<double>{100, 90, 3, 0}
                                            << QRectF(109, 0, 100, 90);
    QTest::newRow("right at the stop") << QRectF(109, 0, 100, 90) << QList<double>{100, 90, 3, 0}
                                       << QRectF(109, 0, 100, 90);
    // 2 - 3 = -1 becomes 0: on the left the view reaches the very edge, unlike on the right.
    QTest::newRow("left to the edge") << QRectF(2, 0, 100, 90) << QList<double>{100, 90, -3, 0}
                                      << QRectF(0, 0, 100, 90);
    // A width over 210 is cut to 210, and x goes back to 0 because nothing is left to shift.
    QTest::newRow("wider than the frame") << QRectF(50, 0, 100, 90)
                                          << QList<double>{300, 90, 0, 0}
                                          << QRectF(0, 0, 210, 90);
    // Here it is the size that changes, from 60 to 100. At x 150 the view would end at 250, so it
    // is drawn back to 109. The full height of 180 keeps y at 0 and not at -1.
    QTest::newRow("wider at the right edge") << QRectF(150, 0, 60, 180)
                                             << QList<double>{100, 180, 0, 0}
                                             << QRectF(109, 0, 100, 180);
    QTest::newRow("down") << QRectF(0, 10, 100, 90) << QList<double>{100, 90, 0, 3}
                          << QRectF(0, 13, 100, 90);
    // The same stop downwards: 88 + 3 + 90 = 181 is over 180, so y becomes 180 - 90 - 1 = 89.
    QTest::newRow("down stops one inside") << QRectF(0, 88, 100, 90)
                                           << QList<double>{100, 90, 0, 3}
                                           << QRectF(0, 89, 100, 90);
    QTest::newRow("up to the edge") << QRectF(0, 1, 100, 90) << QList<double>{100, 90, 0, -3}
                                    << QRectF(0, 0, 100, 90);
    // A size that makes no sense refuses the whole call, including the shift of 3.
    QTest::newRow("negative size leaves it") << QRectF(10, 10, 100, 90)
                                             << QList<double>{-5, 90, 3, 0}
                                             << QRectF(10, 10, 100, 90);
    QTest::newRow("not a number leaves it") << QRectF(10, 10, 100, 90)
                                            << QList<double>{nan, 90, 3, 0}
                                            << QRectF(10, 10, 100, 90);
}

// Calls moveView() once and checks the view and the signal that makes the canvas follow.
void TestEmapCanvas::overviewMoveView()
{
    QFETCH(QRectF, start);
    QFETCH(QList<double>, call);
    QFETCH(QRectF, expected);
    widget_emap_thumbnails_preview overview;
    overview.setView(start);
    // Created after setView(), so the count covers moveView() alone.
    QSignalSpy changed(&overview, &widget_emap_thumbnails_preview::updateEditEmapRequest);
    overview.moveView(call[0], call[1], call[2], call[3]);
    QCOMPARE(overview.view(), expected);
    // The signal comes once in all the rows, including those where the view stays as it was.
    QCOMPARE(changed.count(), 1);
}

void TestEmapCanvas::overviewDrag_data()
{
    // The points are in the coordinates of the overview's frame; the view moves by the distance
    // between press and move.
    QTest::addColumn<QRectF>("start");
    QTest::addColumn<QPoint>("press");
    QTest::addColumn<QPoint>("move");
    QTest::addColumn<QRectF>("expected");
    // The pointer goes 20 to the right, so x goes from 50 to 70. The view then ends at 170, well
    // inside 210.
    QTest::newRow("right inside") << QRectF(50, 50, 100, 90) << QPoint(60, 60) << QPoint(80, 60)
                                  << QRectF(70, 50, 100, 90);
    QTest::newRow("both axes") << QRectF(50, 50, 100, 90) << QPoint(60, 60) << QPoint(50, 70)
                               << QRectF(40, 60, 100, 90);
    // x 100 + 20 would end at 220. A drag over the edge is dropped, not shortened to the stop at
    // 109 as moveView() does.
    QTest::newRow("over the right edge is refused")
        << QRectF(100, 0, 100, 90) << QPoint(150, 40) << QPoint(170, 40)
        << QRectF(100, 0, 100, 90);
    // The axes are judged apart: x stays at 100 while y takes its 5, from 10 to 15.
    QTest::newRow("only the axis over the edge is refused")
        << QRectF(100, 10, 100, 90) << QPoint(150, 40) << QPoint(170, 45)
        << QRectF(100, 15, 100, 90);
    // The move ends at (5, 5), outside the view that starts at (50, 50), so there is no drag and
    // no signal.
    QTest::newRow("a point outside the view does nothing")
        << QRectF(50, 50, 100, 90) << QPoint(60, 60) << QPoint(5, 5) << QRectF(50, 50, 100, 90);
}

// Drives a real drag on the frame widget, then hides the frame and checks that the same kind of
// drag no longer moves the view.
void TestEmapCanvas::overviewDrag()
{
    QFETCH(QRectF, start);
    QFETCH(QPoint, press);
    QFETCH(QPoint, move);
    QFETCH(QRectF, expected);
    widget_emap_thumbnails_preview overview;
    overview.show();
    overview.setView(start);
    QSignalSpy changed(&overview, &widget_emap_thumbnails_preview::updateEditEmapRequest);
    sendMouse(overview.frameWidget(), QEvent::MouseButtonPress, press);
    sendMouse(overview.frameWidget(), QEvent::MouseMove, move);
    QCOMPARE(overview.view(), expected);
    // No signal is due when the pointer left the view. A move refused at the edge still signals:
    // its point (170, 40) lies inside the view from 100 to 200.
    QCOMPARE(changed.count(), expected == start && !start.contains(move) ? 0 : 1);
    // A hidden frame neither draws nor drags.
    overview.panelButton()->click();
    QVERIFY(overview.frameWidget()->isHidden());
    sendMouse(overview.frameWidget(), QEvent::MouseButtonPress, press);
    sendMouse(overview.frameWidget(), QEvent::MouseMove, press + QPoint(1, 1));
    QCOMPARE(overview.view(), expected);
}

void TestEmapCanvas::overviewStoresBesideOrigin_data()
{
    // dx and dy are distances from the corner of the view, in frame units. The rows settle which
    // of them are stored and which leave the object where it was.
    QTest::addColumn<double>("dx");
    QTest::addColumn<double>("dy");
    QTest::addColumn<bool>("stored");
    // Both distances at zero are not taken as a position, while zero on one axis alone is.
    QTest::newRow("origin") << 0.0 << 0.0 << false;
    // Rounding noise around zero has to count as zero. An exact comparison would store this pair
    // or refuse it for being negative on one axis.
    QTest::newRow("almost the origin") << 1e-15 << -1e-15 << false;
    QTest::newRow("left of the view") << -1.0 << 5.0 << false;
    QTest::newRow("above the view") << 5.0 << -1.0 << false;
    QTest::newRow("on the top edge") << 5.0 << 0.0 << true;
    QTest::newRow("on the left edge") << 0.0 << 5.0 << true;
    QTest::newRow("inside") << 12.5 << 7.25 << true;
    QTest::newRow("not a number") << std::nan("") << 5.0 << false;
}

// Checks the object in memory and its row together, since the two must agree both after a store
// and after a refusal.
void TestEmapCanvas::overviewStoresBesideOrigin()
{
    QFETCH(double, dx);
    QFETCH(double, dy);
    QFETCH(bool, stored);
    const qint64 map = addMapRow(QStringLiteral("A"), QStringLiteral("/none"));
    const qint64 id = addObjectRow(map, 0, m_channels[0], 1, 2);
    auto *object = new LUEmapObject;
    object->ID = id;
    object->EmapID = map;
    object->ChannelID = m_channels[0];
    object->CoordinateX = 1;
    object->CoordinateY = 2;
    Widget_emap_Object widget(object);
    // Gives the object on the heap an owner: it is deleted with the widget at the end of the test,
    // after the last check has read it.
    object->setParent(&widget);
    widget_emap_thumbnails_preview overview;
    overview.setView(QRectF(10, 20, 100, 90));
    overview.storeObjectPosition(dx, dy, &widget);
    const QPointF row(objectColumn(id, "CoordinateX").toDouble(),
                      objectColumn(id, "CoordinateY").toDouble());
    // With the view at (10, 20), distances of (12.5, 7.25) are stored as (22.5, 27.25). When
    // refused, object and row both keep (1, 2).
    const QPointF expected = stored ? QPointF(10 + dx, 20 + dy) : QPointF(1, 2);
    QCOMPARE(QPointF(object->CoordinateX, object->CoordinateY), expected);
    QCOMPARE(row, expected);
}

void TestEmapCanvas::moveButtonsRepeatWhileHeld_data()
{
    // The signals are kept as SIGNAL() strings so that a data row can choose which one the spy
    // listens to.
    QTest::addColumn<QString>("button");
    QTest::addColumn<QByteArray>("signal");
    QTest::newRow("up") << "up" << QByteArray(SIGNAL(forwordToUp()));
    QTest::newRow("left") << "left" << QByteArray(SIGNAL(forwordToLeft()));
    QTest::newRow("right") << "right" << QByteArray(SIGNAL(forwordToRight()));
    QTest::newRow("down") << "down" << QByteArray(SIGNAL(forwordToDown()));
    QTest::newRow("zoom in") << "larger" << QByteArray(SIGNAL(larger()));
    QTest::newRow("zoom out") << "smaller" << QByteArray(SIGNAL(smaller()));
}

// Checks that a press acts at once, that the timer repeats it, and that letting go ends the
// repeats for good.
void TestEmapCanvas::moveButtonsRepeatWhileHeld()
{
    QFETCH(QString, button);
    QFETCH(QByteArray, signal);
    Widget_emap_movePanel panel;
    panel.show();
    const QMap<QString, QToolButton *> buttons{
        {"up", panel.upButton()},       {"left", panel.leftButton()},
        {"right", panel.rightButton()}, {"down", panel.downButton()},
        {"larger", panel.largerButton()}, {"smaller", panel.smallerButton()}};
    QToolButton *held = buttons.value(button);
    QSignalSpy emitted(&panel, signal.constData());
    QSignalSpy anyFit(&panel, &Widget_emap_movePanel::fullScreen);
    QTest::mousePress(held, Qt::LeftButton);
    QCOMPARE(emitted.count(), 1);
    QVERIFY(panel.repeatTimer()->isActive());
    QCOMPARE(panel.repeatTimer()->interval(), Widget_emap_movePanel::RepeatMs);
    // One second held: a step at 150, 300 ... 900 ms.
    for (int ms = Widget_emap_movePanel::RepeatMs; ms <= 1000; ms += Widget_emap_movePanel::RepeatMs)
        panel.moveContinue();
    QCOMPARE(emitted.count(), 7);
    QTest::mouseRelease(held, Qt::LeftButton);
    QVERIFY(!panel.repeatTimer()->isActive());
    QCOMPARE(panel.repeatingButton(), nullptr);
    // A tick arriving after the release must do nothing, as there is no repeating button left.
    panel.moveContinue();
    QCOMPARE(emitted.count(), 7);
    // The fit button acts by plain clicks, once each.
    QTest::mouseClick(panel.fitButton(), Qt::LeftButton);
    // The fit button takes no part in the repeating; holding it would have nothing more to do once
    // the map fits.
    QCOMPARE(anyFit.count(), 1);
    QVERIFY(!panel.repeatTimer()->isActive());
}

void TestEmapCanvas::moveButtonsShowIcons()
{
    // The buttons have no text: without their pictures they show nothing.
    Widget_emap_movePanel panel;
    const QList<QToolButton *> buttons{panel.upButton(),    panel.leftButton(),
                                       panel.fitButton(),   panel.rightButton(),
                                       panel.downButton(),  panel.largerButton(),
                                       panel.smallerButton()};
    // Asks for the drawn pixmap because an icon made from a file that cannot be loaded is not null
    // itself. The index in the message tells which button failed.
    for (const QToolButton *button : buttons)
        QVERIFY2(!button->icon().pixmap(button->iconSize()).isNull(),
                 qPrintable(button->icon().name() + QString::number(buttons.indexOf(button))));
}

// --- canvas: layout, zoom, showing and closing -----------------------------

void TestEmapCanvas::canvasLayout_data()
{
    // On a canvas of 400 x 300, target is where the picture is drawn, view the visible part in
    // frame units of 210 x 180, and source the visible part in pixels of the picture.
    QTest::addColumn<QSize>("picture");
    QTest::addColumn<QRectF>("target");
    QTest::addColumn<QRectF>("view");
    QTest::addColumn<QRectF>("source");
    // Smaller than the canvas both ways, so it is centred: x (400 - 200) / 2 = 100 and y (300 -
    // 100) / 2 = 100, with the whole frame in view.
    QTest::newRow("fits") << QSize(200, 100) << QRectF(100, 100, 200, 100)
                          << QRectF(0, 0, 210, 180) << QRectF(0, 0, 200, 100);
    // 400 of 800 pixels fit across, so the view is 210 / 2 = 105 wide. The height fits as before
    // and stays centred.
    QTest::newRow("only too wide") << QSize(800, 100) << QRectF(0, 100, 400, 100)
                                   << QRectF(0, 0, 105, 180) << QRectF(0, 0, 400, 100);
    // 300 of 600 pixels fit down, so the view is 180 / 2 = 90 high.
    QTest::newRow("only too high") << QSize(200, 600) << QRectF(100, 0, 200, 300)
                                   << QRectF(0, 0, 210, 90) << QRectF(0, 0, 200, 300);
    QTest::newRow("both") << QSize(800, 600) << QRectF(0, 0, 400, 300) << QRectF(0, 0, 105, 90)
                          << QRectF(0, 0, 400, 300);
}

// Runs at 100 %, where picture pixels and canvas pixels are the same size, so target and source
// have equal sizes in each row.
void TestEmapCanvas::canvasLayout()
{
    QFETCH(QSize, picture);
    QFETCH(QRectF, target);
    QFETCH(QRectF, view);
    QFETCH(QRectF, source);
    const qint64 map = addMapRow(QStringLiteral("A"), makePicture(m_dir.path(), "a.png", picture),
                                 1.0, QRectF(0, 0, 210, 180));
    Shown s = show(map);
    LUEditEmapWidget *canvas = s.canvas.get();
    QCOMPARE(canvas->movePanel()->slider()->value(), 100);
    // Lays out again without a shift, so that the three rectangles follow from the sizes alone.
    canvas->layoutAndResizeView(0, 0);
    QCOMPARE(canvas->targetRect(), target);
    QCOMPARE(canvas->overview()->view(), view);
    QCOMPARE(canvas->sourceRect(), source);
}

void TestEmapCanvas::canvasZoomSteps_data()
{
    // The buttons change the zoom by 7 points and a wheel notch by 10, and the slider holds it
    // between 33 and 330.
    QTest::addColumn<QString>("action");
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("expected");
    QTest::newRow("in") << "larger" << 100 << 107;
    QTest::newRow("out") << "smaller" << 100 << 93;
    QTest::newRow("wheel forward") << "wheel+" << 100 << 110;
    QTest::newRow("wheel back") << "wheel-" << 100 << 90;
    QTest::newRow("in at the top") << "larger" << 330 << 330;
    QTest::newRow("wheel over the top") << "wheel+" << 320 << 330;
    QTest::newRow("out at the bottom") << "smaller" << 33 << 33;
    // 35 - 10 = 25 is raised to the lower limit of 33. A step near a limit goes as far as it can
    // and is not refused.
    QTest::newRow("wheel under the bottom") << "wheel-" << 35 << 33;
    // A picture of 800 x 600 on 400 x 300 fits at one half, so the slider goes to 50.
    QTest::newRow("fit") << "fit" << 100 << 50;
}

// Whatever the zoom is changed by, slider and canvas must end on the same value, the slider in
// percent and the canvas as a factor.
void TestEmapCanvas::canvasZoomSteps()
{
    QFETCH(QString, action);
    QFETCH(int, from);
    QFETCH(int, expected);
    const qint64 map = addWholeMap(QSize(800, 600));
    Shown s = show(map);
    LUEditEmapWidget *canvas = s.canvas.get();
    QCOMPARE(canvas->fitZoom(), 0.5);
    canvas->movePanel()->slider()->setValue(from);
    QCOMPARE(canvas->zoom(), from / 100.0);
    if (action == QLatin1String("larger")) {
        canvas->largerres();
    } else if (action == QLatin1String("smaller")) {
        canvas->smaller();
    } else if (action == QLatin1String("fit")) {
        canvas->fullScreen();
    } else {
        // 120 is one notch of an ordinary mouse wheel in Qt's units.
        const QPoint delta(0, action.endsWith(QLatin1Char('+')) ? 120 : -120);
        QWheelEvent wheel(QPointF(50, 50), canvas->mapToGlobal(QPointF(50, 50)), QPoint(), delta,
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(canvas, &wheel);
    }
    QCOMPARE(canvas->movePanel()->slider()->value(), expected);
    QCOMPARE(canvas->zoom(), expected / 100.0);
}

// Follows one map through its first opening, the close that stores its view, and a second opening
// from the row.
void TestEmapCanvas::canvasNewMapThenSavedView()
{
    const QString path = makePicture(m_dir.path(), "a.png", QSize(800, 600));
    // No zoom and no view in the row: this is what marks the map as new.
    const qint64 map = addMapRow(QStringLiteral("A"), path);
    const qint64 spot = addObjectRow(map, 0, m_channels[0], 50, 40, QStringLiteral("S"));
    {
        Shown s = show(map);
        LUEditEmapWidget *canvas = s.canvas.get();
        QVERIFY(canvas->editMode());
        QVERIFY(s.map->inUse);
        // A new map has no objects to show yet.
        QVERIFY(canvas->objectWidgets().isEmpty());
        canvas->largerres();
        canvas->forwordToRight();
        canvas->forwordToDown();
        // Taken before the close, which resets the canvas.
        const QRectF view = canvas->overview()->view();
        QCOMPARE(canvas->zoom(), 1.07);
        // Closing writes the zoom and the view to the row, frees the map for others and leaves the
        // canvas empty with zoom 0.
        canvas->closeMap();
        QVERIFY(!s.map->inUse);
        QCOMPARE(canvas->currentPicLable(), nullptr);
        QCOMPARE(canvas->zoom(), 0.0);
        QCOMPARE(mapColumn(map, "ZoomRate").toDouble(), 1.07);
        // Stored with six significant digits.
        const QRectF stored(mapColumn(map, "CoordinateX").toDouble(),
                            mapColumn(map, "CoordinateY").toDouble(),
                            mapColumn(map, "Width").toDouble(), mapColumn(map, "Height").toDouble());
        // Six digits of a number below 1000 are off by 0.0005 at most, so a tolerance of 0.001
        // passes the rounding and nothing larger.
        QVERIFY2(std::abs(stored.x() - view.x()) < 1e-3 && std::abs(stored.y() - view.y()) < 1e-3 &&
                     std::abs(stored.width() - view.width()) < 1e-3 &&
                     std::abs(stored.height() - view.height()) < 1e-3,
                 qPrintable(QStringLiteral("%1 %2").arg(stored.x()).arg(view.x())));
        // Makes sure the two pans did move the view. If both were still 0, the comparison above
        // would prove little.
        QVERIFY(view.x() > 0 && view.y() > 0);
    }
    // A new map object read from the same row. Its zoom is no longer 0, so it opens in view mode
    // and with its objects.
    Shown s = show(map);
    LUEditEmapWidget *canvas = s.canvas.get();
    QVERIFY(!canvas->editMode());
    QCOMPARE(canvas->movePanel()->slider()->value(), 107);
    QCOMPARE(canvas->zoom(), 1.07);
    QCOMPARE(canvas->overview()->view().topLeft(),
             QPointF(mapColumn(map, "CoordinateX").toDouble(),
                     mapColumn(map, "CoordinateY").toDouble()));
    QCOMPARE(canvas->objectWidgets().size(), 1);
    // A position changed in memory goes with the close.
    canvas->objectWidgets().first()->emapObject()->CoordinateX = 77;
    canvas->closeMap();
    QCOMPARE(objectColumn(spot, "CoordinateX").toDouble(),
             77.0);
}

void TestEmapCanvas::canvasPlacesObjects_data()
{
    // The points are in frame units; the word names the place of the drawn picture they must fall
    // on.
    QTest::addColumn<QPointF>("point");
    QTest::addColumn<QString>("where"); // relative to D
    QTest::newRow("frame centre") << QPointF(105, 90) << "centre";
    QTest::newRow("frame origin") << QPointF(0, 0) << "topleft";
    QTest::newRow("frame corner") << QPointF(210, 180) << "bottomright";
}

// Checks the way from frame units to canvas pixels when the picture is smaller than the canvas and
// has a margin around it.
void TestEmapCanvas::canvasPlacesObjects()
{
    QFETCH(QPointF, point);
    QFETCH(QString, where);
    const qint64 map = addWholeMap(QSize(200, 100));
    addObjectRow(map, 0, m_channels[0], point.x(), point.y(), QStringLiteral("S"));
    Shown s = show(map);
    LUEditEmapWidget *canvas = s.canvas.get();
    const QRectF d = canvas->targetRect();
    QCOMPARE(d, QRectF(100, 100, 200, 100));
    const QPointF anchor = where == QLatin1String("centre")    ? d.center()
                           : where == QLatin1String("topleft") ? d.topLeft()
                                                                : d.topLeft() + QPointF(d.width(), d.height());
    // The widget's corner lies 20 pixels left of and above its point, which puts the middle of the
    // square on it. The point (105, 90) falls on canvas (200, 150), so the widget sits at (180,
    // 130).
    QCOMPARE(widgetOf(canvas, "S")->pos(), (anchor - QPointF(20, 20)).toPoint());
    // Zooming keeps the object on its point of the picture.
    canvas->movePanel()->slider()->setValue(150);
    const QRectF zoomed = canvas->targetRect();
    QCOMPARE(zoomed, QRectF(50, 75, 300, 150));
}

void TestEmapCanvas::canvasPlacesObjectsComingIntoView_data()
{
    // Steps: R, L, U, D and a count pan that often; Z sets the zoom slider;
    // S resizes the canvas; A shows an alarm on every object (wider widgets).
    QTest::addColumn<QString>("steps");
    // Objects that start off the canvas come in from the right, and others leave on the left.
    QTest::newRow("pan right") << "R20";
    QTest::newRow("pan right and back") << "R25 L9";
    QTest::newRow("pan down then right") << "D15 R15";
    QTest::newRow("zoom in then out") << "Z150 R10 Z90";
    QTest::newRow("canvas grows") << "R20 S700x500";
    // Starts with a smaller canvas, pans in it and then enlarges it, so that objects appear both
    // through the pan and through the growth.
    QTest::newRow("canvas shrinks") << "S200x150 R5 S400x300";
    QTest::newRow("marks widen widgets off the canvas") << "R20 A L3";
    QTest::newRow("marks widen widgets left of the canvas") << "R30 A";
}

// Places of widgets off the canvas may lag behind, but a widget has to be right by the time any
// part of it can be seen. The check therefore looks at where widgets are and at where they ought
// to be.
void TestEmapCanvas::canvasPlacesObjectsComingIntoView()
{
    QFETCH(QString, steps);
    // A picture twice the canvas's size at 100 %: most objects start off it.
    const qint64 map = addMapRow(QStringLiteral("A"),
                                 makePicture(m_dir.path(), "a.png", QSize(800, 600)), 1.0,
                                 QRectF(0, 0, 105, 90));
    addObjectGrid(map);
    Shown s = show(map);
    LUEditEmapWidget *canvas = s.canvas.get();
    // All the objects have widgets from the start, including those that are off the canvas.
    QCOMPARE(canvas->objectWidgets().size(), 120);
    Model_Alarm motion(nullptr, 0, Model_Alarm::Motion, 1);
    for (const QString &step : steps.split(QLatin1Char(' '))) {
        // viewStep() returns false for the A step, which is then handled here by giving every
        // widget its alarm marks.
        if (!viewStep(canvas, step) && step == QLatin1String("A"))
            for (Widget_emap_Object *widget : canvas->objectWidgets())
                widget->showAlarm(&motion);
    }
    // Whatever shows on the canvas sits where its object's point says, and
    // whatever belongs on the canvas is there.
    int onCanvas = 0;
    for (Widget_emap_Object *widget : canvas->objectWidgets()) {
        const LUEmapObject *object = widget->emapObject();
        const QPointF point = canvas->canvasPoint(object->CoordinateX, object->CoordinateY);
        // Cuts the fraction off toward zero and does not round it, as the widgets are placed that
        // way; rounding would be one pixel off for many of these points.
        const QPoint corner(int(std::trunc(point.x() - 20)), int(std::trunc(point.y() - 20)));
        const bool shows =
            widget->isVisibleTo(canvas) && widget->geometry().intersects(canvas->rect());
        // Uses the widget's size of the moment. Alarm marks make it wider, so a widget whose
        // corner is left of the canvas can come to reach into it.
        const bool belongs = QRect(corner, widget->size()).intersects(canvas->rect());
        // Either condition asks for both results. This finds a widget left showing in an old place
        // as well as one that should show and is hidden.
        if (shows || belongs) {
            QVERIFY(widget->isVisibleTo(canvas));
            QCOMPARE(widget->pos(), corner);
            ++onCanvas;
        }
    }
    // Without this the test would pass if there were no object on the canvas at all.
    QVERIFY(onCanvas > 0);
}

void TestEmapCanvas::canvasScreenMatchesFreshPaint_data()
{
    // Steps: the view's (viewStep); P presses the object nearest
    // (120, 110) or the point given (Px,y); C and N give it another colour
    // and a long name; A shows an alarm on every object, B blinks the marks
    // once, H hides them; Mdx,dy drags the pressed object by that much in
    // edit mode and W lets it go; O shows an alarm on the pressed object.
    QTest::addColumn<QString>("steps");
    QTest::newRow("pan right") << "R5";
    QTest::newRow("pan about") << "R12 D7 L4 U2";
    QTest::newRow("zoom in and out") << "Z150 R3 Z80";
    QTest::newRow("press selects") << "P";
    QTest::newRow("colour and name of the selected") << "P C N";
    QTest::newRow("selected, then panned away") << "P R4";
    QTest::newRow("alarm marks show, blink and go") << "A B H";
    QTest::newRow("alarm marks while panning") << "A R6 B L2";
    QTest::newRow("press acknowledges") << "A P";
    QTest::newRow("long name beside alarm marks") << "P N A B";
    // Objects overlapping: moved, raised by a press, marked below others.
    QTest::newRow("dragged over its neighbours") << "P250,120 M40,30 W R1";
    // After the drag the first object is 40 and 30 pixels away from the point, so the second P
    // finds a nearer one, which is raised above it.
    QTest::newRow("dragged, a neighbour pressed above it") << "P250,120 M40,30 W P250,120 L1";
    QTest::newRow("dragged, a mark on the one below") << "P250,120 M40,30 W P250,120 M-8,-6 W O B H";
    QTest::newRow("dragged under the move panel") << "P M-70,-60 W R1 L1";
}

// After every step the pixels on the screen are compared with a complete new painting of the
// canvas. Repainting too little shows up as a difference in the very step that caused it.
void TestEmapCanvas::canvasScreenMatchesFreshPaint()
{
    QFETCH(QString, steps);
    // A patterned picture, so that a part of it not repainted shows.
    QImage picture(800, 600, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    {
        // The painter ends with this block, so the drawing is finished before the picture is
        // saved.
        QPainter painter(&picture);
        for (int x = 0; x < 800; x += 23)
            painter.fillRect(x, 0, 7, 600, QColor(40 + x % 200, 90, 160));
        for (int y = 0; y < 600; y += 31)
            painter.fillRect(0, y, 800, 5, QColor(200, 120 + y % 120, 60));
    }
    const QString path = m_dir.path() + QStringLiteral("/pattern.png");
    QVERIFY(picture.save(path));
    const qint64 map = addMapRow(QStringLiteral("A"), path, 1.0, QRectF(0, 0, 105, 90));
    addObjectGrid(map);
    addObjectRow(map, 0, m_channels[0], 30, 25, QStringLiteral("Entrance hall"));
    addObjectRow(map, 0, m_channels[1], 61, 47, QStringLiteral("Yard"));
    Shown s = show(map);
    LUEditEmapWidget *canvas = s.canvas.get();
    // The screen can be read once the window is on it, so the test waits for that first.
    QVERIFY(QTest::qWaitForWindowExposed(canvas));
    Model_Alarm motion(nullptr, 0, Model_Alarm::Motion, 1);
    Widget_emap_Object *pressed = nullptr;
    for (const QString &step : steps.split(QLatin1Char(' '))) {
        // The result is not needed: letters that are not steps of the view do nothing here and are
        // matched one by one below.
        viewStep(canvas, step);
        const QChar kind = step.at(0);
        if (kind == QLatin1Char('P')) {
            // Left of the overview, which covers the bottom right, unless
            // the step names a point (Px,y).
            const QStringList at = step.mid(1).split(QLatin1Char(','));
            const QPoint target = at.size() == 2 ? QPoint(at.at(0).toInt(), at.at(1).toInt())
                                                 : QPoint(120, 110);
            // The search starts from the object pressed before and changes to another one if that
            // is strictly nearer. A repeated P without a drag between therefore stays on the same
            // object.
            for (Widget_emap_Object *widget : canvas->objectWidgets())
                if (!pressed || (widget->pos() - target).manhattanLength() <
                                    (pressed->pos() - target).manhattanLength())
                    pressed = widget;
            QTest::mousePress(pressed->square(), Qt::LeftButton, {}, QPoint(20, 20));
            QVERIFY(pressed->isSelected());
        } else if (kind == QLatin1Char('C')) {
            pressed->setColor(Qt::red);
        } else if (kind == QLatin1Char('N')) {
            pressed->setName(QStringLiteral("WWWWWWWW"));
        } else if (kind == QLatin1Char('A') || kind == QLatin1Char('B')) {
            for (Widget_emap_Object *widget : canvas->objectWidgets()) {
                if (kind == QLatin1Char('A'))
                    widget->showAlarm(&motion);
                // Blinks only when told, so that no blink falls between
                // the two pictures compared.
                widget->blinkTimer()->stop();
                if (kind == QLatin1Char('B'))
                    widget->AlarmLightFlicke();
            }
        } else if (kind == QLatin1Char('M')) {
            const QStringList by = step.mid(1).split(QLatin1Char(','));
            // Objects follow the pointer in edit mode alone; in view mode the move would change
            // nothing.
            canvas->setEditMode(true);
            // The press was at (20, 20) in the square, so a pointer at 20 plus the distance moves
            // the object by that distance.
            sendMouse(pressed->square(), QEvent::MouseMove,
                      QPoint(20 + by.at(0).toInt(), 20 + by.at(1).toInt()));
        } else if (kind == QLatin1Char('W')) {
            // Ends the drag on the canvas, which handles the release and stores the position.
            sendMouse(canvas, QEvent::MouseButtonRelease, pressed->geometry().center());
        } else if (kind == QLatin1Char('O')) {
            pressed->showAlarm(&motion);
            pressed->blinkTimer()->stop();
        } else if (kind == QLatin1Char('H')) {
            for (Widget_emap_Object *widget : canvas->objectWidgets())
                widget->hideAlarmMarks();
        }
        // What the window shows after the repaints is what painting the
        // canvas afresh gives: nothing left behind, nothing missed.
        const auto shown = [canvas] {
            // Reads what the window has put on the screen, with whatever earlier repaints have
            // left there.
            return canvas->screen()
                ->grabWindow(canvas->winId())
                .toImage()
                .convertToFormat(QImage::Format_RGB32);
        };
        // Paints the canvas and its children anew into a pixmap. Both pictures are brought to the
        // same format, so that the comparison is about colours and not about how they are stored.
        const auto fresh = [canvas] {
            return canvas->grab().toImage().convertToFormat(QImage::Format_RGB32);
        };
        // Repaints are queued and run in the event loop, so the comparison is repeated until it
        // holds or time runs out.
        QTRY_VERIFY2(shown() == fresh(), qPrintable(QStringLiteral("after ") + step));
    }
}

void TestEmapCanvas::canvasObjectsComeBackInTheirPlace_data()
{
    // Steps that take two overlapping objects far off the canvas, and steps
    // back to the view they started from.
    QTest::addColumn<QString>("away");
    // Every pan out has an equal number of pans back, and the zoom ends at the 100 % it began
    // with.
    QTest::addColumn<QString>("back");
    QTest::newRow("zoomed in, panned right") << "Z300 R60" << "L60 Z100";
    QTest::newRow("zoomed in, panned down and right") << "Z300 D60 R60" << "L60 U60 Z100";
}

// Widgets far off the canvas are hidden. When they are shown again they must take up their old
// places and their old order, one above the other.
void TestEmapCanvas::canvasObjectsComeBackInTheirPlace()
{
    QFETCH(QString, away);
    QFETCH(QString, back);
    const qint64 map = addMapRow(QStringLiteral("A"),
                                 makePicture(m_dir.path(), "a.png", QSize(800, 600)), 1.0,
                                 QRectF(0, 0, 105, 90));
    // Clear of the move panel and the overview.
    addObjectRow(map, 1, map, 45, 30, QStringLiteral("lower"));
    addObjectRow(map, 1, map, 47, 31, QStringLiteral("upper"));
    Shown s = show(map);
    LUEditEmapWidget *canvas = s.canvas.get();
    QVERIFY(QTest::qWaitForWindowExposed(canvas));
    Widget_emap_Object *lower = widgetOf(canvas, QStringLiteral("lower"));
    Widget_emap_Object *upper = widgetOf(canvas, QStringLiteral("upper"));
    QVERIFY(lower && upper);
    const QImage unraised = canvas->grab().toImage();
    // A press raises the one made first above the other; a press beside
    // them takes the selection away again.
    QTest::mousePress(lower->square(), Qt::LeftButton, {}, QPoint(5, 5));
    // A press on an empty part of the canvas clears the selection but leaves the order, so the
    // pictures compared later differ in nothing but order and place.
    sendMouse(canvas, QEvent::MouseButtonPress, QPointF(10, 250));
    sendMouse(canvas, QEvent::MouseButtonRelease, QPointF(10, 250));
    QVERIFY(!lower->isSelected());
    // The raised one is drawn over the other now.
    QVERIFY(canvas->grab().toImage() != unraised);
    // Ten pixels into the upper one, which by the distance between them is also inside the lower
    // one.
    const QPoint overlap = upper->pos() + QPoint(10, 10);
    QVERIFY(lower->geometry().contains(overlap));
    const QRectF view = canvas->overview()->view();
    const QPoint lowerAt = lower->pos();
    const QPoint upperAt = upper->pos();
    const QImage before = canvas->grab().toImage();

    for (const QString &step : away.split(QLatin1Char(' ')))
        QVERIFY(viewStep(canvas, step));
    // Makes sure the steps did hide both. If they had stayed visible, coming back would test
    // nothing.
    QVERIFY(!lower->isVisibleTo(canvas) && !upper->isVisibleTo(canvas));
    for (const QString &step : back.split(QLatin1Char(' ')))
        QVERIFY(viewStep(canvas, step));

    QCOMPARE(canvas->overview()->view(), view);
    QCOMPARE(lower->pos(), lowerAt);
    QCOMPARE(upper->pos(), upperAt);
    QVERIFY(lower->isVisibleTo(canvas) && upper->isVisibleTo(canvas));
    // Drawn in the same order, and the pointer finds the one on top.
    QCOMPARE(canvas->grab().toImage(), before);
    QWidget *hit = canvas->childAt(overlap);
    // The pointer may be over the object's widget or over a child of it, such as its square; both
    // count as the raised object.
    QVERIFY(hit && (hit == lower || lower->isAncestorOf(hit)));
    QSignalSpy jumps(canvas, &LUEditEmapWidget::jumpTOTargetMap);
    QTest::mousePress(hit, Qt::LeftButton, {}, hit->mapFrom(canvas, overlap));
    QVERIFY(lower->isSelected());
    QTest::mouseDClick(hit, Qt::LeftButton, {}, hit->mapFrom(canvas, overlap));
    // The region links to the map it lies on, so the jump carries this map's own ID.
    QCOMPARE(jumps.size(), 1);
    QCOMPARE(jumps.first().first().toInt(), int(map));
}

// Pans by dragging the picture on the canvas, then tries the same from the corner where the
// overview sits.
void TestEmapCanvas::canvasPansWithMouseOutsideOverview()
{
    const qint64 map = addMapRow(QStringLiteral("A"),
                                 makePicture(m_dir.path(), "a.png", QSize(800, 600)), 1.0,
                                 QRectF(50, 50, 105, 90));
    Shown s = show(map);
    LUEditEmapWidget *canvas = s.canvas.get();
    QCOMPARE(canvas->overview()->view(), QRectF(50, 50, 105, 90));
    // The picture follows the pointer: a drag to the left moves the view right.
    sendMouse(canvas, QEvent::MouseButtonPress, QPoint(200, 100));
    sendMouse(canvas, QEvent::MouseMove, QPoint(160, 100));
    // 400 pixels show 105 frame units, so 40 pixels are 40 x 105 / 400 = 10.5 and x becomes 60.5.
    QCOMPARE(canvas->overview()->view(), QRectF(50 + 40 * 105.0 / 400, 50, 105, 90));
    // A press in the overview's corner starts no pan.
    const QRectF before = canvas->overview()->view();
    // The first drag was not released, so this press has to end it by itself; otherwise the move
    // below would still pan.
    sendMouse(canvas, QEvent::MouseButtonPress, QPoint(399, 299));
    sendMouse(canvas, QEvent::MouseMove, QPoint(100, 100));
    QCOMPARE(canvas->overview()->view(), before);
}

void TestEmapCanvas::canvasBadInput_data()
{
    // Rows with values no operator could enter: files that give no picture, coordinates far past
    // the range of int, and views that are empty or enormous.
    QTest::addColumn<QString>("picture"); // "missing", "empty", "fine"
    QTest::addColumn<double>("x");
    QTest::addColumn<QRectF>("view");
    QTest::newRow("missing picture") << "missing" << 50.0 << QRectF(0, 0, 210, 180);
    QTest::newRow("empty file") << "empty" << 50.0 << QRectF(0, 0, 210, 180);
    QTest::newRow("huge coordinate") << "fine" << 1e300 << QRectF(0, 0, 210, 180);
    QTest::newRow("negative coordinate") << "fine" << -1e300 << QRectF(0, 0, 210, 180);
    QTest::newRow("zero view") << "fine" << 50.0 << QRectF(0, 0, 0, 0);
    QTest::newRow("huge view") << "fine" << 50.0 << QRectF(1e300, 1e300, 1e300, 1e300);
}

// Runs the whole range of actions over bad values. The canvas has to get through them with a
// finite view and must not change what is stored.
void TestEmapCanvas::canvasBadInput()
{
    QFETCH(QString, picture);
    QFETCH(double, x);
    QFETCH(QRectF, view);
    QString path = m_dir.path() + QStringLiteral("/missing.png");
    if (picture == QLatin1String("empty")) {
        QFile file(m_dir.path() + QStringLiteral("/empty.png"));
        // Opening for writing creates the file, and nothing is written to it.
        QVERIFY(file.open(QIODevice::WriteOnly));
        path = file.fileName();
    } else if (picture == QLatin1String("fine")) {
        path = makePicture(m_dir.path(), "a.png", QSize(800, 600));
    }
    const qint64 map = addMapRow(QStringLiteral("A"), path, 1.0, view);
    const qint64 spot = addObjectRow(map, 0, m_channels[0], x, x, QStringLiteral("S"));
    Shown s = show(map);
    LUEditEmapWidget *canvas = s.canvas.get();
    if (picture != QLatin1String("fine")) {
        // Without a picture there is no size to divide by, so the fitting zoom is 0 and nothing is
        // laid out.
        QVERIFY(canvas->picture().isNull());
        QCOMPARE(canvas->fitZoom(), 0.0);
        QVERIFY(canvas->targetRect().isEmpty());
    }
    canvas->largerres();
    canvas->forwordToRight();
    canvas->fullScreen();
    canvas->repaint();
    sendMouse(canvas, QEvent::MouseButtonPress, QPoint(100, 100));
    sendMouse(canvas, QEvent::MouseMove, QPoint(50, 50));
    const QRectF v = canvas->overview()->view();
    // An infinite or undefined view would spread into every later layout and into the row written
    // on close.
    QVERIFY(std::isfinite(v.x()) && std::isfinite(v.width()));
    canvas->closeMap();
    // Closing writes positions back, so even 1e300 must return as it was. Where a widget can be
    // placed on the canvas must not find its way into the object.
    QCOMPARE(objectColumn(spot, "CoordinateX").toDouble(),
             x);
}

// --- objects ------------------------------------------------------------------

void TestEmapCanvas::objectDragStoresOnRelease()
{
    // On 800 x 600 the picture of 200 x 100 is drawn from (300, 250), and the point (105, 90)
    // falls on (400, 300).
    const qint64 map = addWholeMap(QSize(200, 100));
    const qint64 spot = addObjectRow(map, 0, m_channels[0], 105, 90, QStringLiteral("S"));
    Shown s = show(map, QSize(800, 600));
    LUEditEmapWidget *canvas = s.canvas.get();
    Widget_emap_Object *widget = widgetOf(canvas, "S");
    QSignalSpy pressed(canvas, &LUEditEmapWidget::pressEmaoObjectReq);
    QSignalSpy buttons(canvas, &LUEditEmapWidget::showEditEmapObjectButton);
    // The same press, move and release are made in both modes. View mode comes first, so the
    // object is still in its old place when edit mode starts.
    for (const bool editing : {false, true}) {
        canvas->setEditMode(editing);
        QTest::mousePress(widget->square(), Qt::LeftButton, {}, QPoint(20, 20));
        QCOMPARE(canvas->selectedObject(), widget);
        QVERIFY(widget->isSelected());
        QCOMPARE(pressed.last().first().toInt(), int(m_channels[0]));
        // The second value tells the page what is selected: 0 for a hot spot, 1 for a hot region
        // and -1 for nothing. The first is whether edit buttons are wanted.
        QCOMPARE(buttons.last(), (QVariantList{editing, 0}));
        // The widget passes its moves and release on to the canvas.
        sendMouse(widget->square(), QEvent::MouseMove, QPoint(40, 30));
        sendMouse(canvas, QEvent::MouseButtonRelease, widget->geometry().center());
        const double stored =
            objectColumn(spot, "CoordinateX").toDouble();
        if (!editing) {
            // In view mode the release stores nothing and the row keeps its 105.
            QCOMPARE(stored, 105.0);
            continue;
        }
        // The widget sat at (380, 280); the pointer reaches canvas (420, 310),
        // and D's x 300..500 maps onto 0..210.
        QCOMPARE(widget->pos(), QPoint(400, 290));
        // The pointer is 420 - 300 = 120 pixels into a picture 200 wide, so 210 x 120 / 200 = 126
        // is stored.
        QCOMPARE(stored, 210.0 * 120 / 200);
    }
    // A press on the canvas itself clears the selection.
    sendMouse(canvas, QEvent::MouseButtonPress, QPoint(5, 5));
    QCOMPARE(canvas->selectedObject(), nullptr);
    QVERIFY(!widget->isSelected());
    QCOMPARE(buttons.last(), (QVariantList{false, -1}));
}

void TestEmapCanvas::objectModifyPreviewCancelAndFailure_data()
{
    // name and colour are what widget, object and row must all hold after the dialog.
    QTest::addColumn<int>("result");
    QTest::addColumn<bool>("failing");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("colour");
    QTest::addColumn<QStringList>("toasts");
    QTest::newRow("yes stores") << int(RESULT_YES) << false << "Door" << "blue" << QStringList();
    QTest::newRow("cancel restores") << int(RESULT_CANCEL) << false << "S" << "black"
                                     << QStringList();
    // The operator agrees but the database refuses, so the preview has to be taken back just as
    // after a cancel, this time with a message.
    QTest::newRow("failed update restores")
        << int(RESULT_YES) << true << "S" << "black" << QStringList{languageText(453)};
}

// While the dialog is open the widget already shows the new name and colour. The test notes them
// from inside the dialog and afterwards checks what was kept.
void TestEmapCanvas::objectModifyPreviewCancelAndFailure()
{
    QFETCH(int, result);
    QFETCH(bool, failing);
    QFETCH(QString, name);
    QFETCH(QString, colour);
    QFETCH(QStringList, toasts);
    const qint64 map = addWholeMap(QSize(200, 100));
    const qint64 spot = addObjectRow(map, 0, m_channels[0], 105, 90, QStringLiteral("S"));
    if (failing)
        exec(QStringLiteral("CREATE TRIGGER Injected BEFORE UPDATE ON TEmapObject BEGIN "
                            "SELECT RAISE(ABORT, 'refused'); END"));
    Shown s = show(map);
    LUEditEmapWidget *canvas = s.canvas.get();
    takeToasts();
    // With nothing selected there is a message and no dialog.
    canvas->modifyEmapObject();
    QCOMPARE(takeToasts(), QStringList{languageText(454)});
    Widget_emap_Object *widget = widgetOf(canvas, "S");
    QTest::mousePress(widget->square(), Qt::LeftButton, {}, QPoint(20, 20));
    QColor previewed;
    QString previewedName;
    // Runs while modifyEmapObject() waits for its dialog. The locals it captures by reference are
    // alive for that time, and init() drops the answer before the next test.
    m_answer = [&](Dialog_Base *dialog) {
        auto *form = qobject_cast<Widget_emap_modify_object *>(dialog->contentWidget());
        if (!form)
            return int(RESULT_CANCEL);
        // Selects the old name so that typing replaces it; the keys reach the field as real input,
        // which is what sets off the preview.
        form->nameEdit()->selectAll();
        QTest::keyClicks(form->nameEdit(), QStringLiteral("Door"));
        // Entry 5 of the colour list is blue, as the comparison below shows.
        form->colourBox()->setCurrentIndex(5);
        previewed = widget->color();
        previewedName = widget->displayName();
        return result;
    };
    canvas->modifyEmapObject();
    // The map was opened in view mode; modifying an object changes to edit mode.
    QVERIFY(canvas->editMode());
    QCOMPARE(m_titles.last(), languageText(458));
    QCOMPARE(previewed, QColor(Qt::blue));
    QCOMPARE(previewedName, QStringLiteral("Door"));
    QCOMPARE(widget->displayName(), name);
    QCOMPARE(widget->emapObject()->Name, name);
    QCOMPARE(widget->color(), QColor(colour));
    QCOMPARE(objectColumn(spot, "Name").toString(), name);
    QCOMPARE(objectColumn(spot, "ColorName").toString(), colour);
    QCOMPARE(takeToasts(), toasts);
}

void TestEmapCanvas::objectDeleteKeepsFlagWhileOnAnotherMap_data()
{
    // flag is whether the channel still counts as being on a map once the dialog is answered.
    QTest::addColumn<bool>("onAnotherMap");
    QTest::addColumn<int>("confirm");
    QTest::addColumn<bool>("deleted");
    QTest::addColumn<bool>("flag");
    QTest::newRow("last hot spot") << false << int(RESULT_YES) << true << false;
    // The channel has a second hot spot on map B, so deleting this one must leave its flag set.
    QTest::newRow("one of two") << true << int(RESULT_YES) << true << true;
    QTest::newRow("not confirmed") << false << int(RESULT_CANCEL) << false << true;
}

// The channel in the tree and the maps model each say whether a channel is on a map, and both must
// be right after the deletion.
void TestEmapCanvas::objectDeleteKeepsFlagWhileOnAnotherMap()
{
    QFETCH(bool, onAnotherMap);
    QFETCH(int, confirm);
    QFETCH(bool, deleted);
    QFETCH(bool, flag);
    const qint64 map = addWholeMap(QSize(200, 100));
    const qint64 other = addMapRow(QStringLiteral("B"), QStringLiteral("/none"));
    addObjectRow(map, 0, m_channels[0], 105, 90, QStringLiteral("S"));
    if (onAnotherMap)
        addObjectRow(other, 0, m_channels[0], 5, 5);
    // The rows were added after init() had started the models, so they are started again to read
    // them.
    startModels();
    Shown s = show(map);
    LUEditEmapWidget *canvas = s.canvas.get();
    QVERIFY(channel(0)->onEmap);
    QTest::mousePress(widgetOf(canvas, "S")->square(), Qt::LeftButton, {}, QPoint(20, 20));
    QStringList asked;
    m_answer = [&](Dialog_Base *dialog) {
        if (auto *box = qobject_cast<Widget_ConfirmBox *>(dialog->contentWidget()))
            asked << box->messageLabel()->text();
        return confirm;
    };
    QSignalSpy buttons(canvas, &LUEditEmapWidget::showEditEmapObjectButton);
    canvas->deleteEmapObject();
    QCOMPARE(asked, QStringList{languageText(455)});
    QCOMPARE(objectCount(map), deleted ? 0 : 1);
    QCOMPARE(canvas->objectWidgets().size(), deleted ? 0 : 1);
    QCOMPARE(channel(0)->onEmap, flag);
    QCOMPARE(Service::getEMapsModel()->isChannelOnMap(int(m_channels[0])), flag);
    if (deleted) {
        QCOMPARE(canvas->selectedObject(), nullptr);
        // Nothing is selected any more, and the page is told so with -1 to take away the buttons
        // for the object.
        QCOMPARE(buttons.last(), (QVariantList{false, -1}));
    }
}

// Adds several regions in one go and checks their place, their links and what is stored for them.
void TestEmapCanvas::hotRegionsLandAtCentre()
{
    const qint64 map = addWholeMap(QSize(200, 100));
    Shown s = show(map);
    LUEditEmapWidget *canvas = s.canvas.get();
    // The shown map is the only one and cannot be its own target, so there is a message and no
    // dialog.
    canvas->addHotRegion();
    QCOMPARE(takeToasts(), QStringList{languageText(460)});

    addMapRow(QStringLiteral("B"), QStringLiteral("/none"));
    addMapRow(QStringLiteral("C"), QStringLiteral("/none"));
    addMapRow(QStringLiteral("D"), QStringLiteral("/none"));
    m_answer = [](Dialog_Base *dialog) {
        auto *form = qobject_cast<Widget_emap_addHotRegion *>(dialog->contentWidget());
        if (!form)
            return int(RESULT_CANCEL);
        QTableWidget *table = form->mapsTable();
        // The table leaves out the shown map, so rows 0 and 2 are B and D.
        for (int row : {0, 2})
            table->item(row, Widget_emap_addHotRegion::TickColumn)->setCheckState(Qt::Checked);
        return int(RESULT_ACCEPTED);
    };
    QSignalSpy buttons(canvas, &LUEditEmapWidget::showEditEmapObjectButton);
    canvas->addHotRegion();
    QCOMPARE(m_titles.last(), languageText(461));
    QCOMPARE(canvas->objectWidgets().size(), 2);
    // One signal for each region added; the 1 in the last one stands for a hot region.
    QCOMPARE(buttons.count(), 2);
    QCOMPARE(buttons.last(), (QVariantList{true, 1}));
    // Both land on the centre of the picture, one on the other: (200, 150) less 20 is (180, 130).
    const QPoint corner = (canvas->targetRect().center() - QPointF(20, 20)).toPoint();
    for (Widget_emap_Object *widget : canvas->objectWidgets())
        QCOMPARE(widget->pos(), corner);
    QCOMPARE(objectCount(map), 2);
    QStringList links;
    for (Widget_emap_Object *widget : canvas->objectWidgets()) {
        const LUEmapObject *object = widget->emapObject();
        links << QString::number(object->LinkMapID - map);
        QCOMPARE(objectColumn(object->ID, "LinkMapID").toLongLong(), object->LinkMapID);
        QCOMPARE(QPointF(objectColumn(object->ID, "CoordinateX").toDouble(),
                         objectColumn(object->ID, "CoordinateY").toDouble()),
                 QPointF(105, 90));
    }
    // The IDs follow one another, so less that of the shown map they are 1 for B, 2 for C and 3
    // for D. The links come in the order of the ticked rows.
    QCOMPARE(links, QStringList({"1", "3"}));
}

void TestEmapCanvas::hotRegionDoubleClick_data()
{
    QTest::addColumn<bool>("editing");
    QTest::newRow("view mode jumps") << false;
    QTest::newRow("edit mode modifies") << true;
}

// The mode decides what a double click means: following the link, or opening the dialog for the
// region.
void TestEmapCanvas::hotRegionDoubleClick()
{
    QFETCH(bool, editing);
    const qint64 map = addWholeMap(QSize(200, 100));
    const qint64 target = addMapRow(QStringLiteral("B"), QStringLiteral("/none"));
    addObjectRow(map, 1, target, 105, 90, QStringLiteral("R"));
    Shown s = show(map);
    LUEditEmapWidget *canvas = s.canvas.get();
    canvas->setEditMode(editing);
    QSignalSpy jumped(canvas, &LUEditEmapWidget::jumpTOTargetMap);
    QTest::mouseDClick(widgetOf(canvas, "R")->square(), Qt::LeftButton, {}, QPoint(20, 20));
    if (editing) {
        QCOMPARE(jumped.count(), 0);
        // The dialog is cancelled by default, so the canvas stays as it is. A region has a title
        // of its own, 459, where a hot spot has 458.
        QCOMPARE(m_titles, QStringList{languageText(459)});
        QVERIFY(canvas->isVisible());
    } else {
        QCOMPARE(jumped.count(), 1);
        QCOMPARE(jumped.first(), (QVariantList{int(target), false}));
        QVERIFY(m_titles.isEmpty());
        // The canvas hides itself on a jump, and whoever receives the signal shows the next map.
        QVERIFY(!canvas->isVisible());
    }
}

void TestEmapCanvas::hotSpotPopup_data()
{
    // A login state of 0 is online. The two refusals have messages of their own, so the operator
    // learns which one applies.
    QTest::addColumn<bool>("liveRight");
    QTest::addColumn<int>("loginState");
    QTest::addColumn<QStringList>("toasts");
    QTest::addColumn<bool>("popup");
    QTest::newRow("online") << true << 0 << QStringList() << true;
    QTest::newRow("no live-view right") << false << 0 << QStringList{languageText(1482)} << false;
    QTest::newRow("offline") << true << 1 << QStringList{languageText(463)} << false;
}

// Follows the popup from opening through closing by the operator to closing by the canvas.
void TestEmapCanvas::hotSpotPopup()
{
    QFETCH(bool, liveRight);
    QFETCH(int, loginState);
    QFETCH(QStringList, toasts);
    QFETCH(bool, popup);
    if (!liveRight) {
        login(2, false);
        // The models are started again for the new user.
        startModels();
    }
    const qint64 map = addWholeMap(QSize(200, 100));
    addObjectRow(map, 0, m_channels[0], 105, 90, QStringLiteral("S"));
    channel(0)->ownerDevice()->setLoginState(loginState);
    Shown s = show(map);
    LUEditEmapWidget *canvas = s.canvas.get();
    takeToasts();
    QWidget *square = widgetOf(canvas, "S")->square();
    QTest::mouseDClick(square, Qt::LeftButton, {}, QPoint(20, 20));
    QCOMPARE(takeToasts(), toasts);
    QCOMPARE(canvas->videoPopup() != nullptr, popup);
    if (!popup)
        return;
    // These pointers turn null when the dialog is deleted, which is how the test sees that it is
    // really gone and not just hidden.
    QPointer<Dialog_Base> first = canvas->videoPopup();
    QCOMPARE(first->windowTitle(), languageText(464));
    QVERIFY(first->findChild<QLabel *>(QStringLiteral("testPopup")));
    // One popup at a time.
    QTest::mouseDClick(square, Qt::LeftButton, {}, QPoint(20, 20));
    // The second double click leaves the open popup in place and does not replace it.
    QCOMPARE(canvas->videoPopup(), first.data());
    emit first->sendCloseReq();
    first->close();
    // After a close by the operator the dialog is deleted later, from the event loop, so this has
    // to wait.
    QTRY_VERIFY(!first);
    QCOMPARE(canvas->videoPopup(), nullptr);
    QTest::mouseDClick(square, Qt::LeftButton, {}, QPoint(20, 20));
    QVERIFY(canvas->videoPopup());
    QPointer<Dialog_Base> second = canvas->videoPopup();
    canvas->closeVideoPopup();
    // closeVideoPopup() deletes at once; there is no waiting here.
    QVERIFY(!second);
}

// Emits the alarm model's own signals, as the canvas listens to them, and goes through every way
// in which marks can be taken away.
void TestEmapCanvas::alarmsBlinkOnShownMapOnly()
{
    const qint64 map = addWholeMap(QSize(200, 100));
    const qint64 other = addMapRow(QStringLiteral("B"), QStringLiteral("/none"));
    addObjectRow(map, 0, m_channels[0], 105, 90, QStringLiteral("S"));
    addObjectRow(other, 0, m_channels[1], 105, 90, QStringLiteral("T"));
    Shown s = show(map);
    LUEditEmapWidget *canvas = s.canvas.get();
    Widget_emap_Object *widget = widgetOf(canvas, "S");
    Model_Alarm elsewhere(nullptr, 1, Model_Alarm::Motion, 1);
    // C2 has its hot spot on map B, which is not shown, so nothing on this canvas may react.
    emit Service::getAlarmsModel()->sendAlarmInfoForEmap(&elsewhere, channel(1));
    QVERIFY(!widget->blinkTimer()->isActive());
    QVERIFY(widget->alarmMark(0)->isHidden());

    Model_Alarm motion(nullptr, 0, Model_Alarm::Motion, 1);
    emit Service::getAlarmsModel()->sendAlarmInfoForEmap(&motion, channel(0));
    QVERIFY(widget->blinkTimer()->isActive());
    QVERIFY(!widget->alarmMark(0)->isHidden());
    QVERIFY(widget->alarmMark(0)->toolTip().contains(motion.typeText()));
    emit Service::getAlarmsModel()->clearAllAlarmForEmap();
    QVERIFY(widget->alarmMark(0)->isHidden());
    QVERIFY(!widget->blinkTimer()->isActive());

    emit Service::getAlarmsModel()->sendAlarmInfoForEmap(&motion, channel(0));
    // Called directly this time. The mark is not just hidden, its picture is gone too, so a later
    // blink has nothing old to show.
    canvas->clearAllAlarm();
    QVERIFY(widget->alarmMark(0)->isHidden());
    QVERIFY(widget->alarmMark(0)->pixmap().isNull());

    // A press in view mode acknowledges.
    emit Service::getAlarmsModel()->sendAlarmInfoForEmap(&motion, channel(0));
    QTest::mousePress(widget->square(), Qt::LeftButton, {}, QPoint(20, 20));
    QVERIFY(widget->alarmMark(0)->isHidden());
    QVERIFY(!widget->blinkTimer()->isActive());
    // No map shown: alarms are not kept.
    canvas->closeMap();
    emit Service::getAlarmsModel()->sendAlarmInfoForEmap(&motion, channel(0));
}

void TestEmapCanvas::treeDeletionRemovesEveryHotSpot_data()
{
    QTest::addColumn<bool>("shown");
    QTest::newRow("map shown") << true;
    QTest::newRow("no map shown") << false;
}

// A channel deleted from the tree has hot spots on two maps, two of them on map A. None may be
// left in the models, and the shown canvas has to follow.
void TestEmapCanvas::treeDeletionRemovesEveryHotSpot()
{
    QFETCH(bool, shown);
    const qint64 map = addWholeMap(QSize(200, 100));
    const qint64 other = addMapRow(QStringLiteral("B"), QStringLiteral("/none"));
    addObjectRow(map, 0, m_channels[0], 10, 10, QStringLiteral("S1"));
    addObjectRow(map, 0, m_channels[0], 50, 50, QStringLiteral("S2"));
    addObjectRow(map, 0, m_channels[1], 90, 90, QStringLiteral("T"));
    addObjectRow(other, 0, m_channels[0], 90, 90);
    startModels();
    Shown s = show(map);
    LUEditEmapWidget *canvas = s.canvas.get();
    if (!shown)
        canvas->closeMap();
    else
        canvas->selectChannelHotSpot(int(m_channels[0]));
    QVERIFY(Service::getEMapsModel()->isChannelOnMap(int(m_channels[0])));
    // Deleting the channel's row takes its hot spots with it.
    LUGroupsModel *groups = Service::getGroupsModel();
    const QModelIndex index = indexOf({"G", "D", "C1"});
    groups->removeItem(index);
    QVERIFY(!indexOf({"G", "D", "C1"}).isValid());
    QVERIFY(!Service::getEMapsModel()->isChannelOnMap(int(m_channels[0])));
    QVERIFY(Service::getEMapsModel()->isChannelOnMap(int(m_channels[1])));
    if (shown) {
        // Map A keeps the hot spot of C2, which shows that hot spots are removed by channel and
        // not by map.
        QCOMPARE(canvas->objectWidgets().size(), 1);
        QCOMPARE(canvas->objectWidgets().first()->emapObject()->Name, QStringLiteral("T"));
        QCOMPARE(canvas->selectedObject(), nullptr);
        QVERIFY(!canvas->hasChannelHotSpot(m_channels[0]));
    }
}

// --- the page -------------------------------------------------------------------

void TestEmapCanvas::pageButtonSets_data()
{
    // shown lists the texts of the tool buttons in the page's own order, so an extra button, a
    // missing one or a changed order fails.
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QStringList>("shown");
    QTest::addColumn<bool>("modeButtons");
    QTest::newRow("grid") << "grid" << QStringList{"E_a", "E_m", "E_d"} << false;
    QTest::newRow("view") << "view" << QStringList{"B_L", "C_A", "B_p"} << true;
    QTest::newRow("edit") << "edit" << QStringList{"B_L", "E_m", "E_d", "O_a"} << true;
    // A new map is in edit mode too, but keeps B_p, which the plain edit set does not have.
    QTest::newRow("new map") << "new" << QStringList{"B_L", "E_m", "E_d", "O_a", "B_p"} << true;
    QTest::newRow("hot spot selected in edit mode")
        << "edit+spot" << QStringList{"B_L", "E_m", "E_d", "O_a", "O_m", "O_d"} << true;
}

// Brings the page into the named mode by the operator's own steps, compares the buttons, and in
// the view row goes on through back, forward and the way to the grid.
void TestEmapCanvas::pageButtonSets()
{
    QFETCH(QString, mode);
    QFETCH(QStringList, shown);
    QFETCH(bool, modeButtons);
    const QString path = makePicture(m_dir.path(), "a.png", QSize(200, 100));
    // Zoom 0 makes the map a new one, which opens in edit mode by itself.
    const qint64 map = addMapRow(QStringLiteral("A"), path, mode == QLatin1String("new") ? 0 : 1.0,
                                 QRectF(0, 0, 210, 180));
    addObjectRow(map, 0, m_channels[0], 105, 90, QStringLiteral("S"));
    startModels();
    widget_Emap page;
    page.resize(1000, 700);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    if (mode != QLatin1String("grid")) {
        page.showMapById(int(map));
        QVERIFY(page.editWidget()->isVisibleTo(&page));
        QVERIFY(!page.scrollArea()->isVisibleTo(&page));
        QCOMPARE(page.currentMapId(), int(map));
        QCOMPARE(page.editWidget()->editMode(), mode == QLatin1String("new"));
    }
    if (mode.startsWith(QLatin1String("edit"))) {
        page.editModeButton()->click();
        QVERIFY(page.editWidget()->editMode());
        // The two mode buttons are checked the other way round from what their names suggest: in
        // edit mode it is the preview button that is checked.
        QVERIFY(page.previewModeButton()->isChecked());
        QVERIFY(!page.editModeButton()->isChecked());
    }
    if (mode == QLatin1String("edit+spot"))
        QTest::mousePress(widgetOf(page.editWidget(), "S")->square(), Qt::LeftButton, {},
                          QPoint(20, 20));
    QStringList visible;
    // Asks whether a button would show if the page does, so the result does not depend on the
    // window itself being visible.
    for (QToolButton *button : page.toolButtons())
        if (button->isVisibleTo(&page))
            visible << button->text();
    QCOMPARE(visible, shown);
    QCOMPARE(page.previewModeButton()->isVisibleTo(&page), modeButtons);
    QCOMPARE(page.editModeButton()->isVisibleTo(&page), modeButtons);
    if (mode == QLatin1String("view")) {
        page.previewModeButton()->click();
        QVERIFY(!page.editWidget()->editMode());
        // Back in the history: the grid, with the way forward offered.
        page.backButton()->click();
        QVERIFY(page.scrollArea()->isVisibleTo(&page));
        // -1 stands for the grid, which is an entry in the history like any map.
        QCOMPARE(page.currentMapId(), -1);
        QVERIFY(page.nextButton()->isVisibleTo(&page));
        QVERIFY(!page.backButton()->isVisibleTo(&page));
        page.nextButton()->click();
        QCOMPARE(page.currentMapId(), int(map));
        QCOMPARE(page.preview()->history()->canGoForward(), false);
        // Going to the grid by this button is a new step and not a step back, so there is nothing
        // to go forward to.
        page.backToGridButton()->click();
        QVERIFY(page.scrollArea()->isVisibleTo(&page));
        QVERIFY(!page.nextButton()->isVisibleTo(&page));
    }
}

// Walks the history in both directions, runs into both of its ends, then deletes maps that are in
// it.
void TestEmapCanvas::pageHistoryWithDeletedMaps()
{
    const QString path = makePicture(m_dir.path(), "a.png", QSize(200, 100));
    const qint64 a = addMapRow(QStringLiteral("A"), path, 1.0, QRectF(0, 0, 210, 180));
    const qint64 b = addMapRow(QStringLiteral("B"), path, 1.0, QRectF(0, 0, 210, 180));
    const qint64 c = addMapRow(QStringLiteral("C"), path, 1.0, QRectF(0, 0, 210, 180));
    startModels();
    widget_Emap page;
    page.resize(1000, 700);
    page.show();
    // The history holds just the grid, so neither direction leads anywhere and each says so with
    // its own message.
    page.next();
    QCOMPARE(takeToasts(), QStringList{languageText(1376)});
    page.backup();
    QCOMPARE(takeToasts(), QStringList{languageText(1377)});
    QVERIFY(!page.backButton()->isVisibleTo(&page));
    QVERIFY(page.nextButton()->isVisibleTo(&page));

    page.showMapById(int(a));
    page.showPicList();
    page.showMapById(int(b));
    QCOMPARE(page.currentMapId(), int(b));
    // The history is grid, A, grid, B. One step back gives the second grid, the next one gives A.
    page.backup();
    QCOMPARE(page.currentMapId(), -1);
    QVERIFY(page.scrollArea()->isVisibleTo(&page));
    page.backup();
    QCOMPARE(page.currentMapId(), int(a));
    QVERIFY(page.editWidget()->isVisibleTo(&page));
    page.next();
    page.next();
    QCOMPARE(page.currentMapId(), int(b));
    QVERIFY(!page.nextButton()->isVisibleTo(&page));

    // A deleted map in the back history is passed over.
    page.showMapById(int(c));
    // Deletes B while C is shown. m_answer is still empty, so any dialog asking here would be
    // cancelled.
    page.preview()->setSelected(page.preview()->thumbnailOf(b));
    page.preview()->deleteSelectedMap();
    // The entry before C is the deleted B, so back goes one further and lands on the grid.
    page.backup();
    QCOMPARE(page.currentMapId(), -1);
    // The shown map deleted from the page: back to the grid.
    page.backup();
    QCOMPARE(page.currentMapId(), int(a));
    m_answer = [](Dialog_Base *) { return int(RESULT_YES); };
    // This time the map deleted is the one on the canvas, so the page has to leave it before it
    // can show anything else.
    page.deleteMap();
    QVERIFY(page.scrollArea()->isVisibleTo(&page));
    QCOMPARE(value(QStringLiteral("SELECT COUNT(*) FROM TEmap WHERE ID = ?"), {a}).toInt(), 0);
    QCOMPARE(page.currentMapId(), -1);
    QVERIFY(page.backButton()->isVisibleTo(&page));
}

// Back after adding a map leads to where the operator was (the grid he
// added it from, then the map before), not to the new map again.
void TestEmapCanvas::backAfterAddingAMap()
{
    const QString path = makePicture(m_dir.path(), "a.png", QSize(200, 100));
    // The file the add dialog will pick; it must exist before the chooser opens.
    makePicture(m_dir.path(), "b.png", QSize(200, 100));
    const qint64 a = addMapRow(QStringLiteral("A"), path, 1.0, QRectF(0, 0, 210, 180));
    startModels();
    widget_Emap page;
    page.resize(1000, 700);
    page.show();
    page.showMapById(int(a));
    page.showPicList();
    // Two dialogs are answered here, one inside the other: the click on browse in the add form
    // opens the chooser, whose answer comes from this same function.
    m_answer = [this](Dialog_Base *dialog) {
        QWidget *content = dialog->contentWidget();
        if (auto *chooser = qobject_cast<QFileDialog *>(content)) {
            // The folder is set first, as the file is then selected by its bare name.
            chooser->setDirectory(m_dir.path());
            chooser->selectFile(QStringLiteral("b.png"));
            return int(RESULT_ACCEPTED);
        }
        if (auto *form = qobject_cast<Widget_AddEmap *>(content)) {
            form->nameEdit()->setText(QStringLiteral("B"));
            form->browseButton()->click();
            form->yesButton()->click();
            // The yes button has already closed the form, so its own result is passed on and a
            // refused form is not reported as accepted.
            return dialog->result();
        }
        return int(RESULT_CANCEL);
    };
    page.preview()->addEmapResponse();
    m_answer = nullptr;
    // The name typed was B, and the row holds it with a number added.
    const qint64 added =
        value(QStringLiteral("SELECT ID FROM TEmap WHERE Name = ?"), {QStringLiteral("B(0)")})
            .toLongLong();
    QVERIFY(added > 0);
    QCOMPARE(page.currentMapId(), int(added));
    // The history is grid, A, grid, then the new map. One step back must give the grid; a second
    // entry for the new map would show up here.
    page.backup();
    QCOMPARE(page.currentMapId(), -1);
    QVERIFY(page.scrollArea()->isVisibleTo(&page));
    page.backup();
    QCOMPARE(page.currentMapId(), int(a));
}

// Takes the right away while a page is in edit mode, then opens a new map without the right from
// the start.
void TestEmapCanvas::pageRightsLeaveEditMode()
{
    const QString path = makePicture(m_dir.path(), "a.png", QSize(200, 100));
    const qint64 a = addMapRow(QStringLiteral("A"), path);
    startModels();
    widget_Emap page;
    page.resize(1000, 700);
    page.show();
    page.showMapById(int(a));
    QVERIFY(page.editWidget()->editMode());
    loginOperator(false);
    // Tells the open page that the user has changed; it leaves edit mode and turns off its buttons
    // in answer.
    emit Service::getUsersModel()->curUserChangeSingal();
    QVERIFY(!page.editWidget()->editMode());
    QVERIFY(!page.editModeButton()->isEnabled());
    QVERIFY(!page.exportButton()->isEnabled());
    // The slots check as well.
    page.showMapEdit(true);
    QVERIFY(!page.editWidget()->editMode());
    // No title noted means that no dialog came up.
    page.addHotRegionButton()->click();
    QVERIFY(m_titles.isEmpty());
    page.showPicList();

    // A new map opened by a user without the right stays in view mode.
    const qint64 b = addMapRow(QStringLiteral("B"), path);
    startModels();
    loginOperator(false);
    // Built after the login, so the page has to look at the right by itself and not wait for a
    // change of user.
    widget_Emap other;
    other.resize(1000, 700);
    other.show();
    other.showMapById(int(b));
    QVERIFY(!other.editWidget()->editMode());
    QVERIFY(!other.addHotRegionButton()->isVisibleTo(&other));
}

// Saves and restores the page the way its tabs do, through the functions that the factory keeps
// for this kind of page.
void TestEmapCanvas::pageStatusAndPopups()
{
    const QString path = makePicture(m_dir.path(), "a.png", QSize(200, 100));
    const qint64 a = addMapRow(QStringLiteral("A"), path, 1.0, QRectF(0, 0, 210, 180));
    addObjectRow(a, 0, m_channels[0], 105, 90, QStringLiteral("S"));
    startModels();
    // The device must be online, or the double click below gives a message and no popup.
    channel(0)->ownerDevice()->setLoginState(0);
    const PageKind &kind = PageFactory::kind(ViewType::EMap);
    std::unique_ptr<QWidget> made(PageFactory::create(ViewType::EMap, nullptr));
    auto *page = qobject_cast<widget_Emap *>(made.get());
    page->resize(1000, 700);
    page->show();
    // The status is one number, the ID of the shown map, or -1 for the grid.
    QCOMPARE(kind.saveStatus(page), QVariantList{-1});
    kind.restoreStatus(page, QVariantList{int(a)});
    QCOMPARE(kind.saveStatus(page), QVariantList{int(a)});
    QVERIFY(page->editWidget()->isVisibleTo(page));
    // A saved map that is gone leaves the grid.
    std::unique_ptr<QWidget> again(PageFactory::create(ViewType::EMap, nullptr));
    // There is no row with this ID, so the restored page stays on the grid and reports -1.
    kind.restoreStatus(again.get(), QVariantList{int(a) + 100});
    QCOMPARE(kind.saveStatus(again.get()), QVariantList{-1});

    QTest::mouseDClick(widgetOf(page->editWidget(), "S")->square(), Qt::LeftButton, {},
                       QPoint(20, 20));
    QPointer<Dialog_Base> popup = page->editWidget()->videoPopup();
    QVERIFY(popup);
    // Closing the popups of the tab reaches the canvas's popup, which is deleted before the call
    // returns.
    tabPageOf(page)->closePopups();
    QVERIFY(!popup);
}

void TestEmapCanvas::pageJumpFromRestoredMapUsesCanvasSize()
{
    // The map comes back with the page, so the grid was never laid out:
    // the next map must take the canvas's size, not the grid's.
    const QString path = makePicture(m_dir.path(), "a.png", QSize(400, 300));
    const qint64 a = addMapRow(QStringLiteral("A"), path, 1.0, QRectF(0, 0, 210, 180));
    const qint64 b = addMapRow(QStringLiteral("B"), path, 1.0, QRectF(0, 0, 210, 180));
    addObjectRow(a, 1, b, 105, 90, QStringLiteral("R"));
    startModels();
    std::unique_ptr<QWidget> made(PageFactory::create(ViewType::EMap, nullptr));
    auto *page = qobject_cast<widget_Emap *>(made.get());
    // Restored before the page has a size or is shown, which is the order that leaves the grid
    // without a layout.
    PageFactory::kind(ViewType::EMap).restoreStatus(page, QVariantList{int(a)});
    page->resize(1000, 700);
    page->show();
    LUEditEmapWidget *canvas = page->editWidget();
    // Waits for the layout to give the canvas its real width, since the checks below compare
    // against it.
    QTRY_VERIFY(canvas->isVisible() && canvas->width() > 400);
    QTest::mouseDClick(widgetOf(canvas, "R")->square(), Qt::LeftButton, {}, QPoint(20, 20));
    QTRY_VERIFY(canvas->isVisible());
    QCOMPARE(canvas->currentPicLable()->emap()->ID, b);
    // The overview sits in the bottom right corner of the size the map was opened with, so it is
    // off the corner if that was the grid's size.
    QCOMPARE(canvas->overview()->geometry().bottomRight(), canvas->rect().bottomRight());
    // For a picture of 400 x 300, the smaller of the two ratios is the zoom at which all of it
    // fits.
    QCOMPARE(canvas->fitZoom(), std::min(canvas->width() / 400.0, canvas->height() / 300.0));
}

// Tries the export with and without the right. The refusal has to come from the slot as well as
// from the disabled button.
void TestEmapCanvas::pageExportNeedsRight()
{
    QVERIFY(EmapPictures::makeFolder());
    makePicture(EmapPictures::folder(), "a.png", QSize(10, 10));
    const QString target = m_dir.path() + QStringLiteral("/export");
    // The target folder is created in here, so it does not exist unless the export got as far as
    // asking for it.
    m_answer = [target](Dialog_Base *dialog) {
        if (auto *chooser = qobject_cast<QFileDialog *>(dialog->contentWidget())) {
            QDir().mkpath(target);
            chooser->setDirectory(target);
            return int(RESULT_ACCEPTED);
        }
        return int(RESULT_CANCEL);
    };
    loginOperator(false);
    widget_Emap page;
    QVERIFY(!page.exportButton()->isEnabled());
    // Called directly, past the disabled button: no dialog opens and no file appears.
    page.exportMap();
    QVERIFY(m_titles.isEmpty());
    QVERIFY(!QFileInfo::exists(target + QStringLiteral("/a.png")));
    loginOperator(true);
    // The page was built for the user without the right and enables its button when told of the
    // change.
    emit Service::getUsersModel()->curUserChangeSingal();
    QVERIFY(page.exportButton()->isEnabled());
    page.exportMap();
    QVERIFY(QFileInfo::exists(target + QStringLiteral("/a.png")));
}

// The class with Q_OBJECT is defined in a .cpp, so its moc file has to be included after it.
OCELLUS_TEST_MAIN(TestEmapCanvas)
#include "tst_emapcanvas.moc"
