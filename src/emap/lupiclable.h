#pragma once

#include <QLabel>
#include <QPointer>
#include <QSize>

class LUEmap;

// The picture of one map in the grid; it carries the map and asks for it to
// be opened on a double-click. The picture is decoded once per Path and
// size: reloading an unchanged map costs nothing.
class LUPicLable : public QLabel
{
    Q_OBJECT
public:
    explicit LUPicLable(LUEmap *map, QWidget *parent = nullptr);

    LUEmap *emap() const { return m_map; }
    // Shows the map's picture scaled to width x height (0: square),
    // ignoring its aspect. A missing or unreadable picture gives a toast and
    // no picture, once until its Path changes.
    void loadPicture(int width, int height = 0);

signals:
    void editPiclableRequest(LUPicLable *label, bool history);

protected:
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    QPointer<LUEmap> m_map;
    QString m_loadedPath;
    QSize m_loadedSize;
};
