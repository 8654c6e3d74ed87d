#pragma once

#include <QMutex>
#include <QObject>
#include <QVector>

// Geometry of the analytics rules of one channel, as the device connection
// object parsed them; all values are signed 16-bit picture coordinates.
struct PeaLine // a perimeter or line-crossing rule's line with its marks
{
    qint16 x1, y1, x2, y2, mx, my, ax, ay, bx, by;
};
struct PeaArea // a perimeter rule's area: four groups of four values
{
    qint16 values[16];
};
struct OscArea // an object-detection area
{
    qint16 values[4];
};
static_assert(sizeof(PeaLine) == 20 && sizeof(PeaArea) == 32 && sizeof(OscArea) == 8,
              "analytics record layouts");

// The analytics overlay of one channel, between the device connection object
// that replaces it (GUI thread) and the players' draw callbacks that read it
// (their drawing threads). Each pair is swapped and read as one unit, so a
// reader never mixes the lines of one report with the areas of another;
// the vectors are shared, so holding a lock costs no copy. The store never
// holds both of its locks at once; callers that hold the device's lock take
// it first.
class LUInAnalysis : public QObject
{
    Q_OBJECT
public:
    explicit LUInAnalysis(QObject *parent = nullptr);

    void setPeaData(const QVector<PeaLine> &lines, const QVector<PeaArea> &areas);
    void setOscData(const QVector<OscArea> &areas);
    void getPeaData(QVector<PeaLine> &lines, QVector<PeaArea> &areas) const;
    void getOscData(QVector<OscArea> &areas) const;
    bool hasPeaData() const;
    bool hasOscData() const;

private:
    QVector<PeaLine> mPeaLines;
    QVector<PeaArea> mPeaAreas;
    QVector<OscArea> mOscAreas;
    mutable QMutex mPeaMutex;
    mutable QMutex mOscMutex;
};
