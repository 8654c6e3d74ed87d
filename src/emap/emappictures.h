#pragma once

#include <QString>

// The folder "E-Map" beside the user's settings file, which holds a copy of
// every map picture, and the one way a typed map name becomes a file there.
namespace EmapPictures {

// The folder, with a trailing "/".
QString folder();
// Creates the folder with its parents when missing.
bool makeFolder();

// The typed name as a file base name: no "/", "\", control characters or
// leading dots, at most MaxNameLength characters. Empty when nothing is left.
QString fileBaseName(const QString &typedName);
constexpr int MaxNameLength = 100;

// A free path in the folder for base name and suffix: "base.suffix", else
// the first free "base(n).suffix" from n = 1. Never a file that exists.
QString freeTarget(const QString &baseName, const QString &suffix);

// Whether the path names a file inside the folder (after resolving ".."
// and links): only those pictures are the client's to delete.
bool isInsideFolder(const QString &path);

enum class CopyResult { Copied, SourceUnreadable, NoFolder, CopyFailed };
// Copies the source picture into the folder under a free name for the base
// name; target receives the new path on success.
CopyResult copyIn(const QString &source, const QString &baseName, QString *target);

// Deletes a picture only when it lies inside the folder.
bool removePicture(const QString &path);

} // namespace EmapPictures
