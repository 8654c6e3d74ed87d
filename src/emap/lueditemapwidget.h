#pragma once

#include <QList>
#include <QMap>
#include <QPixmap>
#include <QPointer>
#include <QRectF>
#include <QWidget>

#include <utility>
#include <vector>

class Dialog_Base;
class LUEmap;
class LUEmapObject;
class LUGroupChannel;
class LUPicLable;
class Model_Alarm;
class QPainter;
class Widget_emap_movePanel;
class Widget_emap_Object;
class widget_emap_thumbnails_preview;

// The canvas of the map page: one map's picture at a zoom, panned with the
// move panel, the wheel, drags and the overview, with one object widget
// per hot spot and hot region over it. In edit mode it takes channels
// dragged from its page's tree and lets objects be moved, renamed,
// recoloured and deleted; in view mode a hot spot opens its channel's live
// video and a hot region leads to its map. Alarms of the shown map's
// channels blink on their hot spots.
//
// Object points and the view are kept in units of the overview's frame, so
// they stay on the picture whatever its size, the canvas's or the zoom.
class LUEditEmapWidget : public QWidget
{
    Q_OBJECT
public:
    explicit LUEditEmapWidget(QWidget *parent = nullptr);
    ~LUEditEmapWidget() override;

    // Width and height are the size the canvas is about to have.
    void showMap(LUPicLable *label, int width, int height);
    // Writes the shown map's view and objects back and empties the canvas.
    void closeMap();
    void reloadMap(const LUEmap *edited);
    // Forgets the shown map without writing (it was deleted).
    void clearMap();
    LUPicLable *currentPicLable() const;

    bool editMode() const { return m_editMode; }
    void setEditMode(bool on) { m_editMode = on; }

    void selectChannelHotSpot(int channelId);
    bool hasChannelHotSpot(qint64 channelId) const;
    bool releaseChannel(int channelId);
    void closeVideoPopup();
    Dialog_Base *videoPopup() const;

    // The only widget channel drags are taken from: the page's own tree.
    void setChannelSource(QWidget *tree);
    LUGroupChannel *channelOf(int channelId) const;

    double zoom() const { return m_zoom; }
    double fitZoom() const { return m_fit; }
    QRectF targetRect() const { return m_target; }
    QRectF sourceRect() const { return m_source; }
    QPixmap picture() const { return m_picture; }
    Widget_emap_movePanel *movePanel() const { return m_movePanel; }
    widget_emap_thumbnails_preview *overview() const { return m_overview; }
    QList<Widget_emap_Object *> objectWidgets() const;
    Widget_emap_Object *selectedObject() const;

    // Where the point of an object at a frame position lies on the canvas.
    QPointF canvasPoint(double x, double y) const;
    // The frame position of a canvas point.
    QPointF framePoint(const QPointF &canvas) const;

    void computeFitZoom(double width, double height);
    void layoutAndResizeView(double width, double height);
    void layoutKeepingView(double width, double height);
    void placeObjectWidgets();

signals:
    void pressEmaoObjectReq(int channelId);
    void showEditEmapObjectButton(bool edit, int type);
    void jumpTOTargetMap(int mapId, bool history);
    void modifyMapReq();

public slots:
    void forwordToLeft();
    void forwordToUp();
    void forwordToDown();
    void forwordToRight();
    void fullScreen();
    void largerres();
    void smaller();
    void valueChangedRes(int value);
    void deleteEmapObject();
    void deleteEmapObject(QList<int> channelIds);
    void modifyEmapObject();
    void deleteEmapUpdateTree(QList<int> channelIds);
    void processArrivedAlarm(Model_Alarm *alarm, LUGroupChannel *channel);
    void ProcessClearAllAlarmReq();
    void updateEmapObjectColor(QString colourName);
    void updateEmapObjectName(QString name);
    void addHotRegion();
    void clearAllAlarm();
    void updateEditEmapRes();
    void ProcessEmapObjectPress();
    void ProcessEmapObjectDBPress();
    void delDialog();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    void layout(double width, double height, bool resizeView);
    void showPanels(int width);
    void loadMapObjects(int width, int height);
    void loadPicture();
    void setSlider(double percent);
    Widget_emap_Object *addObjectWidget(LUEmapObject *object, bool parked = false);
    void raiseObject(Widget_emap_Object *widget);
    Widget_emap_Object *objectWidgetAt(const QPoint &point) const;
    void select(Widget_emap_Object *widget);
    void removeObjectWidget(Widget_emap_Object *widget);
    void clearChannelFlag(LUGroupChannel *channel, bool redraw);
    bool fromChannelTree(const QObject *source) const;
    LUEmap *shownMap() const;
    void collectPlacements(const QRect &near);
    void bringBack(const std::vector<std::pair<Widget_emap_Object *, QPoint>> &coming);
    void markWholeCanvas();
    void paintObjects(QPainter &painter, const QRect &dirty);
    void placementsChanged() { m_placementsStale = true; }

    QMap<int, QPointer<LUGroupChannel>> m_channels;
    bool m_editMode = false;
    QPointer<Dialog_Base> m_popup;
    QPointer<LUPicLable> m_label;
    double m_zoom = 1.0;
    QPixmap m_picture;
    double m_fit = 0;
    int m_anchorX = -1;
    int m_anchorY = -1;
    QRectF m_target;
    QRectF m_source;
    Widget_emap_movePanel *m_movePanel = nullptr;
    widget_emap_thumbnails_preview *m_overview = nullptr;
    QPointer<QWidget> m_channelSource;
    // An empty widget under everything else, covering the canvas.
    QWidget *m_backdrop = nullptr;
    bool m_backdropTaller = false;
    // A hidden widget holding the objects far out of view, so that Qt's
    // walks over the canvas's children at each repaint and move see only
    // the objects near the view, not every object of a large map.
    QWidget *m_parking = nullptr;
    // The rank the next raised object gets.
    quint64 m_topRank = 0;

    // Each shown object widget's frame point and where it was last put, in
    // one compact list: a pan or zoom step reads the list and touches only
    // the widgets that show or come into view, not every widget of the map.
    // Gathered again after anything adds, removes or moves an object.
    struct Placement
    {
        Widget_emap_Object *widget = nullptr;
        double x = 0;
        double y = 0;
        QPoint corner;
        bool near = false;
        bool parked = false;
    };
    std::vector<Placement> m_placements;
    bool m_placementsStale = true;
};
