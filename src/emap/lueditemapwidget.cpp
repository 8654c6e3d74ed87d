/*
 * Shows one map picture with its hot spots and hot regions and lets the user zoom, pan and edit
 * them. Object coordinates and the view share the units of the overview's frame; m_source is the
 * visible part in picture pixels and m_target the canvas rectangle it fills. layout() computes
 * m_target from m_zoom and passes the view to the overview, whose update request leads to
 * updateEditEmapRes() for m_source, the repaint and the widgets' places. showMap() opens a map;
 * closeMap() saves view and objects and then deletes the widgets.
 */
#include "lueditemapwidget.h"

#include "emapcolours.h"
#include "emapnotice.h"
#include "emapobjecttable.h"
#include "emaptable.h"
#include "luemap.h"
#include "luemapobject.h"
#include "luemapsmodel.h"
#include "luemaptreeview.h"
#include "lupiclable.h"
#include "widget_emap.h"
#include "widget_emap_addhotregion.h"
#include "widget_emap_modify_object.h"
#include "widget_emap_movepanel.h"
#include "widget_emap_object.h"
#include "widget_emap_thumbnails_preview.h"

#include "alarm/model_alarms.h"
#include "core/languagetable.h"
#include "data/dataservices.h"
#include "data/dbtransaction.h"
#include "data/lucuruserright.h"
#include "data/lugroup.h"
#include "data/lugroupchannel.h"
#include "data/lugroupdevice.h"
#include "data/lugroupsmodel.h"
#include "device/ludevice.h"
#include "livepreview/videopopup.h"
#include "widgets/dialog_base.h"
#include "widgets/widget_confirmbox.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QScopeGuard>
#include <QSlider>
#include <QTableWidget>
#include <QVarLengthArray>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace {
// The object's point lies this far right of and below its widget's corner.
constexpr int PointOffset = 20;
// Canvas positions beyond this are off any screen; clamping keeps broken
// coordinates from overflowing.
constexpr double FarOff = 1.0e6;
// Object widgets this far off the canvas are not moved while they stay
// that far off; more than an object widget grows by when it shows marks.
constexpr int OffCanvasMargin = 64;
// The largest an object widget gets: with its alarm marks.
constexpr QSize WidestObject(100, 60);

// Cuts toward zero, so -3.7 gives -3. NaN and infinity give 0, and the clamp comes before the
// conversion because converting a double outside the range of int is undefined.
int truncated(double value)
{
    if (!std::isfinite(value))
        return 0;
    return int(std::trunc(std::clamp(value, -FarOff, FarOff)));
}

// Walks groups, devices and channels until the ID matches. The channel stays owned by the model;
// without a model or a match the result is null.
LUGroupChannel *findChannel(qint64 id)
{
    LUGroupsModel *groups = Service::getGroupsModel();
    if (!groups)
        return nullptr;
    for (LUGroup *group : groups->groups())
        for (LUGroupDevice *node : group->groupDevices())
            for (LUGroupChannel *channel : node->channels())
                if (channel->ID == id)
                    return channel;
    return nullptr;
}
} // namespace

LUEditEmapWidget::LUEditEmapWidget(QWidget *parent) : QWidget(parent)
{
    setAcceptDrops(true);
    // First child, so below every object widget and panel.
    m_backdrop = new QWidget(this);
    m_backdrop->setObjectName(QStringLiteral("emapCanvasBackdrop"));
    // Covers the whole canvas, so without this it would take the presses meant for the canvas.
    m_backdrop->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_backdrop->setAttribute(Qt::WA_NoSystemBackground);
    // Parent of the objects far off the canvas. It stays hidden, so its children are neither
    // painted nor hit by the mouse, whatever their own visible state.
    m_parking = new QWidget(this);
    m_parking->setObjectName(QStringLiteral("emapCanvasParking"));
    m_parking->hide();
    m_movePanel = new Widget_emap_movePanel(this);
    m_movePanel->hide();
    m_overview = new widget_emap_thumbnails_preview(this);
    m_overview->hide();

    connect(m_movePanel, &Widget_emap_movePanel::forwordToDown, this,
            &LUEditEmapWidget::forwordToDown);
    connect(m_movePanel, &Widget_emap_movePanel::fullScreen, this, &LUEditEmapWidget::fullScreen);
    connect(m_movePanel, &Widget_emap_movePanel::forwordToRight, this,
            &LUEditEmapWidget::forwordToRight);
    connect(m_movePanel, &Widget_emap_movePanel::forwordToUp, this, &LUEditEmapWidget::forwordToUp);
    connect(m_movePanel, &Widget_emap_movePanel::forwordToLeft, this,
            &LUEditEmapWidget::forwordToLeft);
    connect(m_movePanel, &Widget_emap_movePanel::larger, this, &LUEditEmapWidget::largerres);
    connect(m_movePanel, &Widget_emap_movePanel::smaller, this, &LUEditEmapWidget::smaller);
    connect(m_movePanel, &Widget_emap_movePanel::valueChangedReq, this,
            &LUEditEmapWidget::valueChangedRes);
    connect(m_overview, &widget_emap_thumbnails_preview::updateEditEmapRequest, this,
            &LUEditEmapWidget::updateEditEmapRes);
    // The slot is chosen by its signature, because deleteEmapObject() without arguments is the
    // user's delete command.
    if (LUGroupsModel *groups = Service::getGroupsModel())
        connect(groups, &LUGroupsModel::deleteItemForhotSpotDeleted, this,
                qOverload<QList<int>>(&LUEditEmapWidget::deleteEmapObject));
    if (Model_Alarms *alarms = Service::getAlarmsModel()) {
        connect(alarms, &Model_Alarms::sendAlarmInfoForEmap, this,
                &LUEditEmapWidget::processArrivedAlarm);
        connect(alarms, &Model_Alarms::clearAllAlarmForEmap, this,
                &LUEditEmapWidget::ProcessClearAllAlarmReq);
    }
}

// The popup is created without the canvas as its parent, so it is closed here explicitly.
LUEditEmapWidget::~LUEditEmapWidget()
{
    closeVideoPopup();
}

LUPicLable *LUEditEmapWidget::currentPicLable() const
{
    return m_label;
}

Dialog_Base *LUEditEmapWidget::videoPopup() const
{
    return m_popup;
}

LUGroupChannel *LUEditEmapWidget::channelOf(int channelId) const
{
    return m_channels.value(channelId);
}

void LUEditEmapWidget::setChannelSource(QWidget *tree)
{
    m_channelSource = tree;
}

LUEmap *LUEditEmapWidget::shownMap() const
{
    return m_label ? m_label->emap() : nullptr;
}

QList<Widget_emap_Object *> LUEditEmapWidget::objectWidgets() const
{
    return m_overview->objects();
}

