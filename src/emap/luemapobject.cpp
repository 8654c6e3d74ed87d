/*
 * Copies one map object's values into another field by field, the ID included, because QObject has
 * no assignment; the target keeps its own parent.
 */
#include "luemapobject.h"

LUEmapObject::LUEmapObject(QObject *parent) : QObject(parent) {}

LUEmapObject &LUEmapObject::operator=(const LUEmapObject &other)
{
    if (this == &other)
        return *this;
    ID = other.ID;
    CoordinateX = other.CoordinateX;
    CoordinateY = other.CoordinateY;
    Type = other.Type;
    EmapID = other.EmapID;
    ChannelID = other.ChannelID;
    LinkMapID = other.LinkMapID;
    Name = other.Name;
    ColorName = other.ColorName;
    return *this;
}
