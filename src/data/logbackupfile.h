#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>

class LULogStruct;
class QIODevice;

// The log backup file: the shown log entries as XML, root "Logs", one "Log"
// per entry with six text fields (time, content, user, group, group device,
// channel). Written and read here only; the pages merely choose the file.
namespace LogBackupFile {

// The name a chosen file name is saved under: ".xml" is added unless the
// name already ends with it, in any letter case.
QString withXmlSuffix(const QString &name);

// The document of these entries, in their order.
QByteArray toXml(const QList<const LULogStruct *> &logs);

// Replaces the file with the document. False when it cannot be written; a
// failed write leaves the file that was there (or none), never part of one.
bool write(const QString &path, const QList<const LULogStruct *> &logs);

// Why a file shows no entries. The bounds are core/inputbounds.h's.
enum class Status {
    Read,              // the entries of a backup file
    Unreadable,        // the file cannot be opened (error says why)
    Malformed,         // not well-formed XML (line, column and error say where)
    OtherRoot,         // well-formed, but not a backup: no entries (root names it)
    TooLarge,          // more bytes than LogBackup::MaxFileSize
    TooManyEntries,    // more entries than LogBackup::MaxEntries
    TooManyAttributes, // an element with more than MaxAttributes
    FieldTooLong,      // a field's text longer than LogBackup::MaxFieldLength
    TooDeep,           // elements nested deeper than LogBackup::MaxDepth
    Cancelled,         // the progress function said stop
};

struct Contents
{
    Status status = Status::Unreadable;
    // New plain records (only the six fields set); the caller owns them.
    // They live on the thread that read them.
    QList<LULogStruct *> logs;
    // Where the reading stopped, for a malformed file or a bound.
    qint64 line = 0;
    qint64 column = 0;
    QString error;
    // The name of the document's outermost element.
    QString root;
};

// Told the share of the file read (0-100) now and then; false stops the
// reading (Status::Cancelled).
using Progress = std::function<bool(int percent)>;

// The entries of the root's "Log" elements up to the first other element;
// a field given twice keeps the later text, a missing one stays empty.
// Entries are only handed out for a well-formed document within the
// bounds; the reading stops at the first bound passed, so a hostile file
// costs no more than a file at the bounds. Runs on any thread.
Contents read(const QString &path, const Progress &progress = {});
Contents parse(QIODevice *device, const Progress &progress = {});

} // namespace LogBackupFile