Widget_emap_Object *LUEditEmapWidget::selectedObject() const
{
    return m_overview->selected();
}

// --- coordinates -----------------------------------------------------------

QPointF LUEditEmapWidget::canvasPoint(double x, double y) const
{
    // Scales the distance from the view's corner up to the canvas. With a view 100 wide from x 10
    // and a target 800 wide from 0, x 60 lands at 800 * 50 / 100 = 400. An empty view would divide
    // by zero and gives the target's corner.
    const QRectF v = m_overview->view();
    if (v.width() <= 0 || v.height() <= 0)
        return m_target.topLeft();
    return QPointF(m_target.width() * (x - v.x()) / v.width() + m_target.x(),
                   m_target.height() * (y - v.y()) / v.height() + m_target.y());
}

// The inverse of canvasPoint(): with the same view and target, canvas x 400 gives 10 + 400 * 100 /
// 800 = 60.
QPointF LUEditEmapWidget::framePoint(const QPointF &canvas) const
{
    const QRectF v = m_overview->view();
    if (m_target.width() <= 0 || m_target.height() <= 0)
        return v.topLeft();
    return QPointF(v.x() + (canvas.x() - m_target.x()) * v.width() / m_target.width(),
                   v.y() + (canvas.y() - m_target.y()) * v.height() / m_target.height());
}

void LUEditEmapWidget::computeFitZoom(double width, double height)
{
    // A width or height of 0 stands for the canvas's own.
    const double w = width == 0 ? this->width() : width;
    const double h = height == 0 ? this->height() : height;
    // Without a picture there is nothing to fit.
    if (m_picture.isNull() || m_picture.width() <= 0 || m_picture.height() <= 0) {
        m_fit = 0;
        return;
    }
    // The smaller ratio lets both sides fit: a picture of 2000 x 1000 on a canvas of 800 x 600
    // gives min(0.4, 0.6) = 0.4.
    m_fit = std::min(w / m_picture.width(), h / m_picture.height());
}

// Places the picture at the current zoom, centred along an axis where it is smaller than the
// canvas and filling the canvas along an axis where it is larger. resizeView decides whether the
// overview's view is sized anew from the zoom or kept as it is.
void LUEditEmapWidget::layout(double width, double height, bool resizeView)
{
    const double w = width == 0 && height == 0 ? this->width() : width;
    const double h = width == 0 && height == 0 ? this->height() : height;
    const double sw = m_picture.width() * m_zoom;
    const double sh = m_picture.height() * m_zoom;
    bool whole = false;
    if (w >= sw && sh <= h) {
        m_target = QRectF((w - sw) / 2, (h - sh) / 2, sw, sh);
        whole = true;
    } else if (w < sw && sh > h) {
        m_target = QRectF(0, 0, w, h);
    } else if (w > sw) {
        m_target = QRectF((w - sw) / 2, 0, sw, this->height());
    } else if (sh < h) {
        m_target = QRectF(0, (h - sh) / 2, this->width(), sh);
    }
    // Loading a saved map keeps the view that was just restored; it has to be refreshed, not
    // computed again.
    if (!resizeView) {
        m_overview->refresh();
    } else if (whole || sw <= 0 || sh <= 0 || !std::isfinite(sw) || !std::isfinite(sh)) {
        // Also taken for a scaled size that is zero or not finite, which the division below could
        // not use.
        m_overview->moveView(0, 0, 0, 0);
    } else {
        const QWidget *frame = m_overview->frameWidget();
        // The view covers the same share of the frame as the canvas does of the scaled picture:
        // with a frame 200 wide, a canvas of 800 and a scaled width of 1600, it is 100 wide.
        m_overview->moveView(frame->width() * w / sw, frame->height() * h / sh, 0, 0);
    }
}

void LUEditEmapWidget::layoutAndResizeView(double width, double height)
{
    layout(width, height, true);
}

void LUEditEmapWidget::layoutKeepingView(double width, double height)
{
    layout(width, height, false);
}

// Answers the overview's request after a change of view. The view's share of the frame is applied
// to the picture: for a picture 2000 wide and a frame 200 wide, a view at x 50 with width 100
// gives source x 500 and width 1000. The object widgets follow in the same step, so they stay on
// their points.
void LUEditEmapWidget::updateEditEmapRes()
{
    const QRectF v = m_overview->view();
    const QRectF frame = m_overview->frameRect();
    const double pw = m_picture.width();
    const double ph = m_picture.height();
    // A view equal to the frame takes the whole picture without rounding errors, and an empty
    // frame is not divided by.
    if (v == frame || frame.width() <= 0 || frame.height() <= 0)
        m_source = QRectF(0, 0, pw, ph);
    else
        m_source = QRectF(pw * v.x() / frame.width(), ph * v.y() / frame.height(),
                          pw * v.width() / frame.width(), ph * v.height() / frame.height());
    update();
    placeObjectWidgets();
}

void LUEditEmapWidget::markWholeCanvas()
{
    // Each widget moved adds its old and new place to the window's region
    // to repaint, one at a time; with a hundred widgets moving that region
    // costs more to build and to clip the map's picture to than the
    // picture itself. Resizing the empty backdrop that covers the canvas
    // marks the whole canvas at once, and the moves that follow add
    // nothing to it. The canvas repaints whole at a pan or zoom step anyway.
    // The backdrop is one pixel taller than the canvas every other time
    // (that pixel is clipped away), so that each call is a resize; a hide
    // and show marked the same but made Qt look for the widget under the
    // pointer among all the canvas's children, twice a step.
    m_backdropTaller = !m_backdropTaller;
    m_backdrop->setGeometry(rect().adjusted(0, 0, 0, m_backdropTaller ? 1 : 0));
}

// Takes a snapshot of each placeable widget's point, corner and parking state, so that a pan or
// zoom step need not ask the widgets again. It holds bare pointers: code that adds, moves or
// deletes widgets calls placementsChanged() so that an outdated snapshot is not used.
void LUEditEmapWidget::collectPlacements(const QRect &near)
{
    m_placements.clear();
    const QList<Widget_emap_Object *> &widgets = m_overview->objects();
    m_placements.reserve(size_t(widgets.size()));
    for (Widget_emap_Object *widget : widgets) {
        const LUEmapObject *object = widget->emapObject();
        const bool parked = widget->parentWidget() == m_parking;
        // Hidden widgets and broken points are left where they are.
        if ((!parked && widget->isHidden()) || !object || !std::isfinite(object->CoordinateX) ||
            !std::isfinite(object->CoordinateY))
            continue;
        Placement place;
        place.widget = widget;
        place.x = object->CoordinateX;
        place.y = object->CoordinateY;
        place.corner = widget->pos();
        place.parked = parked;
        // Measured with the largest size a widget can reach, not its present one, so alarm marks
        // appearing later do not make the answer wrong.
        place.near = !parked && QRect(place.corner, WidestObject).intersects(near);
        m_placements.push_back(place);
    }
    m_placementsStale = false;
}

