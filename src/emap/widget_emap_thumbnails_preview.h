#pragma once

#include <QList>
#include <QPixmap>
#include <QRectF>
#include <QWidget>

class LUPicLable;
class QToolButton;
class Widget_emap_Object;

// The overview in the map canvas's bottom right corner: the whole picture
// shrunk into a 210 x 180 frame with the visible part drawn over it as a
// rectangle the user drags to pan. The rectangle and the objects' points
// are in units of that frame. It also keeps the canvas's object widgets
// and the selected one.
class widget_emap_thumbnails_preview : public QWidget
{
    Q_OBJECT
public:
    explicit widget_emap_thumbnails_preview(QWidget *parent = nullptr);
    ~widget_emap_thumbnails_preview() override;

    void setMap(LUPicLable *label);
    // Sets the view's size (both 0: the whole frame) and moves it, kept
    // inside the frame.
    void moveView(double width, double height, double dx, double dy);
    void refresh();
    // Stores an object's point given relative to the view's origin; a point
    // on the origin, above or left of it is not stored.
    void storeObjectPosition(double dx, double dy, Widget_emap_Object *object);

    QWidget *frameWidget() const { return m_frame; }
    QToolButton *panelButton() const { return m_button; }
    QRectF view() const { return m_view; }
    void setView(const QRectF &view) { m_view = view; }
    QRectF frameRect() const;
    LUPicLable *mapLabel() const { return m_label; }
    QPixmap picture() const { return m_picture; }

    QList<Widget_emap_Object *> &objects() { return m_objects; }
    const QList<Widget_emap_Object *> &objects() const { return m_objects; }
    Widget_emap_Object *selected() const { return m_selected; }
    void setSelected(Widget_emap_Object *object) { m_selected = object; }

signals:
    void updateEditEmapRequest();

public slots:
    void showPanel(bool checked);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void paintFrame();
    void afterMouse(QEvent *event);

    QToolButton *m_button = nullptr;
    QRectF m_view;
    int m_anchorX = 0;
    int m_anchorY = 0;
    Widget_emap_Object *m_selected = nullptr;
    QList<Widget_emap_Object *> m_objects;
    QWidget *m_frame = nullptr;
    LUPicLable *m_label = nullptr;
    QPixmap m_picture;
    // The picture shrunk to the frame once: a large map repaints cheaply.
    QPixmap m_scaled;
};
