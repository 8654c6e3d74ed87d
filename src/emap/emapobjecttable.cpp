/*
 * Reads and writes map objects, hot spots and hot regions, as rows of TEmapObject. One target
 * column is used per kind: targetColumn() picks its name and targetOf() the matching value, and
 * both must agree. The list methods run a SELECT on the shared query and then walk its result, so
 * a result has to be read before the next statement runs on the same table object.
 */
#include "emapobjecttable.h"

#include "emaptable.h"
#include "luemapobject.h"

#include "data/sqlstatement.h"

#include <QSqlQuery>
#include <QVariant>

namespace {
// readObjects() takes the values by position, so this order and its indexes 0 to 8 must change
// together.
const QString ObjectColumns = QStringLiteral(
    "SELECT ID, CoordinateX, CoordinateY, Type, EmapID, ChannelID, LinkMapID, Name, ColorName "
    "FROM TEmapObject");

// The column that names what the object stands for, by its kind.
QString targetColumn(quint8 type)
{
    switch (type) {
    case LUEmapObject::HotSpot:
        return QStringLiteral("ChannelID");
    case LUEmapObject::HotRegion:
        return QStringLiteral("LinkMapID");
    }
    // An unknown kind gives an empty name, which the insert and the update take as a refusal
    // before they build any SQL.
    return {};
}

qint64 targetOf(const LUEmapObject *object)
{
    // Kinds other than the hot spot fall to LinkMapID; the callers have already turned away
    // unknown ones through targetColumn().
    return object->Type == LUEmapObject::HotSpot ? object->ChannelID : object->LinkMapID;
}
} // namespace

bool EmapObjectTable::insertObject(LUEmapObject *object)
{
    if (!object)
        return false;
    const QString column = targetColumn(object->Type);
    if (column.isEmpty())
        return false;
    // A placeholder can stand for a value but not for a column, so the name is joined into the
    // text; it is one of two fixed strings. The other target column is not mentioned and takes its
    // default.
    if (!execBound(
            m_db.query,
            QStringLiteral("INSERT INTO TEmapObject(CoordinateX, CoordinateY, Type, EmapID, ") +
                column + QStringLiteral(", Name, ColorName) VALUES(?, ?, ?, ?, ?, ?, ?)"),
            {EmapTable::stored(object->CoordinateX), EmapTable::stored(object->CoordinateY),
             int(object->Type), object->EmapID, targetOf(object), object->Name, object->ColorName}))
        return false;
    // Read before the query runs another statement, which would replace the last row ID.
    object->ID = m_db.query.lastInsertId().toLongLong();
    return true;
}

bool EmapObjectTable::updateObject(const LUEmapObject *object)
{
    if (!object)
        return false;
    const QString column = targetColumn(object->Type);
    if (column.isEmpty())
        return false;
    return execBound(m_db.query,
                     QStringLiteral("UPDATE TEmapObject SET CoordinateX = ?, CoordinateY = ?, "
                                    "Type = ?, EmapID = ?, ") +
                         column + QStringLiteral(" = ?, Name = ?, ColorName = ? WHERE ID = ?"),
                     {EmapTable::stored(object->CoordinateX),
                      EmapTable::stored(object->CoordinateY), int(object->Type), object->EmapID,
                      targetOf(object), object->Name, object->ColorName, object->ID});
}

bool EmapObjectTable::deleteObject(const LUEmapObject *object)
{
    if (!object)
        return false;
    return execBound(m_db.query, QStringLiteral("DELETE FROM TEmapObject WHERE ID = ?"),
                     {object->ID});
}

// Works on whatever result m_db.query currently holds, with the columns of ObjectColumns. The
// caller must have run the SELECT successfully and becomes the owner of the records.
QList<LUEmapObject *> EmapObjectTable::readObjects()
{
    QList<LUEmapObject *> objects;
    while (m_db.query.next()) {
        auto *object = new LUEmapObject;
        object->ID = m_db.query.value(0).toLongLong();
        object->CoordinateX = m_db.query.value(1).toDouble();
        object->CoordinateY = m_db.query.value(2).toDouble();
        object->Type = quint8(m_db.query.value(3).toUInt());
        object->EmapID = m_db.query.value(4).toLongLong();
        // The target that does not fit the kind is set to 0, even when the row holds a value
        // there, so a region does not look like a channel's hot spot.
        object->ChannelID =
            object->Type == LUEmapObject::HotSpot ? m_db.query.value(5).toLongLong() : 0;
        object->LinkMapID =
            object->Type == LUEmapObject::HotRegion ? m_db.query.value(6).toLongLong() : 0;
        object->Name = m_db.query.value(7).toString();
        object->ColorName = m_db.query.value(8).toString();
        objects.append(object);
    }
    return objects;
}

QList<LUEmapObject *> EmapObjectTable::objectsOfMap(qint64 mapId)
{
    if (!execBound(m_db.query, ObjectColumns + QStringLiteral(" WHERE EmapID = ? ORDER BY ID"),
                   {mapId}))
        return {};
    return readObjects();
}

// The filter is a non-null ChannelID, not the Type column.
QList<LUEmapObject *> EmapObjectTable::channelObjects()
{
    if (!execBound(m_db.query,
                   ObjectColumns + QStringLiteral(" WHERE ChannelID NOTNULL ORDER BY ID")))
        return {};
    return readObjects();
}

// There is no DISTINCT: a channel with two rows on map 7 gives 7 twice.
QList<int> EmapObjectTable::mapIdsOfChannel(int channelId)
{
    QList<int> ids;
    if (!execBound(m_db.query,
                   QStringLiteral("SELECT EmapID FROM TEmapObject WHERE ChannelID = ? ORDER BY ID"),
                   {channelId}))
        return ids;
    while (m_db.query.next())
        ids.append(m_db.query.value(0).toInt());
    return ids;
}

QList<int> EmapObjectTable::allChannelIds()
{
    QList<int> ids;
    if (!execBound(m_db.query, QStringLiteral("SELECT ChannelID FROM TEmapObject ORDER BY ID")))
        return ids;
    while (m_db.query.next())
        ids.append(m_db.query.value(0).toInt());
    return ids;
}
