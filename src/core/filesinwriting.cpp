#include "filesinwriting.h"

#include <QDir>
#include <QFileInfo>

FilesInWriting *FilesInWriting::instance()
{
    static FilesInWriting files;
    return &files;
}

QString FilesInWriting::key(const QString &path)
{
    // Writers and the file page reach one file by differently spelled
    // paths (separators, "..", relative to the working folder).
    return QDir::cleanPath(QFileInfo(QDir::fromNativeSeparators(path)).absoluteFilePath());
}

void FilesInWriting::add(const QString &path)
{
    if (path.isEmpty())
        return;
    QMutexLocker locker(&m_lock);
    ++m_files[key(path)];
}

void FilesInWriting::drop(const QString &path)
{
    if (path.isEmpty())
        return;
    QMutexLocker locker(&m_lock);
    const auto found = m_files.find(key(path));
    if (found == m_files.end())
        return;
    if (--found.value() <= 0)
        m_files.erase(found);
}

bool FilesInWriting::contains(const QString &path) const
{
    if (path.isEmpty())
        return false;
    QMutexLocker locker(&m_lock);
    return m_files.contains(key(path));
}

void FilesInWriting::Hold::hold(const QStringList &paths)
{
    // Added before the old ones are dropped: a file that stays held is
    // never unprotected in between.
    for (const QString &path : paths)
        instance()->add(path);
    release();
    m_paths = paths;
}

void FilesInWriting::Hold::release()
{
    for (const QString &path : std::as_const(m_paths))
        instance()->drop(path);
    m_paths.clear();
}
