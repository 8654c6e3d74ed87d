#pragma once

// How the device users and network pages read the records a device sends
// (parameters 505 and 511), apart from their widgets: texts end at their
// zero or at their field's end, and nothing is read outside the record.

#include <QByteArray>
#include <QString>

namespace AccountRecords {

// An account's name (9 bytes), and its password or confirmation: 8 bytes,
// or 32 on devices with long passwords.
QString name(const QByteArray &record);
QString password(const QByteArray &record, bool longPasswords);
QString confirmation(const QByteArray &record, bool longPasswords);
// A one-byte choice shown as row 0 or 1; any other value shows no row (-1).
int choiceRow(const QByteArray &record, int offset);

// An address of the network record as the page shows it ("a.b.c.d");
// empty when its four bytes are not all inside the record.
QString dotted(const QByteArray &block, int offset);

} // namespace AccountRecords
