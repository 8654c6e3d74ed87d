/*
 * Builds maps and copies their stored values; the copy constructor goes through the assignment, so
 * both carry the same fields.
 */
#include "luemap.h"

LUEmap::LUEmap(QObject *parent) : QObject(parent) {}

LUEmap::LUEmap(const QString &name, const QString &path, QObject *parent)
    : QObject(parent), Name(name), Path(path)
{}

LUEmap::LUEmap(const LUEmap &other) : QObject(nullptr)
{
    *this = other;
}

LUEmap &LUEmap::operator=(const LUEmap &other)
{
    if (this == &other)
        return *this;
    // The target keeps its own QObject parent, since only these values are copied.
    ID = other.ID;
    Name = other.Name;
    Path = other.Path;
    ZoomRate = other.ZoomRate;
    CoordinateX = other.CoordinateX;
    CoordinateY = other.CoordinateY;
    Width = other.Width;
    Height = other.Height;
    return *this;
}
