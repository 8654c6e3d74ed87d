#pragma once

#include <QWidget>

class QComboBox;
class QLabel;

// The viewer of a local picture file (a capture): the file above the
// picture, scaled to the room it gets.
class Widget_Menu_OpenPicture : public QWidget
{
    Q_OBJECT
public:
    explicit Widget_Menu_OpenPicture(QWidget *parent = nullptr);

    // Shows the picture; the viewer keeps only this one file.
    void setPictureFile(const QString &path);
    QString pictureFile() const;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void showPicture();

    QComboBox *m_files = nullptr;
    QLabel *m_picture = nullptr;
};