// Moves the object widgets to their points for the current view and target. Each one is left
// alone, moved, parked or collected for its return, and its snapshot entry is updated along with
// it so that the next step compares against the true corner.
void LUEditEmapWidget::placeObjectWidgets()
{
    // Wide enough that a parked widget widened by its alarm marks is still
    // off the canvas.
    const QRect near = rect().adjusted(-OffCanvasMargin, -OffCanvasMargin, OffCanvasMargin,
                                       OffCanvasMargin);
    // Taking a widget off the canvas and putting it back costs far more
    // than a step costs per widget left there: only widgets a whole canvas
    // away are taken off, so that panning to and fro or zooming in and out
    // again takes none off and puts none back.
    const int parkX = std::max(OffCanvasMargin, width());
    const int parkY = std::max(OffCanvasMargin, height());
    // On a canvas of 800 x 600 this spans x from -800 to 1600 and y from -600 to 1200. The margin
    // is at least OffCanvasMargin, so the kept area is not smaller than the near one even on a
    // tiny canvas.
    const QRect kept = rect().adjusted(-parkX, -parkY, parkX, parkY);
    if (m_placementsStale)
        collectPlacements(near);
    const QRectF v = m_overview->view();
    if (v.width() <= 0 || v.height() <= 0)
        return;
    bool wholeMarked = false;
    // Marks the canvas before the first visible move and not again in this step. When nothing
    // visible moves, the backdrop is not resized at all.
    const auto markOnce = [this, &wholeMarked] {
        if (!wholeMarked)
            markWholeCanvas();
        wholeMarked = true;
    };
    const Widget_emap_Object *selected = m_overview->selected();
    std::vector<std::pair<Widget_emap_Object *, QPoint>> coming;
    for (Placement &place : m_placements) {
        // The widget's corner lies PointOffset before the point: a point that maps to canvas x 400
        // gives a corner at 380.
        const QPoint corner(
            truncated(m_target.width() * (place.x - v.x()) / v.width() - PointOffset +
                      m_target.x()),
            truncated(m_target.height() * (place.y - v.y()) / v.height() - PointOffset +
                      m_target.y()));
        const bool nearNow = QRect(corner, WidestObject).intersects(near);
        if (place.parked) {
            // Only collected here, so that bringBack() has to list and sort the canvas's children
            // once for the whole step.
            if (nearNow) {
                coming.emplace_back(place.widget, corner);
                place.parked = false;
                place.corner = corner;
                place.near = true;
            }
            continue;
        }
        // A widget that goes far off the canvas leaves its children until
        // it comes near again. The selected one stays, since it may be
        // held by the mouse.
        if (!nearNow && place.widget != selected && !QRect(corner, WidestObject).intersects(kept)) {
            if (place.near)
                markOnce();
            // Both parents start at the canvas's origin in the snapshot's reckoning, so the corner
            // keeps its meaning. A new parent also hides the widget, which bringBack() undoes with
            // show().
            place.widget->setParent(m_parking);
            place.widget->move(corner);
            place.parked = true;
            place.corner = corner;
            place.near = false;
            continue;
        }
        // Most useful when a step changes the view by less than a pixel for this widget: no move
        // and no repaint.
        if (corner == place.corner)
            continue;
        // A widget off the canvas that stays off is left where it is: the
        // canvas clips it either way.
        if (!place.near && !nearNow)
            continue;
        markOnce();
        place.widget->move(corner);
        place.corner = corner;
        place.near = nearNow;
    }
    if (!coming.empty()) {
        markOnce();
        bringBack(coming);
    }
}

void LUEditEmapWidget::bringBack(const std::vector<std::pair<Widget_emap_Object *, QPoint>> &coming)
{
    // The objects on the canvas, lowest first: each one coming back goes
    // just under the lowest of them ranked above it, or under the overview,
    // so that objects keep the order they had before they left.
    std::vector<std::pair<quint64, QWidget *>> stacked;
    for (QObject *child : children())
        if (auto *widget = qobject_cast<Widget_emap_Object *>(child))
            stacked.emplace_back(widget->stackRank(), widget);
    std::sort(stacked.begin(), stacked.end());
    for (const auto &[widget, corner] : coming) {
        // Only the rank counts in the search below; the pointer is a filler.
        const std::pair<quint64, QWidget *> key(widget->stackRank(), nullptr);
        const auto above =
            std::upper_bound(stacked.begin(), stacked.end(), key,
                             [](const auto &a, const auto &b) { return a.first < b.first; });
        // The new parent has to come first, since stackUnder() works between siblings, and show()
        // is needed because setParent() hides the widget.
        widget->setParent(this);
        widget->move(corner);
        widget->stackUnder(above == stacked.end() ? static_cast<QWidget *>(m_overview)
                                                  : above->second);
        widget->show();
        // Put in at its sorted place, so the next widget coming back can be ranked against this
        // one too.
        stacked.insert(above, {widget->stackRank(), widget});
    }
}

// Draws the visible part of the picture scaled into m_target and the objects on top of it. An
// empty picture, target or source skips the picture but not the objects.
void LUEditEmapWidget::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    if (!m_picture.isNull() && !m_target.isEmpty() && !m_source.isEmpty())
        painter.drawPixmap(m_target, m_picture, m_source);
    paintObjects(painter, event->rect());
}

void LUEditEmapWidget::paintObjects(QPainter &painter, const QRect &dirty)
{
    // A pan or zoom step repaints every object in view; each one painting
    // itself costs a painter and a paint event of its own. The canvas
    // draws them here instead, lowest first, over its picture. What Qt
    // paints after this (the move panel, an object showing alarm marks)
    // must stay under the objects stacked above it: an object overlapping
    // such a widget below it paints itself, in its place among the
    // children. Only objects meeting the dirty rectangle are painted in
    // this pass, so only they are looked at.
    QVarLengthArray<QRect, 16> paintedLater;
    // children() keeps the stacking order, lowest first, which raise() and stackUnder() maintain;
    // the overlap test below depends on it.
    for (QObject *child : children()) {
        auto *widget = qobject_cast<QWidget *>(child);
        if (!widget || widget == m_backdrop || widget->isHidden() || widget->isWindow())
            continue;
        const QRect place = widget->geometry();
        if (!place.intersects(dirty))
            continue;
        auto *object = qobject_cast<Widget_emap_Object *>(widget);
        // An object with marks paints itself, and so does one that overlaps something painted
        // later. This carries on upwards: if A shows marks, B overlaps A and C overlaps B, then B
        // and C paint themselves too.
        bool itself = !object || object->showsMarks();
        for (qsizetype n = 0; !itself && n < paintedLater.size(); ++n)
            itself = place.intersects(paintedLater[n]);
        if (object) {
            // The flag is set either way, since an object drawn by the canvas in the last pass may
            // have to paint itself in this one.
            object->setPaintedByCanvas(!itself);
            if (!itself)
                object->paintOnParent(painter);
        }
        if (itself)
            paintedLater.append(place);
    }
}

