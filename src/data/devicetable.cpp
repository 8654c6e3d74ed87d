/*
 * Stores devices in TDevice and keeps their passwords sealed there, while the LUDevice objects
 * hold them in clear. Inserting and modifying share one path: keyKind picks the columns that
 * identify the device, prepareRow checks that key where needed and seals the password, and then
 * the row is written. Loading runs the other way and opens each password. The calls of an object
 * share m_db.query, so a result must be read or finished before the next statement runs on it.
 */
#include "devicetable.h"

#include "data/devicepasswordcipher.h"
#include "data/sqlstatement.h"
#include "device/ludevice.h"

#include <QDebug>

#include <atomic>

namespace {
// Shared by the whole process and atomic, because objects may be made on several threads.
std::atomic<bool> schemaChecked{false};

enum class KeyKind { Name, CloudId, AddressPort };

// The order of the tests is the precedence: a virtual device goes by its name even when it also
// has a cloud ID, and address and port count only when neither of the others applies.
KeyKind keyKind(const LUDevice *device)
{
    if (device->IsVirtualDevice)
        return KeyKind::Name;
    if (!device->DeviceID.isEmpty())
        return KeyKind::CloudId;
    return KeyKind::AddressPort;
}

// "WHERE ..." of the device's key and its values.
QString keyCondition(KeyKind kind)
{
    switch (kind) {
    case KeyKind::Name:
        return QStringLiteral("Name = ?");
    case KeyKind::CloudId:
        return QStringLiteral("DeviceID = ?");
    case KeyKind::AddressPort:
        break;
    }
    // The placeholders here must match the values of keyValues in number and order for each kind.
    return QStringLiteral("Address = ? AND Port = ?");
}

QVariantList keyValues(KeyKind kind, const LUDevice *device)
{
    switch (kind) {
    case KeyKind::Name:
        return {device->Name};
    case KeyKind::CloudId:
        return {device->DeviceID};
    case KeyKind::AddressPort:
        break;
    }
    return {device->Address, int(device->Port)};
}

// -1 error, 0 free, 1 taken.
int keyTaken(QSqlQuery &query, KeyKind kind, const LUDevice *device)
{
    // The search does not leave out the device's own row, so for a stored device with an unchanged
    // key it would answer 1.
    if (!execBound(query, QStringLiteral("SELECT ID FROM TDevice WHERE ") + keyCondition(kind),
                   keyValues(kind, device)))
        return -1;
    return query.next() ? 1 : 0;
}
// Done when the key is free (or needs no check) and the password is sealed
// for storing.
int prepareRow(QSqlQuery &query, KeyKind kind, const LUDevice *device, bool checkKey,
               QString *password)
{
    // The key is checked before the password is sealed, so a duplicate is reported without
    // touching the key file. A password that cannot be sealed counts as DatabaseError, and no row
    // is written.
    if (checkKey) {
        const int taken = keyTaken(query, kind, device);
        if (taken != 0)
            return taken < 0 ? DeviceTable::DatabaseError : DeviceTable::Duplicate;
    }
    return DevicePasswordCipher::encrypt(device->Password, password) ? DeviceTable::Done
                                                                     : DeviceTable::DatabaseError;
}
} // namespace

DeviceTable::DeviceTable()
{
    // A false result leaves the flag unset, so the next object made runs the check again.
    if (!schemaChecked.load())
        schemaChecked.store(upgradeSchema());
}

bool DeviceTable::upgradeSchema()
{
    // Quiet on purpose: a missing column is the expected case here.
    QSqlQuery probe(m_db);
    // This tests for the column, not for rows: it succeeds on an empty table too.
    if (probe.exec(QStringLiteral("SELECT FactoryType FROM TDevice LIMIT 1")))
        return true;
    if (!probe.exec(QStringLiteral("ALTER TABLE TDevice ADD FactoryType INTEGER")))
        return true;
    // The new column is NULL in existing rows until this gives them 0.
    return probe.exec(QStringLiteral("UPDATE TDevice SET FactoryType = 0"));
}

