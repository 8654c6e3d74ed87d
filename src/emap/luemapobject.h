#pragma once

#include <QObject>
#include <QString>

// One object placed on a map: a channel's hot spot (Type 0, ChannelID) or a
// hot region leading to another map (Type 1, LinkMapID). Its point is in
// units of the overview's 210 x 180 frame.
class LUEmapObject : public QObject
{
    Q_OBJECT
public:
    enum Kind : quint8 { HotSpot = 0, HotRegion = 1 };

    explicit LUEmapObject(QObject *parent = nullptr);
    LUEmapObject &operator=(const LUEmapObject &other);

    qint64 ID = 0;
    double CoordinateX = 0;
    double CoordinateY = 0;
    quint8 Type = 0;
    qint64 EmapID = 0;
    qint64 ChannelID = -1;
    qint64 LinkMapID = -1;
    QString Name;
    QString ColorName = QStringLiteral("Black");
};
