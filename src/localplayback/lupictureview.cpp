/*
 * Shows a list of files as a grid of thumbnails, one page at a time. A resize sets rows, columns
 * and cell rectangles, from which the page count and current page follow; until there is room for
 * a cell the files are only held. Selection and thumbnails are keyed by position on the current
 * page, not by path, so both are cleared when a page change, a new grid or a removal shifts what a
 * position means. Mouse and tooltip handlers go from point to position to file.
 */
#include "lupictureview.h"

#include "core/iconpath.h"
#include "localrecord/filesearch.h"

#include <QApplication>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

LUPictureView::LUPictureView(QWidget *parent) : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

QSize LUPictureView::minimumSizeHint() const
{
    // Room for one cell with a gap on both sides, 204 by 155, for which resizeEvent finds one row
    // and one column.
    return CellSize + QSize(2 * Spacing, 2 * Spacing);
}

int LUPictureView::cellsOnPage() const
{
    if (m_currentPage < 0 || perPage() == 0)
        return 0;
    const int first = m_currentPage * perPage();
    // With 25 files and 12 per page, page 2 starts at 24 and holds 1 cell; a page past the end
    // gives 0.
    return std::clamp(int(m_files.size()) - first, 0, perPage());
}

QString LUPictureView::fileOfPosition(int position) const
{
    if (position < 0 || position >= cellsOnPage())
        return {};
    return m_files.at(m_currentPage * perPage() + position);
}

int LUPictureView::positionAt(const QPoint &pos) const
{
    const int cells = cellsOnPage();
    for (int i = 0; i < cells && i < m_cells.size(); ++i) {
        if (m_cells.at(i).contains(pos))
            return i;
    }
    // Points in the gaps between cells belong to none; fileOfPosition turns -1 into an empty path.
    return -1;
}

QString LUPictureView::fileAt(const QPoint &pos) const
{
    return fileOfPosition(positionAt(pos));
}

QStringList LUPictureView::selectedFiles() const
{
    // Files come in the order they were selected, not in grid order.
    QStringList selected;
    for (int position : m_selection) {
        const QString path = fileOfPosition(position);
        if (!path.isEmpty())
            selected << path;
    }
    return selected;
}

QString LUPictureView::thumbnailSource(const QString &path)
{
    if (FileSearch::isVideoFile(path) != 1)
        return path;
    const QString snapshot = FileSearch::findSnapshotOfRecord(path, true);
    return snapshot.isEmpty() ? iconPath(QStringLiteral("record-default-snap")) : snapshot;
}

void LUPictureView::setCurPage(int page)
{
    // A page past the end becomes the last one: of 3 pages, page 7 gives 2. With no pages every
    // request becomes -1.
    int p = std::min(page, m_pageCount - 1);
    if (p < 0)
        p = -1;
    if (p == m_currentPage)
        return;
    m_currentPage = p;
    m_thumbnails.clear();
    m_selection.clear();
    update();
    emit curPageChanged(p);
}

void LUPictureView::updatePageCount()
{
    if (m_rows == 0 || m_columns == 0)
        return;
    // Rounds up: 25 files at 12 per page need 3 pages.
    const int count = int((m_files.size() + perPage() - 1) / perPage());
    if (count == m_pageCount)
        return;
    // Set before setCurPage, which clamps to it; listeners therefore hear curPageChanged before
    // pageCountChanged.
    m_pageCount = count;
    setCurPage(m_currentPage == -1 ? 0 : m_currentPage);
    emit pageCountChanged(count);
}

void LUPictureView::addFiles(const QStringList &files)
{
    m_files += files;
    updatePageCount();
    if (perPage() > 0 && !m_files.isEmpty() && (m_files.size() - 1) / perPage() == m_currentPage)
        update();
}

void LUPictureView::clear()
{
    m_files.clear();
    updatePageCount();
}

void LUPictureView::removePictures(const QStringList &files)
{
    for (const QString &path : files)
        m_files.removeOne(path);
    updatePageCount();
    // The page number may stay the same while later files move up into its cells, so setCurPage
    // alone would not clear these.
    m_thumbnails.clear();
    m_selection.clear();
    update();
}

void LUPictureView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const int rows = (height() - Spacing) / (Spacing + CellSize.height());
    const int columns = (width() - Spacing) / (Spacing + CellSize.width());
    if (rows == m_rows && columns == m_columns)
        return;
    m_rows = std::max(rows, 0);
    m_columns = std::max(columns, 0);
    m_selection.clear();
    m_thumbnails.clear();
    m_cells.clear();
    for (int r = 0; r < m_rows; ++r) {
        for (int c = 0; c < m_columns; ++c)
            m_cells.append(QRect(QPoint(Spacing + c * (Spacing + CellSize.width()),
                                        Spacing + r * (Spacing + CellSize.height())),
                                 CellSize));
    }
    updatePageCount();
    update();
}

