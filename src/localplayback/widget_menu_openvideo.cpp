#include "widget_menu_openvideo.h"

#include <QListWidget>
#include <QVBoxLayout>

Widget_Menu_OpenVideo::Widget_Menu_OpenVideo(QWidget *parent)
    : QWidget(parent), m_playlist(new QListWidget)
{
    auto *layout = new QHBoxLayout(this);
    layout->addWidget(m_playlist);
}

void Widget_Menu_OpenVideo::openFile(const QString &fileName, qint64 startMicroseconds)
{
    Q_UNUSED(startMicroseconds)
    stop();
    if (fileName.isEmpty())
        return;
    const QList<QListWidgetItem *> found = m_playlist->findItems(fileName, Qt::MatchExactly);
    QListWidgetItem *item = found.isEmpty() ? new QListWidgetItem(fileName, m_playlist)
                                            : found.first();
    m_playlist->setCurrentItem(item);
    m_current = fileName;
}

QStringList Widget_Menu_OpenVideo::playlist() const
{
    QStringList files;
    for (int row = 0; row < m_playlist->count(); ++row)
        files << m_playlist->item(row)->text();
    return files;
}

QString Widget_Menu_OpenVideo::currentFile() const
{
    return m_current;
}

void Widget_Menu_OpenVideo::stop()
{
    m_current.clear();
}

void Widget_Menu_OpenVideo::closeRsp()
{
    stop();
}
