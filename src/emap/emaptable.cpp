/*
 * Stores and loads maps as rows of TEmap, together with the removal of the objects that depend on
 * a map. The list methods run a SELECT with the columns of MapColumns, and readMaps() turns the
 * open result into records. Each statement uses the same query object, so a result must be read
 * before the next one runs.
 */
#include "emaptable.h"

#include "luemap.h"

#include "data/sqlstatement.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

namespace {
// readMaps() reads by position, so this order and its indexes 0 to 7 belong together.
const QString MapColumns =
    QStringLiteral("ID, Name, Path, ZoomRate, CoordinateX, CoordinateY, Width, Height");
}

double EmapTable::stored(double value)
{
    // Goes through text and back: 1234.5678 becomes 1234.57.
    return QString::number(value, 'g', 6).toDouble();
}

bool EmapTable::insertMap(LUEmap *map)
{
    if (!map)
        return false;
    // Only name and path are written; zoom and view take the columns' defaults until updateMap()
    // is called.
    if (!execBound(m_db.query, QStringLiteral("INSERT INTO TEmap(Name, Path) VALUES(?, ?)"),
                   {map->Name, map->Path}))
        return false;
    map->ID = m_db.query.lastInsertId().toLongLong();
    return true;
}

bool EmapTable::updateMap(const LUEmap *map)
{
    if (!map)
        return false;
    return execBound(m_db.query,
                     QStringLiteral("UPDATE TEmap SET Name = ?, Path = ?, ZoomRate = ?, "
                                    "CoordinateX = ?, CoordinateY = ?, Width = ?, Height = ? "
                                    "WHERE ID = ?"),
                     {map->Name, map->Path, stored(map->ZoomRate), stored(map->CoordinateX),
                      stored(map->CoordinateY), stored(map->Width), stored(map->Height), map->ID});
}

bool EmapTable::deleteMap(const LUEmap *map)
{
    if (!map)
        return false;
    // The schema cascades, but a database of another origin may not: the
    // objects go explicitly, in the same transaction as the map.
    const bool own = m_db.beginTransaction();
    // The chain stops at the first failure. numRowsAffected() speaks of the last statement, the
    // one on TEmap, so a map that has no row counts as a failure even when objects were deleted.
    const bool done =
        execBound(m_db.query,
                  QStringLiteral("DELETE FROM TEmapObject WHERE EmapID = ? OR LinkMapID = ?"),
                  {map->ID, map->ID}) &&
        execBound(m_db.query, QStringLiteral("DELETE FROM TEmap WHERE ID = ?"), {map->ID}) &&
        m_db.query.numRowsAffected() > 0;
    // A transaction not begun here is neither committed nor rolled back here; the caller gets the
    // plain result.
    if (!own)
        return done;
    if (done && m_db.endTransaction())
        return true;
    // Reached after a failed statement and after a failed commit alike, so the deleted objects
    // come back with the map.
    m_db.rollbackTransaction();
    return false;
}

// Reads the rows of the statement just run; the caller becomes the owner of the records.
QList<LUEmap *> EmapTable::readMaps()
{
    QList<LUEmap *> maps;
    while (m_db.query.next()) {
        auto *map = new LUEmap;
        map->ID = m_db.query.value(0).toLongLong();
        map->Name = m_db.query.value(1).toString();
        map->Path = m_db.query.value(2).toString();
        map->ZoomRate = m_db.query.value(3).toDouble();
        map->CoordinateX = m_db.query.value(4).toDouble();
        map->CoordinateY = m_db.query.value(5).toDouble();
        map->Width = m_db.query.value(6).toDouble();
        map->Height = m_db.query.value(7).toDouble();
        maps.append(map);
    }
    return maps;
}

QList<LUEmap *> EmapTable::allMaps()
{
    if (!execBound(m_db.query, QStringLiteral("SELECT ") + MapColumns +
                                   QStringLiteral(" FROM TEmap ORDER BY ID")))
        return {};
    return readMaps();
}

// mapId is bound twice: once to find the regions on this map, once to leave the map itself out.
QList<LUEmap *> EmapTable::linkableMaps(qint64 mapId)
{
    // NOT EXISTS rather than NOT IN: a region whose LinkMapID is NULL would
    // make NOT IN exclude every map.
    if (!execBound(m_db.query,
                   QStringLiteral("SELECT ") + MapColumns +
                       QStringLiteral(" FROM TEmap a WHERE NOT EXISTS (SELECT 1 FROM TEmapObject "
                                      "b WHERE b.EmapID = ? AND b.Type = 1 AND b.LinkMapID = "
                                      "a.ID) AND a.ID <> ? ORDER BY a.ID"),
                   {mapId, mapId}))
        return {};
    return readMaps();
}