int DeviceTable::insertDevice(LUDevice *device)
{
    QString password;
    // A new device has no row of its own yet, so any match is a real duplicate and the check is
    // always asked for.
    const int ready = prepareRow(m_db.query, keyKind(device), device, true, &password);
    if (ready != Done)
        return ready;
    // The sealed text is bound in place of device->Password, which stays clear in the object.
    // ChannelNum is widened to 64 bits so that large unsigned values do not turn negative.
    if (!execBound(
            m_db.query,
            QStringLiteral("INSERT INTO TDevice(Name, Address, DeviceID, IDType, Port, User, "
                           "Password, ChannelNum, IsVirtualDevice, FactoryType) "
                           "VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
            {device->Name, device->Address, device->DeviceID, device->IDType, int(device->Port),
             device->User, password, qint64(device->ChannelNum), int(device->IsVirtualDevice),
             device->FactoryType}))
        return DatabaseError;
    // The ID must be taken before the shared query runs another statement.
    device->ID = m_db.query.lastInsertId().toLongLong();
    return Done;
}

int DeviceTable::modifyDevice(LUDevice *device)
{
    // The kind comes from the device as edited, not from its row. A device that just got a cloud
    // ID is compared by DeviceID, finds the stored one different and has its new key checked.
    const KeyKind kind = keyKind(device);
    QString storedColumns;
    switch (kind) {
    case KeyKind::Name:
        storedColumns = QStringLiteral("Name");
        break;
    case KeyKind::CloudId:
        storedColumns = QStringLiteral("DeviceID");
        break;
    case KeyKind::AddressPort:
        storedColumns = QStringLiteral("Address, Port");
        break;
    }
    if (!execBound(m_db.query,
                   QStringLiteral("SELECT %1 FROM TDevice WHERE ID = ?").arg(storedColumns),
                   {device->ID}))
        return DatabaseError;
    // No row with this ID means there is nothing to update.
    if (!m_db.query.next())
        return DatabaseError;
    // Only a changed key is looked up, as an unchanged one would find this very row and be refused
    // as Duplicate. Changing just User skips the lookup; changing the port from 8000 to 8001 on a
    // device without cloud ID runs it.
    bool keyChanged = false;
    switch (kind) {
    case KeyKind::Name:
        keyChanged = m_db.query.value(0).toString() != device->Name;
        break;
    case KeyKind::CloudId:
        keyChanged = m_db.query.value(0).toString() != device->DeviceID;
        break;
    case KeyKind::AddressPort:
        keyChanged = m_db.query.value(0).toString() != device->Address ||
                     m_db.query.value(1).toInt() != int(device->Port);
        break;
    }
    // Ends the SELECT, whose values were compared above, before the same query is used again.
    m_db.query.finish();
    QString password;
    const int ready = prepareRow(m_db.query, kind, device, keyChanged, &password);
    if (ready != Done)
        return ready;
    // The password is sealed anew on each update, so its stored text changes even when the
    // password did not. The ID is bound last, for the WHERE clause.
    if (!execBound(m_db.query,
                   QStringLiteral("UPDATE TDevice SET Name = ?, Address = ?, DeviceID = ?, "
                                  "IDType = ?, Port = ?, User = ?, Password = ?, ChannelNum = ?, "
                                  "IsVirtualDevice = ?, FactoryType = ? WHERE ID = ?"),
                   {device->Name, device->Address, device->DeviceID, device->IDType,
                    int(device->Port), device->User, password, qint64(device->ChannelNum),
                    int(device->IsVirtualDevice), device->FactoryType, device->ID}))
        return DatabaseError;
    return Done;
}

int DeviceTable::renameDevice(LUDevice *device, const QString &name)
{
    // Writes only the row; device->Name keeps its old value until the caller sets it.
    return execBound(m_db.query, QStringLiteral("UPDATE TDevice SET Name = ? WHERE ID = ?"),
                     {name, device->ID})
               ? Done
               : DatabaseError;
}

bool DeviceTable::deleteDevice(LUDevice *device)
{
    return execBound(m_db.query, QStringLiteral("DELETE FROM TDevice WHERE ID = ?"), {device->ID});
}

QList<LUDevice *> DeviceTable::loadDevices()
{
    QList<LUDevice *> devices;
    // A failed query gives an empty list, which looks the same as a table without devices. The
    // indexes below follow this column list, which differs from the INSERT order: Name is 8 here.
    if (!execBound(m_db.query,
                   QStringLiteral("SELECT ID, Address, DeviceID, IDType, Port, User, Password, "
                                  "ChannelNum, Name, IsVirtualDevice, FactoryType FROM TDevice")))
        return devices;
    while (m_db.query.next()) {
        auto *device = new LUDevice(nullptr);
        device->ID = m_db.query.value(0).toLongLong();
        device->Address = m_db.query.value(1).toString();
        device->DeviceID = m_db.query.value(2).toString();
        device->IDType = m_db.query.value(3).toInt();
        device->Port = quint16(m_db.query.value(4).toLongLong());
        device->User = m_db.query.value(5).toString();
        // An undecryptable password is left empty; the login then fails and
        // the user enters it again.
        DevicePasswordCipher::decrypt(m_db.query.value(6).toString(), &device->Password);
        device->ChannelNum = quint32(m_db.query.value(7).toLongLong());
        device->Name = m_db.query.value(8).toString();
        device->IsVirtualDevice = m_db.query.value(9).toInt() != 0;
        device->FactoryType = m_db.query.value(10).toInt();
        devices.append(device);
    }
    return devices;
}
