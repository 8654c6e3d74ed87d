/*
 * Supplies file suffixes and snapshot paths, and passes records to one player function shared by
 * the whole process.
 */
#include "toastfiles.h"

#include "core/editionflags.h"
#include "core/settings.h"

namespace ToastFiles {

namespace {
RecordPlayer &recordPlayer()
{
    // Starts empty, so playRecord returns false until setRecordPlayer has been called.
    static RecordPlayer player;
    return player;
}
} // namespace

QStringList pictureSuffixes()
{
    // Lower case and without the dot, as Widget_Popup compares them.
    return {QStringLiteral("jpg"), QStringLiteral("png"), QStringLiteral("bmp"),
            QStringLiteral("tiff")};
}

QStringList videoSuffixes()
{
    const QString first =
        Service::getSettings()->editionFlag(EditionFlag::AviRecords) ? QStringLiteral("avi") : QStringLiteral("rf");
    // Clips follow "file/RecordType", which may choose mp4.
    return {first, QStringLiteral("avi"), QStringLiteral("264"), QStringLiteral("mp4")};
}

QStringList logSuffixes()
{
    return {QStringLiteral("txt"), QStringLiteral("xml")};
}

QString snapshotPathOfRecord(const QString &recordPath)
{
    // The dot is kept: "a/b.rf" is cut to "a/b." and becomes "a/b.png".
    return recordPath.left(recordPath.lastIndexOf(QLatin1Char('.')) + 1) + QStringLiteral("png");
}

void setRecordPlayer(RecordPlayer player)
{
    // Replaces any earlier player; an empty function unregisters it.
    recordPlayer() = std::move(player);
}

bool playRecord(const QString &path)
{
    if (!recordPlayer())
        return false;
    recordPlayer()(path, 0);
    return true;
}

} // namespace ToastFiles
