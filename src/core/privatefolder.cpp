#include "privatefolder.h"

#include "logcategories.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Takes the rights of group and others off a folder the user owns, as an
// older build may have left it (0755).
void tighten(const QString &folder)
{
    const QByteArray native = QFile::encodeName(folder);
    struct stat st;
    if (::stat(native.constData(), &st) != 0 || st.st_uid != ::geteuid() ||
        !(st.st_mode & (S_IRWXG | S_IRWXO)))
        return;
    if (::chmod(native.constData(), st.st_mode & 07700) != 0)
        qCWarning(lcCore) << "folder" << folder << "stays open to other users:" << strerror(errno);
}

} // namespace

bool makePrivateFolder(const QString &path)
{
    const QString folder = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    if (QFileInfo(folder).isDir()) {
        tighten(folder);
        return true;
    }
    const QString above = QFileInfo(folder).absolutePath();
    if (above != folder && !QDir().mkpath(above))
        return false;
    // The umask can only take rights away: 0700 stays 0700 or less.
    if (::mkdir(QFile::encodeName(folder).constData(), S_IRWXU) == 0)
        return true;
    if (errno != EEXIST || !QFileInfo(folder).isDir())
        return false;
    tighten(folder);
    return true;
}
