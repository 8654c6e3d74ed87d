/*
 * Manages the picture files kept in the E-Map folder: it cleans typed names, finds free paths,
 * copies pictures in and deletes them. copyIn() ties the steps together and reports which one
 * failed, while removePicture() relies on isInsideFolder() before it touches a file.
 */
#include "emappictures.h"

#include "core/settings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace EmapPictures {

QString folder()
{
    const QString settings = appSettingsFileName();
    // Cut at the last slash: "/a/b/c.ini" gives "/a/b/E-Map/".
    return settings.left(settings.lastIndexOf(QLatin1Char('/'))) + QStringLiteral("/E-Map/");
}

bool makeFolder()
{
    return QDir().mkpath(folder());
}

QString fileBaseName(const QString &typedName)
{
    QString name;
    for (const QChar c : typedName) {
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') ||
            c.category() == QChar::Other_Control || c.category() == QChar::Other_Format)
            continue;
        name.append(c);
    }
    name = name.trimmed();
    while (name.startsWith(QLatin1Char('.')))
        name.remove(0, 1);
    // Trimmed again because removing dots can expose a space: ".. plan" becomes " plan" and then
    // "plan".
    name = name.trimmed().left(MaxNameLength);
    return name;
}

QString freeTarget(const QString &baseName, const QString &suffix)
{
    const QString dot = suffix.isEmpty() ? QString() : QStringLiteral(".") + suffix;
    QString path = folder() + baseName + dot;
    // exists() follows links and is false for a broken one, so links are tested separately.
    for (int n = 1; QFileInfo::exists(path) || QFileInfo(path).isSymLink(); ++n)
        path = folder() + baseName + QStringLiteral("(%1)").arg(n) + dot;
    return path;
}

bool isInsideFolder(const QString &path)
{
    const QString root = QFileInfo(folder()).canonicalFilePath();
    const QString file = QFileInfo(path).canonicalFilePath();
    // The added slash keeps a neighbour such as "E-Map2" from matching. A missing file has an
    // empty canonical path and fails too.
    return !root.isEmpty() && !file.isEmpty() && file.startsWith(root + QLatin1Char('/'));
}

CopyResult copyIn(const QString &source, const QString &baseName, QString *target)
{
    // Opened just to tell an unreadable source from later failures, before a folder is created.
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        return CopyResult::SourceUnreadable;
    in.close();
    if (!makeFolder())
        return CopyResult::NoFolder;
    const QString path = freeTarget(baseName, QFileInfo(source).suffix());
    // QFile::copy() does not overwrite, so a file that appears at this path meanwhile makes the
    // copy fail.
    if (!QFile::copy(source, path))
        return CopyResult::CopyFailed;
    // The copy takes over the source's permissions; a read-only source would leave a read-only
    // picture.
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                    QFileDevice::ReadUser | QFileDevice::WriteUser |
                                    QFileDevice::ReadOther);
    if (target)
        *target = path;
    return CopyResult::Copied;
}

bool removePicture(const QString &path)
{
    return isInsideFolder(path) && QFile::remove(QFileInfo(path).canonicalFilePath());
}

} // namespace EmapPictures
