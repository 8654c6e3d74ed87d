/*
 * Picks the pictures of playback buttons and falls back to text where a picture is missing.
 */
#include "mediaui/playbackicons.h"

#include "core/editionflags.h"
#include "core/iconpath.h"
#include "core/settings.h"

#include <QAbstractButton>
#include <QFileInfo>
#include <QIcon>
#include <QToolButton>

namespace playback {

void setButtonIcon(QAbstractButton *button, const QString &icon, const QString &text)
{
    const QString path = iconPath(icon);
    // QIcon does not report a missing file, so the path is tested before the icon is built.
    if (QFileInfo::exists(path)) {
        button->setIcon(QIcon(path));
        button->setText(QString());
        return;
    }
    button->setIcon(QIcon());
    button->setText(text);
    // A tool button shows only its icon by default, so the text would stay hidden without this
    // style.
    if (auto *tool = qobject_cast<QToolButton *>(button))
        tool->setToolButtonStyle(Qt::ToolButtonTextOnly);
}

QString backIconName()
{
    const Settings *settings = Settings::instance();
    return settings->editionFlag(EditionFlag::SkyPicturesA)
                   || settings->editionFlag(EditionFlag::SkyPicturesB)
               ? QStringLiteral("playback-back_sky")
               : QStringLiteral("playback-back");
}

} // namespace playback