// --- showing and closing ----------------------------------------------------

void LUEditEmapWidget::loadPicture()
{
    // Emptied first, so that a failed load or a missing map leaves a null picture and not the
    // previous map's. computeFitZoom() and paintEvent() both test for it.
    m_picture = QPixmap();
    if (LUEmap *map = shownMap())
        m_picture.load(map->Path);
}

void LUEditEmapWidget::setSlider(double percent)
{
    // Zoom commands go through the slider instead of setting m_zoom. The panel's valueChangedReq
    // leads to valueChangedRes(), which turns the percentage back into a factor. The slider holds
    // whole percents, so 45.67 becomes 45.
    m_movePanel->slider()->setValue(truncated(percent));
}

void LUEditEmapWidget::showPanels(int width)
{
    m_movePanel->move(10, 10);
    m_movePanel->show();
    if (m_zoom > 1e-12) {
        setSlider(m_zoom * 100);
    } else {
        // m_zoom is assigned after the slider is set, so an exact fit of 0.4567 stands and not the
        // slider's 0.45.
        setSlider(m_fit * 100);
        m_zoom = m_fit;
    }
    m_overview->move(width - m_overview->width(), height() - m_overview->height());
    m_overview->show();
    setObjectName(QStringLiteral("Emap_edit"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

// Opens the label's map in one of two ways. A saved zoom of 0 means the map has no view yet: it
// starts in edit mode, fitted to the canvas. Otherwise edit mode is off and loadMapObjects()
// brings back objects and view. The label is set first because shownMap() and loadPicture() read
// the map through it.
void LUEditEmapWidget::showMap(LUPicLable *label, int width, int height)
{
    m_label = label;
    LUEmap *map = shownMap();
    if (!map)
        return;
    map->inUse = true;
    // A zoom that cannot be a zoom is taken as none saved.
    const double saved = std::isfinite(map->ZoomRate) ? map->ZoomRate : -1;
    if (std::abs(saved) <= 1e-9) {
        m_editMode = true;
        m_overview->setMap(label);
        loadPicture();
        if (auto *page = qobject_cast<widget_Emap *>(parentWidget()))
            page->showNewMapButtons();
        computeFitZoom(width, height);
        showPanels(width);
        layoutAndResizeView(width, height);
    } else {
        m_zoom = saved > 1e-9 ? saved : m_fit;
        m_editMode = false;
        m_overview->setMap(label);
        loadPicture();
        computeFitZoom(width, height);
        showPanels(width);
        loadMapObjects(width, height);
    }
    // Object widgets created after the overview would lie above it otherwise.
    m_overview->raise();
    update();
}

// Creates the widget for a record and wires its presses to the canvas. It does not add the widget
// to the overview's object list; the caller does that, and without it the press handlers ignore
// the widget.
Widget_emap_Object *LUEditEmapWidget::addObjectWidget(LUEmapObject *object, bool parked)
{
    auto *widget = new Widget_emap_Object(object, parked ? m_parking : this);
    // Ranks only grow, so a later widget ranks above earlier ones, matching the order in which Qt
    // stacks new children.
    widget->setStackRank(++m_topRank);
    // The widget owns its record: both go together.
    object->setParent(widget);
    // The widget asks for the mode when it needs it, so a change of m_editMode does not have to be
    // passed on to each object.
    widget->setEditModeQuery([this] { return m_editMode; });
    connect(widget, &Widget_emap_Object::eMapObjectPress, this,
            &LUEditEmapWidget::ProcessEmapObjectPress);
    connect(widget, &Widget_emap_Object::eMapObjectDBPress, this,
            &LUEditEmapWidget::ProcessEmapObjectDBPress);
    return widget;
}

// Expects the map, its picture and m_fit to be in place already. It builds the widgets, looks up
// their channels, restores the saved view and then lays the canvas out, which puts the widgets on
// their points.
void LUEditEmapWidget::loadMapObjects(int width, int height)
{
    LUEmap *map = shownMap();
    const double saved = std::isfinite(map->ZoomRate) ? map->ZoomRate : -1;
    // Set again now that m_fit belongs to this picture: an unusable saved zoom becomes this map's
    // fit, and a saved 1.234, which the slider can hold only as 123, is restored in full.
    m_zoom = saved >= 0 ? saved : m_fit;
    // Only empties the list of pointers; the widgets themselves are deleted in closeMap().
    m_overview->objects().clear();
    const QList<LUEmapObject *> objects = EmapObjectTable().objectsOfMap(map->ID);
    QList<int> ids;
    for (LUEmapObject *object : objects) {
        // Placed at the first step, which brings those near the view onto
        // the canvas; a broken point has no place and shows where it is.
        const bool placeable =
            std::isfinite(object->CoordinateX) && std::isfinite(object->CoordinateY);
        Widget_emap_Object *widget = addObjectWidget(object, placeable);
        widget->show();
        m_overview->objects().append(widget);
        ids.append(int(object->ChannelID));
    }
    m_channels.clear();
    if (LUGroupsModel *groups = Service::getGroupsModel()) {
        const QMap<int, LUGroupChannel *> found = groups->channelsByIds(ids);
        for (auto it = found.cbegin(); it != found.cend(); ++it)
            m_channels.insert(it.key(), it.value());
    }
    const QRectF view(map->CoordinateX, map->CoordinateY, map->Width, map->Height);
    // A view with a broken number or no area could not be divided by later, so the whole frame is
    // shown in its place.
    const bool sound = std::isfinite(view.x()) && std::isfinite(view.y()) &&
                       std::isfinite(view.width()) && std::isfinite(view.height()) &&
                       view.width() > 0 && view.height() > 0;
    // Called before the view is set, as a step started from there would otherwise use the snapshot
    // of the earlier widgets.
    placementsChanged();
    m_overview->setView(sound ? view : m_overview->frameRect());
    layoutKeepingView(width, height);
}

// Saves the view and the objects' positions and takes the canvas back to showing no map. The order
// matters: the view and records are read while the overview and the widgets still exist, then the
// widgets are deleted, and the label goes last.
void LUEditEmapWidget::closeMap()
{
    LUEmap *map = shownMap();
    if (!map)
        return;
    {
        // One transaction spans the map's row and those of its objects; the block ends it before
        // the rest of the cleanup.
        DbTransaction transaction;
        const QRectF v = m_overview->view();
        map->ZoomRate = m_zoom;
        map->CoordinateX = v.x();
        map->CoordinateY = v.y();
        map->Width = v.width();
        map->Height = v.height();
        EmapTable().updateMap(map);
        map->inUse = false;
        EmapObjectTable objects;
        for (Widget_emap_Object *widget : std::as_const(m_overview->objects())) {
            const LUEmapObject *object = widget->emapObject();
            // A record with broken coordinates is not written, so its stored row stays as it was.
            if (object && std::isfinite(object->CoordinateX) &&
                std::isfinite(object->CoordinateY))
                objects.updateObject(object);
            widget->setParent(nullptr);
            // The record is the widget's child and goes with it, so object must not be used after
            // this.
            delete widget;
        }
    }
    // The list, the snapshot and the selection still point at deleted widgets and are cleared
    // together.
    m_overview->objects().clear();
    placementsChanged();
    m_overview->setSelected(nullptr);
    // With 0 here, showPanels() starts from the fit when the next map has no saved zoom.
    m_zoom = 0;
    m_label = nullptr;
}

// Copies the edited values into the shown record, so pointers to that record stay valid. The
// picture is loaded again because the path may be a new one. m_fit is computed anew, but m_zoom
// keeps its value.
void LUEditEmapWidget::reloadMap(const LUEmap *edited)
{
    LUEmap *map = shownMap();
    if (!map || !edited)
        return;
    *map = *edited;
    loadPicture();
    computeFitZoom(0, 0);
    m_overview->setMap(m_label);
    m_label->update();
    update();
}

// Forgets the map without saving anything and without deleting object widgets, unlike closeMap().
void LUEditEmapWidget::clearMap()
{
    m_zoom = 0;
    m_label = nullptr;
    m_picture = QPixmap();
    m_fit = 0;
}

void LUEditEmapWidget::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    m_backdrop->setGeometry(rect());
    // Matches the geometry just set, so the next markWholeCanvas() makes the backdrop one pixel
    // taller and is a real resize.
    m_backdropTaller = false;
    // The snapshot's near flags were worked out for the old canvas size.
    placementsChanged();
    computeFitZoom(0, 0);
    layoutAndResizeView(0, 0);
    m_overview->move(width() - m_overview->width(), height() - m_overview->height());
}

// --- zoom and pan -----------------------------------------------------------

void LUEditEmapWidget::valueChangedRes(int value)
{
    m_zoom = value / 100.0;
    layoutAndResizeView(0, 0);
}

void LUEditEmapWidget::largerres()
{
    // Steps by 7 percent. At a low zoom the step vanishes in whole percents: 10 grows to 10.7,
    // which is 10 again, so 4 is added and the slider goes to 14.
    int value = truncated(m_zoom * 1.07 * 100);
    if (value == truncated(m_zoom * 100))
        value += 4;
    m_movePanel->slider()->setValue(value);
}

void LUEditEmapWidget::smaller()
{
    // Needs no such correction, since cutting the fraction already helps downwards: 10 / 1.07 =
    // 9.35 becomes 9.
    setSlider(m_zoom / 1.07 * 100);
}

void LUEditEmapWidget::fullScreen()
{
    setSlider(m_fit * 100);
}

void LUEditEmapWidget::wheelEvent(QWheelEvent *event)
{
    if (event->angleDelta().y() >= 1)
        setSlider(m_zoom * 1.1 * 100);
    else
        setSlider(m_zoom / 1.1 * 100);
    event->accept();
}

// The four direction slots keep the view's size and shift it by 3 frame units. With a view 100
// wide on a target 800 wide, that moves the picture by 24 canvas pixels.
void LUEditEmapWidget::forwordToLeft()
{
    const QRectF v = m_overview->view();
    m_overview->moveView(v.width(), v.height(), -3, 0);
}

void LUEditEmapWidget::forwordToUp()
{
    const QRectF v = m_overview->view();
    m_overview->moveView(v.width(), v.height(), 0, -3);
}

void LUEditEmapWidget::forwordToDown()
{
    const QRectF v = m_overview->view();
    m_overview->moveView(v.width(), v.height(), 0, 3);
}

void LUEditEmapWidget::forwordToRight()
{
    const QRectF v = m_overview->view();
    m_overview->moveView(v.width(), v.height(), 3, 0);
}

// --- mouse ------------------------------------------------------------------

void LUEditEmapWidget::mousePressEvent(QMouseEvent *event)
{
    // A press that reaches the canvas itself drops the selection, and the buttons for the object
    // go with it.
    if (Widget_emap_Object *selected = m_overview->selected()) {
        selected->unselect();
        m_overview->setSelected(nullptr);
    }
    emit showEditEmapObjectButton(false, -1);
    const QPoint p = event->position().toPoint();
    const QWidget *frame = m_overview->frameWidget();
    const QRect overviewArea(width() - frame->width(), height() - frame->height(), frame->width(),
                             frame->height());
    if (overviewArea.contains(p)) {
        // -1 means that no drag of the picture is under way. A point inside the canvas has no
        // negative coordinate, so the two cannot be confused.
        m_anchorX = -1;
        m_anchorY = -1;
        event->ignore();
    } else if (rect().contains(p)) {
        m_anchorX = p.x();
        m_anchorY = p.y();
        event->accept();
    }
}

void LUEditEmapWidget::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint p = event->position().toPoint();
    // While an object is selected, moves go to it and do not pan the picture, even when it may not
    // be dragged.
    if (Widget_emap_Object *selected = m_overview->selected()) {
        LUEmapObject *object = selected->emapObject();
        if (selected->isSelected() && m_editMode && object && m_target.contains(QPointF(p))) {
            const QRectF v = m_overview->view();
            selected->move(p.x() - PointOffset, p.y() - PointOffset);
            // The widget was moved past the snapshot, whose corner for it is now wrong.
            placementsChanged();
            // The inverse of the placing formula, in frame units. Only the record in memory
            // changes here; closeMap() writes it to the table. m_target is known not to be empty,
            // because it contains the pointer.
            object->CoordinateX =
                v.x() + v.width() * std::trunc(p.x() - m_target.x()) / m_target.width();
            object->CoordinateY =
                v.y() + v.height() * std::trunc(p.y() - m_target.y()) / m_target.height();
        }
        event->ignore();
        return;
    }
    const QWidget *frame = m_overview->frameWidget();
    const QRect overviewArea(width() - frame->width(), height() - frame->height(), frame->width(),
                             frame->height());
    // With room to spare on both axes the whole picture is visible and there is nothing to pan.
    const bool fits = width() > m_picture.width() * m_zoom && height() > m_picture.height() * m_zoom;
    if (!overviewArea.contains(p) && m_anchorX != -1 && m_anchorY != -1 &&
        std::abs(m_fit) > 1e-10 && !fits && rect().contains(p) && width() > 0 && height() > 0) {
        const QRectF v = m_overview->view();
        // Pointer pixels are scaled to frame units: dragging 80 pixels to the left on a canvas 800
        // wide with a view 100 wide moves the view by 10.
        m_overview->moveView(v.width(), v.height(), (m_anchorX - p.x()) * v.width() / width(),
                             (m_anchorY - p.y()) * v.height() / height());
        // The anchor follows the pointer, so the next event adds only the distance since this one.
        m_anchorX = p.x();
        m_anchorY = p.y();
    }
    event->ignore();
}

// childAt() gives the innermost child, perhaps a label inside an object, so the search climbs
// towards the canvas. A widget missing from the overview's list does not count.
Widget_emap_Object *LUEditEmapWidget::objectWidgetAt(const QPoint &point) const
{
    for (QWidget *child = childAt(point); child; child = child->parentWidget()) {
        if (child == this)
            break;
        if (auto *widget = qobject_cast<Widget_emap_Object *>(child))
            if (m_overview->objects().contains(widget))
                return widget;
    }
    return nullptr;
}

void LUEditEmapWidget::mouseReleaseEvent(QMouseEvent *event)
{
    Widget_emap_Object *widget = objectWidgetAt(event->position().toPoint());
    if (!widget || !widget->emapObject())
        return;
    const QRectF v = m_overview->view();
    const LUEmapObject *object = widget->emapObject();
    // The position is passed relative to the view's corner, as dropEvent() and addHotRegion() do.
    m_overview->storeObjectPosition(object->CoordinateX - v.x(), object->CoordinateY - v.y(),
                                    widget);
    placementsChanged();
    event->accept();
}

void LUEditEmapWidget::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit modifyMapReq();
}

