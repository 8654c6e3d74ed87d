#pragma once

#include <QString>
#include <QStringList>

#include <functional>

// What a toast needs to know about the files it links to. The suffix lists
// and the snapshot naming are those of the local recording files; playing a
// record opens the client's own local file player, which the main window
// registers once it exists.
namespace ToastFiles {

QStringList pictureSuffixes();
QStringList videoSuffixes();
QStringList logSuffixes();
// The picture beside a record file: the same path ending in ".png".
QString snapshotPathOfRecord(const QString &recordPath);

using RecordPlayer = std::function<void(const QString &path, qint64 startPosition)>;
void setRecordPlayer(RecordPlayer player);
// Plays a record in the client; false when no player is registered.
bool playRecord(const QString &path);

} // namespace ToastFiles
