/*
 * Shows one local picture, chosen in the file box or passed in as a path, scaled to the viewer's
 * box. Both ways meet in OpenFile, which reads the path from the file box, checks its suffix,
 * decodes the file and puts a scaled copy on the label. A change of the box's text triggers it by
 * signal, while setPictureFile mutes that signal and makes the call itself.
 */
#include "widget_menu_openpicture.h"

#include "core/languagetable.h"
#include "core/settings.h"
#include "localrecord/filesearch.h"
#include "widgets/lufilecombobox.h"

#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QVBoxLayout>

#include <climits>

Widget_Menu_OpenPicture::Widget_Menu_OpenPicture(QWidget *parent)
    : QWidget(parent), m_files(new LuFileComboBox), m_picture(new QLabel)
{
    setMinimumSize(630, 570);
    m_files->setObjectName(QStringLiteral("m_pSelectPicture"));
    m_files->setFixedHeight(25);
    m_files->setFixedWidth(550);
    m_files->setFileMode(QFileDialog::ExistingFile);
    m_files->setDialogTitle(languageText(1066));
    m_files->setDefaultDirectory(Service::getSettings()->pictureFolder.value());
    QString filter;
    for (const QString &suffix : FileSearch::pictureSuffixes())
        filter += QStringLiteral("*.") + suffix + QLatin1Char(' ');
    m_files->setNameFilter(filter);
    m_picture->setObjectName(QStringLiteral("showPictureLabel"));
    m_picture->setAlignment(Qt::AlignCenter);
    m_picture->setMinimumSize(1, 1);

    auto *top = new QHBoxLayout;
    top->setObjectName(QStringLiteral("horizontalLayout"));
    top->setContentsMargins(0, 0, 0, 10);
    top->addWidget(m_files);
    top->addStretch();
    auto *layout = new QVBoxLayout(this);
    layout->setObjectName(QStringLiteral("verticalLayout"));
    layout->addLayout(top);
    layout->addWidget(m_picture, 1);
    connect(m_files, &QComboBox::currentTextChanged, this, &Widget_Menu_OpenPicture::OpenFile);
}

void Widget_Menu_OpenPicture::setPictureFile(const QString &path)
{
    // Signals stay blocked while the list changes, since a step could alter the current text and
    // run OpenFile too early. The one call at the end then does the work, even if the path is the
    // same as before.
    QSignalBlocker blocker(m_files);
    m_files->insertItem(0, path);
    if (m_files->count() >= 2)
        m_files->removeItem(m_files->count() - 1);
    m_files->setCurrentIndex(0);
    blocker.unblock();
    OpenFile();
}

QString Widget_Menu_OpenPicture::pictureFile() const
{
    return m_files->currentText();
}

QPixmap Widget_Menu_OpenPicture::shownPicture() const
{
    return m_picture->pixmap();
}

bool Widget_Menu_OpenPicture::isPictureFile(const QString &path)
{
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    // A path without a dot is tested whole, so a bare suffix passes too. Lower case makes "A.JPG"
    // compare as "jpg".
    const QString suffix = (dot < 0 ? path : path.mid(dot + 1)).toLower();
    return FileSearch::pictureSuffixes().contains(suffix);
}

QSize Widget_Menu_OpenPicture::shownSize(const QSize &picture)
{
    if (picture.isEmpty())
        return {};
    // Small pictures are enlarged as well: 400 x 200 becomes 800 x 400. 1600 x 1200 would become
    // 800 x 600, which is too high, so it is fitted by height instead and becomes 733 x 550.
    QSize byWidth = picture;
    byWidth.scale(BoxWidth, INT_MAX, Qt::KeepAspectRatio);
    if (byWidth.height() > BoxHeight) {
        QSize byHeight = picture;
        byHeight.scale(INT_MAX, BoxHeight, Qt::KeepAspectRatio);
        return byHeight;
    }
    return byWidth;
}

void Widget_Menu_OpenPicture::OpenFile()
{
    const QString path = pictureFile();
    if (!isPictureFile(path)) {
        // Not a picture: dropped from the list, nothing shown.
        const QSignalBlocker blocker(m_files);
        if (m_files->count() > 0)
            m_files->removeItem(0);
        m_picture->clear();
        return;
    }
    QImageReader reader(path);
    const QImage image = reader.read();
    if (image.isNull()) {
        // An undecodable file keeps the last good picture.
        return;
    }
    m_loaded = QPixmap::fromImage(image);
    m_picture->setPixmap(m_loaded.scaled(shownSize(m_loaded.size()), Qt::IgnoreAspectRatio,
                                         Qt::FastTransformation));
}