// --- channel drops ----------------------------------------------------------

bool LUEditEmapWidget::fromChannelTree(const QObject *source) const
{
    // Compares identity, not type. A drag from another application has no source object and fails
    // here.
    return source && m_channelSource && source == m_channelSource.data();
}

void LUEditEmapWidget::dragEnterEvent(QDragEnterEvent *event)
{
    if (fromChannelTree(event->source()) && m_editMode) {
        event->setDropAction(Qt::MoveAction);
        event->accept();
        return;
    }
    // Told on entry and not in dragMoveEvent(), which arrives again and again while the pointer
    // moves.
    emapNotice(465);
    event->ignore();
}

void LUEditEmapWidget::dragMoveEvent(QDragMoveEvent *event)
{
    if (fromChannelTree(event->source()) && m_editMode && m_target.contains(event->position())) {
        event->setDropAction(Qt::MoveAction);
        event->accept();
        return;
    }
    event->ignore();
}

void LUEditEmapWidget::dropEvent(QDropEvent *event)
{
    const QPoint p = event->position().toPoint();
    LUEmap *map = shownMap();
    // Tested again at the drop itself: the mode, the map or the pointer's place may differ from
    // the last move.
    if (!fromChannelTree(event->source()) || !m_editMode || !map ||
        !m_target.contains(QPointF(p))) {
        event->ignore();
        return;
    }
    // The ID comes as 64 bits from the drag data, while m_channels and the map index use int.
    // Values outside that range are refused below before they are cut down.
    qint64 id = 0;
    LUGroupChannel *channel = LUEmapTreeView::channelIdOf(event->mimeData(), &id)
                                  ? findChannel(id)
                                  : nullptr;
    // One hot spot per channel and map.
    if (!channel || id < INT_MIN || id > INT_MAX || hasChannelHotSpot(id)) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::MoveAction);
    event->accept();

    auto *object = new LUEmapObject;
    object->Type = LUEmapObject::HotSpot;
    object->ChannelID = channel->ID;
    object->EmapID = map->ID;
    object->LinkMapID = 0;
    object->Name = channel->Name;
    // The point goes in frame units from the start: even a point the view's
    // origin is not stored at again stays on the picture.
    const QPointF point = framePoint(QPointF(p));
    object->CoordinateX = point.x();
    object->CoordinateY = point.y();
    // The channel counts as placed only once its hot spot exists.
    if (!EmapObjectTable().insertObject(object)) {
        delete object;
        emapNotice(466);
        emit showEditEmapObjectButton(true, 0);
        return;
    }
    channel->onEmap = true;
    if (LUGroupsModel *groups = Service::getGroupsModel())
        groups->updateChannelItem(channel);
    if (LUEMapsModel *maps = Service::getEMapsModel())
        maps->addChannelMap(int(channel->ID), int(map->ID));

    // From here on the row exists. The widget takes over the record and joins the object list,
    // then becomes the selection, so it can be dragged at once.
    Widget_emap_Object *widget = addObjectWidget(object);
    m_overview->objects().append(widget);
    if (Widget_emap_Object *previous = m_overview->selected())
        previous->unselect();
    widget->select();
    m_overview->setSelected(widget);
    // Puts the object's point, not its corner, under the pointer.
    widget->move(p.x() - PointOffset, p.y() - PointOffset);
    widget->show();
    raiseObject(widget);
    const QRectF v = m_overview->view();
    m_overview->storeObjectPosition(point.x() - v.x(), point.y() - v.y(), widget);
    placementsChanged();
    // Without this entry a double click on the new hot spot would find no channel until the map is
    // opened again.
    m_channels.insert(int(channel->ID), channel);
    emit showEditEmapObjectButton(true, 0);
}

