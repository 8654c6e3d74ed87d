#include "widget_menu_openpicture.h"

#include <QComboBox>
#include <QImageReader>
#include <QLabel>
#include <QPixmap>
#include <QVBoxLayout>

Widget_Menu_OpenPicture::Widget_Menu_OpenPicture(QWidget *parent)
    : QWidget(parent), m_files(new QComboBox), m_picture(new QLabel)
{
    m_files->setObjectName(QStringLiteral("combobox"));
    m_picture->setAlignment(Qt::AlignCenter);
    m_picture->setMinimumSize(1, 1);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_files);
    layout->addWidget(m_picture, 1);
}

void Widget_Menu_OpenPicture::setPictureFile(const QString &path)
{
    m_files->clear();
    m_files->addItem(path);
    showPicture();
}

QString Widget_Menu_OpenPicture::pictureFile() const
{
    return m_files->currentText();
}

void Widget_Menu_OpenPicture::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    showPicture();
}

void Widget_Menu_OpenPicture::showPicture()
{
    const QString path = pictureFile();
    if (path.isEmpty()) {
        m_picture->clear();
        return;
    }
    // Reads the file once per resize at most; captures are small.
    QImageReader reader(path);
    const QImage image = reader.read();
    if (image.isNull()) {
        m_picture->setText(reader.errorString());
        return;
    }
    m_picture->setPixmap(QPixmap::fromImage(image).scaled(m_picture->size(), Qt::KeepAspectRatio,
                                                          Qt::SmoothTransformation));
}
