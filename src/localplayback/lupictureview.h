#pragma once

#include <QHash>
#include <QImage>
#include <QList>
#include <QRect>
#include <QStringList>
#include <QWidget>

// The result grid of the file page: picture and video files as equal
// thumbnails, one page at a time, with click, control-click and band
// selection. Thumbnails are made while their page is painted and kept for
// that page only, so only the files on screen are ever read.
class LUPictureView : public QWidget
{
    Q_OBJECT
public:
    static constexpr QSize CellSize{186, 137};
    static constexpr int Spacing = 9;

    explicit LUPictureView(QWidget *parent = nullptr);

    QStringList files() const { return m_files; }
    QStringList selectedFiles() const;
    int rows() const { return m_rows; }
    int columns() const { return m_columns; }
    int currentPage() const { return m_currentPage; }
    int pageCount() const { return m_pageCount; }
    // What a cell of a file shows: a picture as it is, a video by its
    // snapshot (made when missing), else the default record icon.
    static QString thumbnailSource(const QString &path);
    // The file of the cell under a point of the widget, empty when none.
    QString fileAt(const QPoint &pos) const;
    QRect cellRect(int position) const { return m_cells.value(position); }

    QSize minimumSizeHint() const override;

public slots:
    void addFiles(const QStringList &files);
    void removePictures(const QStringList &files);
    void setCurPage(int page);
    void clear();

signals:
    void pageCountChanged(int count);
    void curPageChanged(int page);
    void mouseClicked(const QString &path);
    void mouseDoubleClicked(const QString &path);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    bool event(QEvent *event) override;

private:
    int perPage() const { return m_rows * m_columns; }
    // Cells in use on the current page.
    int cellsOnPage() const;
    int positionAt(const QPoint &pos) const;
    QString fileOfPosition(int position) const;
    void updatePageCount();

    QStringList m_files;
    int m_rows = 0;
    int m_columns = 0;
    int m_currentPage = -1;
    int m_pageCount = 0;
    QList<QRect> m_cells;
    bool m_pressed = false;
    QPoint m_pressPos;
    Qt::KeyboardModifiers m_pressModifiers;
    QList<int> m_selection;
    QHash<int, QImage> m_thumbnails;
};