// --- objects ----------------------------------------------------------------

void LUEditEmapWidget::raiseObject(Widget_emap_Object *widget)
{
    widget->raise();
    // The rank changes along with the real stacking order, so a widget that is parked and brought
    // back returns to the top and not to its old place.
    widget->setStackRank(++m_topRank);
    // Raised last, as the overview has to stay above the objects.
    m_overview->raise();
}

// Moves the selection without marking the new widget; callers that want the mark call its select()
// themselves. Null is allowed and leaves nothing selected.
void LUEditEmapWidget::select(Widget_emap_Object *widget)
{
    if (Widget_emap_Object *previous = m_overview->selected())
        previous->unselect();
    m_overview->setSelected(widget);
}

// The widget is known only through sender(), so this works as a slot and not as a plain call.
void LUEditEmapWidget::ProcessEmapObjectPress()
{
    auto *widget = qobject_cast<Widget_emap_Object *>(sender());
    if (!widget || !m_overview->objects().contains(widget))
        return;
    select(widget);
    widget->hideAlarmMarks();
    raiseObject(widget);
    const LUEmapObject *object = widget->emapObject();
    // -1 stands for an object without a record, the same value that is sent when nothing is
    // selected.
    emit showEditEmapObjectButton(m_editMode, object ? object->Type : -1);
    widget->select();
    emit pressEmaoObjectReq(object ? int(object->ChannelID) : 0);
}

