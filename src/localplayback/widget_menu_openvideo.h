#pragma once

#include <QWidget>

class QListWidget;

// The player of local record files: a playlist and the file being played.
// Playing itself comes with the local playback; until then the player
// keeps the playlist and says that nothing plays.
class Widget_Menu_OpenVideo : public QWidget
{
    Q_OBJECT
public:
    explicit Widget_Menu_OpenVideo(QWidget *parent = nullptr);

    // Stops the file being played, selects the file in the playlist (or
    // appends it) and plays it from the position (microseconds since the
    // epoch).
    void openFile(const QString &fileName, qint64 startMicroseconds);
    QStringList playlist() const;
    QString currentFile() const;

public slots:
    void stop();
    // The dialog around the player was closed.
    void closeRsp();

private:
    QListWidget *m_playlist = nullptr;
    QString m_current;
};
