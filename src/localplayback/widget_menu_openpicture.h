#pragma once

#include <QPixmap>
#include <QWidget>

class LuFileComboBox;
class QLabel;

// The viewer of a local picture file (a capture). The user picks files
// through the chooser, or another part hands it a path; the picture is
// scaled to fit a box of 800 x 550.
class Widget_Menu_OpenPicture : public QWidget
{
    Q_OBJECT
public:
    static constexpr int BoxWidth = 800;
    static constexpr int BoxHeight = 550;

    explicit Widget_Menu_OpenPicture(QWidget *parent = nullptr);

    // Shows the file; the handed path takes the place of the oldest one.
    void setPictureFile(const QString &path);
    QString pictureFile() const;
    LuFileComboBox *chooser() const { return m_files; }
    // The picture as shown; null when nothing is.
    QPixmap shownPicture() const;

    // The size a picture is shown at: as wide as the box unless that makes
    // it higher than the box.
    static QSize shownSize(const QSize &picture);
    static bool isPictureFile(const QString &path);

public slots:
    void OpenFile();

private:
    LuFileComboBox *m_files = nullptr;
    QLabel *m_picture = nullptr;
    QPixmap m_loaded;
};