// What a double click does depends on mode and kind: in edit mode it opens the modify dialog, on a
// hot region it asks for the linked map, and on a hot spot it opens the channel's live video. The
// video needs the live view right and a device whose login state is 0.
void LUEditEmapWidget::ProcessEmapObjectDBPress()
{
    auto *widget = qobject_cast<Widget_emap_Object *>(sender());
    if (!widget || !m_overview->objects().contains(widget))
        return;
    const LUEmapObject *object = widget->emapObject();
    if (m_editMode) {
        select(widget);
        modifyEmapObject();
        return;
    }
    if (!object)
        return;
    if (object->Type == LUEmapObject::HotRegion) {
        hide();
        emit jumpTOTargetMap(int(object->LinkMapID), false);
        return;
    }
    if (object->Type != LUEmapObject::HotSpot)
        return;
    LUGroupChannel *channel = m_channels.value(int(object->ChannelID));
    if (!channel)
        return;
    const LUCurUserRight *rights = Service::getCurUserRight();
    if (!rights || !rights->canLiveView(channel->ID)) {
        emapNotice(1482);
        return;
    }
    // A virtual channel is judged by its real device, since that one's login state counts.
    const LUDevice *device =
        channel->isVirtual ? channel->realDevice.data() : channel->ownerDevice();
    if (!device || device->getLoginState() != 0) {
        emapNotice(463);
        return;
    }
    // One popup at a time: while it is open, further double clicks do nothing.
    if (m_popup)
        return;
    QWidget *content = VideoPopup::create(channel);
    if (!content)
        return;
    auto *dialog = new Dialog_Base(content, languageText(464));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &Dialog_Base::sendCloseReq, this, &LUEditEmapWidget::delDialog);
    m_popup = dialog;
    dialog->activateWindow();
    dialog->show();
}

void LUEditEmapWidget::delDialog()
{
    // Only forgets the pointer; the dialog deletes itself through WA_DeleteOnClose.
    m_popup = nullptr;
}

void LUEditEmapWidget::closeVideoPopup()
{
    if (m_popup) {
        delete m_popup.data();
        m_popup = nullptr;
    }
}

// Changes the widget alone, as a preview while the modify dialog is open; the record keeps the old
// colour for restore().
void LUEditEmapWidget::updateEmapObjectColor(QString colourName)
{
    if (Widget_emap_Object *selected = m_overview->selected())
        selected->setColor(EmapColours::colour(colourName));
}

void LUEditEmapWidget::updateEmapObjectName(QString name)
{
    if (Widget_emap_Object *selected = m_overview->selected())
        selected->setName(name);
}

// Lets the user change the selected object's name and colour with a live preview. The record is
// changed only after the database has accepted a copy, so a cancel or a failure can take the
// preview back from the record.
void LUEditEmapWidget::modifyEmapObject()
{
    m_editMode = true;
    Widget_emap_Object *selected = m_overview->selected();
    if (!selected) {
        emapNotice(454);
        return;
    }
    LUEmapObject *object = selected->emapObject();
    if (!object) {
        emapNotice(457);
        return;
    }
    auto *form = new Widget_emap_modify_object(object);
    connect(form, &Widget_emap_modify_object::textColorChange, this,
            &LUEditEmapWidget::updateEmapObjectColor);
    connect(form, &Widget_emap_modify_object::objectNameChange, this,
            &LUEditEmapWidget::updateEmapObjectName);
    const QString title = object->Type == LUEmapObject::HotSpot     ? languageText(458)
                          : object->Type == LUEmapObject::HotRegion ? languageText(459)
                                                                    : QString();
    Dialog_Base dialog(form, title);
    const int result = dialog.exec();
    // The selection may have gone while the dialog ran.
    if (!m_overview->objects().contains(selected) || selected->emapObject() != object)
        return;
    const auto restore = [selected, object] {
        selected->setColor(EmapColours::colour(object->ColorName));
        selected->setName(object->Name);
    };
    if (result == -1) {
        restore();
        return;
    }
    // Written from a copy: if the update fails, the record still holds the stored name and colour.
    LUEmapObject copy;
    copy = *object;
    copy.Name = form->newName();
    copy.ColorName = form->colourName();
    if (!EmapObjectTable().updateObject(&copy)) {
        // The widget shows what is stored, not what was only previewed.
        restore();
        emapNotice(453);
        return;
    }
    object->Name = copy.Name;
    object->ColorName = copy.ColorName;
    selected->setColor(EmapColours::colour(copy.ColorName));
    selected->setName(copy.Name);
    selected->updateToolTip();
}

// The list, the snapshot and the selection let go of the widget before it is deleted, so none of
// them keeps a dangling pointer. The record goes with the widget.
void LUEditEmapWidget::removeObjectWidget(Widget_emap_Object *widget)
{
    m_overview->objects().removeAll(widget);
    placementsChanged();
    if (m_overview->selected() == widget)
        m_overview->setSelected(nullptr);
    widget->setParent(nullptr);
    delete widget;
}

// redraw tells the groups model to refresh the channel's item; it is false when the tree's rows
// are already gone.
void LUEditEmapWidget::clearChannelFlag(LUGroupChannel *channel, bool redraw)
{
    if (!channel)
        return;
    channel->onEmap = false;
    if (!redraw)
        return;
    if (LUGroupsModel *groups = Service::getGroupsModel())
        groups->updateChannelItem(channel);
}

// Deletes the selected object after a confirmation. The row goes first, and if that fails widget
// and record stay as they were.
void LUEditEmapWidget::deleteEmapObject()
{
    Widget_emap_Object *selected = m_overview->selected();
    if (!selected || !selected->emapObject()) {
        emapNotice(454);
        return;
    }
    LUEmapObject *object = selected->emapObject();
    Dialog_Base confirm(
        new Widget_ConfirmBox(languageText(object->Type == LUEmapObject::HotRegion ? 456 : 455)),
        languageText(1633));
    // Here 0 is the confirming result, unlike the 1 that addHotRegion() waits for.
    if (confirm.exec() != 0)
        return;
    if (!m_overview->objects().contains(selected) || selected->emapObject() != object)
        return;
    if (!EmapObjectTable().deleteObject(object))
        return;
    m_overview->objects().removeAll(selected);
    placementsChanged();
    // Copied out while the record still exists.
    const int channelId = int(object->ChannelID);
    LUGroupChannel *channel = m_channels.value(channelId);
    LUEMapsModel *maps = Service::getEMapsModel();
    const LUEmap *map = shownMap();
    // A channel may have hot spots on several maps, so its flag is cleared only when
    // removeChannelMap() returns true for this one.
    if (object->Type == LUEmapObject::HotSpot && channel && maps && map &&
        maps->removeChannelMap(channelId, int(map->ID)))
        clearChannelFlag(channel, true);
    if (object->Type == LUEmapObject::HotSpot)
        m_channels.remove(channelId);
    // Must come last, since it deletes the record that the lines above still read.
    removeObjectWidget(selected);
    emit showEditEmapObjectButton(false, -1);
}

