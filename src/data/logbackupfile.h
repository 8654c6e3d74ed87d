#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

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

enum class Status {
    Read,       // the entries of a backup file
    Unreadable, // the file cannot be opened
    Malformed,  // not well-formed XML
    OtherRoot,  // well-formed, but not a backup: no entries
};

struct Contents
{
    Status status = Status::Unreadable;
    // New plain records (only the six fields set); the caller owns them.
    QList<LULogStruct *> logs;
};

// The entries of the root's "Log" elements up to the first other element;
// a field given twice keeps the later text, a missing one stays empty.
// Entries are only handed out for a well-formed document.
Contents read(const QString &path);
Contents parse(QIODevice *device);

} // namespace LogBackupFile
