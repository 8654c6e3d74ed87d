#pragma once

#include <QObject>
#include <QString>

// One electronic map: its picture and the view it was last closed with, in
// units of the overview's 210 x 180 frame (ZoomRate 0: never closed).
class LUEmap : public QObject
{
    Q_OBJECT
public:
    explicit LUEmap(QObject *parent = nullptr);
    LUEmap(const QString &name, const QString &path, QObject *parent = nullptr);
    // Copies carry the stored values only: the in-use flag is the shown
    // map's, never its copy's.
    LUEmap(const LUEmap &other);
    LUEmap &operator=(const LUEmap &other);

    qint64 ID = 0;
    QString Name;
    QString Path;
    double ZoomRate = 0;
    double CoordinateX = 0;
    double CoordinateY = 0;
    double Width = 0;
    double Height = 0;
    // Set while the map is shown; not stored.
    bool inUse = false;
};