void LUEditEmapWidget::deleteEmapObject(QList<int> channelIds)
{
    // The tree's rows went, and with them every hot spot of those channels
    // on every map: the index forgets them whether a map is shown or not.
    bool cleared = false;
    for (const int id : std::as_const(channelIds)) {
        if (LUEMapsModel *maps = Service::getEMapsModel())
            maps->removeChannelMap(id, -1);
        // take() removes the entry as well, so the canvas does not keep a pointer to a channel
        // that is going away.
        if (LUGroupChannel *channel = m_channels.take(id))
            clearChannelFlag(channel, false);
        // A copy of the list, because removeObjectWidget() takes entries out of the original
        // during the loop.
        const QList<Widget_emap_Object *> widgets = m_overview->objects();
        for (auto it = widgets.crbegin(); it != widgets.crend(); ++it) {
            const LUEmapObject *object = (*it)->emapObject();
            if (!object || object->Type != LUEmapObject::HotSpot || object->ChannelID != id)
                continue;
            if (m_overview->selected() == *it) {
                (*it)->unselect();
                cleared = true;
            }
            removeObjectWidget(*it);
        }
    }
    if (cleared)
        emit showEditEmapObjectButton(false, -1);
}

// Drops the channels from the index and clears their flags with a redraw, but leaves the object
// widgets alone.
void LUEditEmapWidget::deleteEmapUpdateTree(QList<int> channelIds)
{
    for (const int id : std::as_const(channelIds)) {
        if (LUEMapsModel *maps = Service::getEMapsModel())
            maps->removeChannelMap(id, -1);
        if (LUGroupChannel *channel = m_channels.take(id))
            clearChannelFlag(channel, true);
    }
}

// Returns true only for a channel known to the shown map; its flag is then cleared and its tree
// item refreshed.
bool LUEditEmapWidget::releaseChannel(int channelId)
{
    LUGroupChannel *channel = m_channels.take(channelId);
    if (!channel)
        return false;
    clearChannelFlag(channel, true);
    return true;
}

void LUEditEmapWidget::selectChannelHotSpot(int channelId)
{
    const LUEmap *map = shownMap();
    Widget_emap_Object *found = nullptr;
    for (Widget_emap_Object *widget : std::as_const(m_overview->objects())) {
        const LUEmapObject *object = widget->emapObject();
        if (object && map && object->ChannelID == channelId && object->EmapID == map->ID) {
            found = widget;
            break;
        }
    }
    // Called with null when the channel has no hot spot here, which clears the old selection.
    select(found);
    if (found)
        found->select();
}

bool LUEditEmapWidget::hasChannelHotSpot(qint64 channelId) const
{
    for (const Widget_emap_Object *widget : m_overview->objects()) {
        const LUEmapObject *object = widget->emapObject();
        if (object && object->Type == LUEmapObject::HotSpot && object->ChannelID == channelId)
            return true;
    }
    return false;
}

void LUEditEmapWidget::addHotRegion()
{
    LUEmap *map = shownMap();
    if (!map)
        return;
    QList<LUEmap *> candidates = EmapTable().linkableMaps(map->ID);
    // Frees the candidate maps on every way out. The form works on the same records, so they have
    // to live until its rows have been read.
    const auto cleanup = qScopeGuard([&candidates] { qDeleteAll(candidates); });
    if (candidates.isEmpty()) {
        emapNotice(460);
        return;
    }
    auto *form = new Widget_emap_addHotRegion(m_label, candidates);
    Dialog_Base dialog(form, languageText(461));
    if (dialog.exec() != 1 || !shownMap())
        return;
    const QList<LUEmap *> chosen = form->maps();
    // The middle of the visible picture, in whole pixels, so that the stored point and the
    // widget's integer position agree.
    const QPointF centre(truncated(m_target.x() + m_target.width() * 0.5),
                         truncated(m_target.y() + m_target.height() * 0.5));
    const QPointF point = framePoint(centre);
    const QRectF v = m_overview->view();
    // Covers the inserts of all ticked rows. A row that fails is reported and skipped, and the
    // loop goes on with the next.
    DbTransaction transaction;
    for (const int row : form->tickedRows()) {
        if (row < 0 || row >= chosen.size())
            continue;
        auto *object = new LUEmapObject;
        object->EmapID = map->ID;
        object->LinkMapID = chosen.at(row)->ID;
        object->Type = LUEmapObject::HotRegion;
        const QTableWidgetItem *name =
            form->mapsTable()->item(row, Widget_emap_addHotRegion::NameColumn);
        object->Name = name ? name->text() : QString();
        object->ColorName = form->colourNameAt(row);
        object->ChannelID = 0;
        object->CoordinateX = point.x();
        object->CoordinateY = point.y();
        if (!EmapObjectTable().insertObject(object)) {
            delete object;
            emapNotice(462);
            continue;
        }
        Widget_emap_Object *widget = addObjectWidget(object);
        m_overview->objects().append(widget);
        // Each new region gets the same place, so several lie on top of each other with the last
        // one uppermost, ready to be dragged apart.
        widget->move(int(centre.x()) - PointOffset, int(centre.y()) - PointOffset);
        widget->show();
        raiseObject(widget);
        m_overview->storeObjectPosition(point.x() - v.x(), point.y() - v.y(), widget);
        placementsChanged();
        emit showEditEmapObjectButton(true, 1);
    }
}

// --- alarms -----------------------------------------------------------------

void LUEditEmapWidget::processArrivedAlarm(Model_Alarm *alarm, LUGroupChannel *channel)
{
    if (!shownMap() || !channel || !alarm)
        return;
    // The loop does not stop at the first match, so each hot spot of the channel on this map shows
    // the alarm.
    for (Widget_emap_Object *widget : std::as_const(m_overview->objects())) {
        const LUEmapObject *object = widget->emapObject();
        if (object && object->Type == LUEmapObject::HotSpot && object->ChannelID == channel->ID)
            widget->showAlarm(alarm);
    }
}

void LUEditEmapWidget::ProcessClearAllAlarmReq()
{
    if (!shownMap())
        return;
    for (Widget_emap_Object *widget : std::as_const(m_overview->objects()))
        widget->hideAlarmMarks();
}

// Needs no test for a shown map: closeMap() empties the list, and the loop then does nothing.
void LUEditEmapWidget::clearAllAlarm()
{
    for (Widget_emap_Object *widget : std::as_const(m_overview->objects()))
        widget->stopAlarm();
}