void LUPictureView::paintEvent(QPaintEvent *event)
{
    Q_UNUSED(event)
    QPainter painter(this);
    painter.fillRect(rect(), palette().window());
    const int cells = cellsOnPage();
    for (int i = 0; i < cells && i < m_cells.size(); ++i) {
        QImage image = m_thumbnails.value(i);
        if (image.isNull()) {
            image = QImage(thumbnailSource(fileOfPosition(i)))
                        .scaled(CellSize, Qt::IgnoreAspectRatio, Qt::FastTransformation);
            if (image.isNull())
                image = QImage(iconPath(QStringLiteral("record-default-snap")))
                            .scaled(CellSize, Qt::IgnoreAspectRatio, Qt::FastTransformation);
            // Only a loaded image is cached, so a cell for which even the default icon fails is
            // tried again on the next paint.
            if (!image.isNull())
                m_thumbnails.insert(i, image);
        }
        if (!image.isNull())
            painter.drawImage(m_cells.at(i).topLeft(), image);
    }
    painter.setPen(QPen(QColor(255, 85, 0), 3, Qt::SolidLine, Qt::RoundCap, Qt::MiterJoin));
    painter.setBrush(Qt::NoBrush);
    for (int position : std::as_const(m_selection)) {
        if (position >= m_cells.size())
            continue;
        const QPoint corner = m_cells.at(position).topLeft();
        // The frame starts two pixels up and left, so the 3 pixel pen falls in the gap and not on
        // the thumbnail.
        painter.drawRect(QRect(corner - QPoint(2, 2),
                               corner + QPoint(CellSize.width(), CellSize.height())));
    }
}

void LUPictureView::mousePressEvent(QMouseEvent *event)
{
    m_pressed = true;
    m_pressPos = event->position().toPoint();
    m_pressModifiers = event->modifiers();
    if (m_currentPage < 0)
        return;
    const int position = positionAt(m_pressPos);
    if (position < 0)
        return;
    // Sent before the selection changes: a directly connected slot still reads the former
    // selection.
    emit mouseClicked(fileOfPosition(position));
    if (event->modifiers() & Qt::ControlModifier) {
        // removeOne fails when the position was not selected, so a control-click toggles.
        if (!m_selection.removeOne(position))
            m_selection.append(position);
    } else {
        m_selection = {position};
    }
    update();
}

void LUPictureView::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_pressed || m_currentPage < 0)
        return;
    const QPoint pos = event->position().toPoint();
    // Small jitter during a click must not count as a band.
    if ((pos - m_pressPos).manhattanLength() < QApplication::startDragDistance())
        return;
    const QRect band = QRect(m_pressPos, pos).normalized();
    // Control held at the press adds the band, as it adds a click.
    bool emptied = (event->modifiers() | m_pressModifiers) & Qt::ControlModifier;
    const int cells = cellsOnPage();
    for (int i = 0; i < cells && i < m_cells.size(); ++i) {
        if (!m_cells.at(i).intersects(band))
            continue;
        // The old selection goes only once the band touches a cell; a band across empty space
        // leaves it alone.
        if (!emptied) {
            m_selection.clear();
            emptied = true;
        }
        if (!m_selection.contains(i))
            m_selection.append(i);
    }
    update();
}

void LUPictureView::mouseReleaseEvent(QMouseEvent *event)
{
    Q_UNUSED(event)
    m_pressed = false;
}

void LUPictureView::mouseDoubleClickEvent(QMouseEvent *event)
{
    // The base handler is not called; Qt's would pass the event to mousePressEvent. So the second
    // press sends no mouseClicked and starts no band.
    if (m_currentPage < 0)
        return;
    const QString path = fileAt(event->position().toPoint());
    if (!path.isEmpty())
        emit mouseDoubleClicked(path);
}

bool LUPictureView::event(QEvent *event)
{
    if (event->type() == QEvent::ToolTip && m_currentPage >= 0) {
        auto *help = static_cast<QHelpEvent *>(event);
        const QString path = fileAt(help->pos());
        if (!path.isEmpty()) {
            QToolTip::showText(help->globalPos(), FileSearch::describeFile(path), this);
            return true;
        }
    }
    return QWidget::event(event);
}
