/*
 * Draws a time ruler with rows of recorded spans and turns a click in a row into a request to
 * seek. One RulerScale does the conversions between x and time, so painting, zooming, dragging and
 * clicking agree on what part of the day is shown. The setters just store state and ask for a
 * repaint, and paintEvent draws everything from that state. Playback is either per row, each with
 * its own pointer, or synchronous, with one shared pointer across all rows. The ruler never seeks
 * by itself: it emits SendChangePos and waits to be given a new pointer time.
 */
#include "playback/widget_playback_timectrl.h"

#include "mediaui/playbackicons.h"

#include "core/appglobals.h"
#include "core/editionflags.h"
#include "core/iconpath.h"
#include "core/languagetable.h"
#include "core/settings.h"

#include <QFont>
#include <QHash>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QToolButton>

#include <algorithm>

namespace {

const QColor BandBackground(0, 0, 0);
const QColor RowsBackground(31, 29, 30);
const QColor EdgeColour(0, 0, 0);
const QColor TickColour(114, 114, 114);
const QColor HoverColour(255, 0, 0);
const QColor CentreColour(177, 59, 38);
const QColor PointerColour(255, 255, 255);
const QColor PressColour(255, 0, 0);

// Unfilled backgrounds and black pointers.
bool plainEdition()
{
    // Asked anew at each paint, so a changed flag shows with the next repaint.
    return Settings::instance()->editionFlag(EditionFlag::PlainTimeline);
}

QFont pixelFont(int pixels)
{
    QFont font;
    font.setPixelSize(pixels);
    return font;
}

// The tip of the arrow is the line's upper end: at x 100, y 32 the strokes run from (97, 35) and
// (103, 35) to (100, 32).
void drawPointer(QPainter &painter, int x, int y, int height, const QColor &colour, bool arrow)
{
    painter.setPen(QPen(colour, 1));
    painter.drawLine(x, y, x, y + height);
    if (arrow) {
        painter.drawLine(x - 3, y + 3, x, y);
        painter.drawLine(x + 3, y + 3, x, y);
    }
}

} // namespace

Widget_Playback_TimeCtrl::Widget_Playback_TimeCtrl(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("Widget_Playback_TimeCtrl"));
    // At least one row is kept, so row 0 is valid even for a limit of 0; the shared pointer is set
    // through it.
    m_rows.resize(std::max(1, appMaxPlaybackChannels()));
    m_earlier = makeButton(QStringLiteral("playback-ruler-left"), 1141);
    m_later = makeButton(QStringLiteral("playback-ruler-right"), 1142);
    m_finer = makeButton(QStringLiteral("playback-ruler-zoomout"), 1139);
    m_coarser = makeButton(QStringLiteral("playback-ruler-zoomin"), 1140);
    connect(m_earlier, &QToolButton::clicked, this, &Widget_Playback_TimeCtrl::btnNext);
    connect(m_later, &QToolButton::clicked, this, &Widget_Playback_TimeCtrl::btnForward);
    connect(m_finer, &QToolButton::clicked, this, &Widget_Playback_TimeCtrl::btnZoomOut);
    connect(m_coarser, &QToolButton::clicked, this, &Widget_Playback_TimeCtrl::btnZoomIn);
    // Without tracking, moves arrive only while a button is held, and the time under the mouse
    // would not be shown.
    setMouseTracking(true);
    setMinimumWidth(2 * RulerScale::LabelWidth + RulerScale::Divisions);
}

QToolButton *Widget_Playback_TimeCtrl::makeButton(const QString &icon, int tip)
{
    auto *button = new QToolButton(this);
    button->setIconSize(QSize(20, 20));
    button->setAutoRaise(true);
    button->setFixedSize(20, 20);
    button->setToolTip(languageText(tip));
    // Without its picture a ruler button shows a sign of what it does.
    static const QHash<QString, QString> signs{{QStringLiteral("playback-ruler-left"), QStringLiteral("<")},
                                               {QStringLiteral("playback-ruler-right"), QStringLiteral(">")},
                                               {QStringLiteral("playback-ruler-zoomout"), QStringLiteral("+")},
                                               {QStringLiteral("playback-ruler-zoomin"), QStringLiteral("-")}};
    playback::setButtonIcon(button, icon, signs.value(icon));
    return button;
}

// Three buttons keep to the right edge, 24 pixels apart for a width of 20. At width 600 they start
// at 528, 552 and 576.
void Widget_Playback_TimeCtrl::placeButtons()
{
    const int w = width();
    m_earlier->move(48, 5);
    m_later->move(w - 72, 5);
    m_finer->move(w - 48, 5);
    m_coarser->move(w - 24, 5);
}

// Entries stay in order of arrival, and endOfLastEntry relies on that: it takes the last one added
// as the end of the row.
void Widget_Playback_TimeCtrl::addRecord(int row, quint32 colour, const DODivRecordItem &item)
{
    if (row < 0 || row >= rowCount())
        return;
    RulerRecordEntry entry;
    entry.colour = colour;
    entry.item = item;
    m_rows[row].entries.append(entry);
    update();
}

void Widget_Playback_TimeCtrl::clearRecords(int row)
{
    if (row < 0 || row >= rowCount())
        return;
    m_rows[row].entries.clear();
    update();
}

// Hands out a copy that later changes to the row do not affect; recordsOf gives the live list.
QList<RulerRecordEntry> Widget_Playback_TimeCtrl::records(int row) const
{
    return row >= 0 && row < rowCount() ? m_rows.at(row).entries : QList<RulerRecordEntry>();
}

// Changes made through this pointer do not repaint the ruler; the caller has to see to that. Null
// for a row out of range.
QList<RulerRecordEntry> *Widget_Playback_TimeCtrl::recordsOf(int row)
{
    return row >= 0 && row < rowCount() ? &m_rows[row].entries : nullptr;
}

int Widget_Playback_TimeCtrl::recordCount(int row) const
{
    return row >= 0 && row < rowCount() ? int(m_rows.at(row).entries.size()) : 0;
}

void Widget_Playback_TimeCtrl::setPlaying(int row, bool on, bool sync)
{
    // With sync set the row is ignored and the flag switches the whole ruler, both its pointers
    // and its mouse handling. The rows keep their own playing flags meanwhile.
    if (sync)
        m_sync = on;
    else if (row >= 0 && row < rowCount())
        m_rows[row].playing = on;
    update();
}

void Widget_Playback_TimeCtrl::setPointerTime(int row, int hour, int minute, int second, bool sync)
{
    if (row < 0 || row >= rowCount())
        return;
    // Parts out of range make an invalid time, which the painting skips; that is how a pointer is
    // taken away.
    const QTime t(hour, minute, second);
    if (sync)
        m_sharedPointer = t;
    else
        m_rows[row].pointer = t;
    update();
}

// Only a count of 4 shows several rows at once; any other shows the current row alone.
void Widget_Playback_TimeCtrl::setLayoutCount(int count)
{
    m_layoutCount = count;
    setFixedHeight(count == 4 ? FourRowHeight : OneRowHeight);
    update();
}

void Widget_Playback_TimeCtrl::setCurrentRow(int row)
{
    // Stored unchecked; shownRow() turns a row out of range into -1 when it is used.
    m_currentRow = row;
    update();
}

int Widget_Playback_TimeCtrl::recordType(int row) const
{
    return row >= 0 && row < rowCount() ? m_rows.at(row).recordType : -1;
}

// No repaint is needed, because the type is not drawn.
void Widget_Playback_TimeCtrl::setRectType(int row, int type)
{
    if (row >= 0 && row < rowCount())
        m_rows[row].recordType = type;
}

int Widget_Playback_TimeCtrl::shownRowCount() const
{
    return m_layoutCount == 4 ? std::min(4, rowCount()) : 1;
}

// Turns a position on screen into a record row, or -1 for none. In the nine-window layout with
// current row 6, position 0 gives 6 and position 1 gives -1.
int Widget_Playback_TimeCtrl::shownRow(int pos) const
{
    if (pos < 0 || pos >= shownRowCount())
        return -1;
    if (m_layoutCount == 4)
        return pos;
    return m_currentRow >= 0 && m_currentRow < rowCount() ? m_currentRow : -1;
}

void Widget_Playback_TimeCtrl::btnZoomIn()
{
    m_scale.zoomIn();
    scaleChanged();
}

void Widget_Playback_TimeCtrl::btnZoomOut()
{
    m_scale.zoomOut();
    scaleChanged();
}

// Moves towards earlier times, whatever the name suggests; the left button is connected here.
void Widget_Playback_TimeCtrl::btnNext()
{
    m_scale.stepEarlier();
    scaleChanged();
}

void Widget_Playback_TimeCtrl::btnForward()
{
    m_scale.stepLater();
    scaleChanged();
}

// The time shown at the pointer's last place was read off the old scale;
// under the new one that place stands for another time.
void Widget_Playback_TimeCtrl::scaleChanged()
{
    // The text is empty while the mouse is away, so there is nothing to read again, but ticks and
    // bars still need the repaint.
    if (!m_hoverText.isEmpty())
        refreshHover(m_lastPos.x());
    update();
}

void Widget_Playback_TimeCtrl::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The scale has to know the new width before the next paint or click, since both read times
    // from it.
    m_scale.setWidth(width());
    placeButtons();
}

// --- Geometry ---------------------------------------------------------------

bool Widget_Playback_TimeCtrl::inBand(const QPoint &p) const
{
    return p.x() > RulerScale::LabelWidth && p.x() < width() - 1 - m_scale.rightMargin()
           && p.y() > 0 && p.y() < RulerScale::BandHeight - 1;
}

bool Widget_Playback_TimeCtrl::inRows(const QPoint &p) const
{
    const int bottom = RulerScale::BandHeight + RulerScale::RowHeight * rowCount() - 1;
    return p.x() > RulerScale::LabelWidth && p.x() < width() - 1 - m_scale.rightMargin()
           && p.y() > RulerScale::BandHeight && p.y() < bottom;
}

// The result is a position on screen, not a record row: in a one-row layout position 0 stands for
// m_currentRow.
int Widget_Playback_TimeCtrl::rowAt(const QPoint &p) const
{
    if (p.x() < RulerScale::LabelWidth || p.x() > width() - 1 - m_scale.rightMargin())
        return -1;
    const int y = p.y() - RulerScale::BandHeight;
    // Checked before the division, which rounds towards zero and would put a point just above the
    // rows into row 0.
    if (y < 0)
        return -1;
    const int row = y / RulerScale::RowHeight;
    return row < rowCount() ? row : -1;
}

// An invalid time stands for a row without entries, and callers take it as nothing to seek in.
QTime Widget_Playback_TimeCtrl::endOfLastEntry(int row) const
{
    if (row < 0 || row >= rowCount() || m_rows.at(row).entries.isEmpty())
        return {};
    const DODivDateTime &end = m_rows.at(row).entries.last().item.end;
    return QTime(end.hour, end.minute, end.second);
}

void Widget_Playback_TimeCtrl::refreshHover(int x)
{
    const QTime t = m_scale.timeAt(x);
    // An x without a valid time clears the text, and paintEvent then draws none.
    m_hoverText = t.isValid() ? t.toString(QStringLiteral("HH:mm:ss")) : QString();
}

// --- Mouse ------------------------------------------------------------------

void Widget_Playback_TimeCtrl::mousePressEvent(QMouseEvent *event)
{
    const QPoint p = event->position().toPoint();
    // Both places start out equal, so the first move of a drag is measured from the press.
    m_lastPos = m_previousPos = p;
    if (inBand(p))
        m_pressedInBand = true;
    if (!inRows(p))
        return;
    m_pressedInRows = true;
    // Under sync the press line crosses all rows, so the row pressed does not matter and is not
    // looked up.
    if (!m_sync) {
        m_pressedRow = rowAt(p);
        if (m_pressedRow < 0)
            return;
    }
    m_pressLine = true;
    // Kept relative to the label column's right edge, the same origin as xOfTime(); painting adds
    // the column back.
    m_pressX = p.x() - RulerScale::LabelWidth;
    update();
}

void Widget_Playback_TimeCtrl::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint p = event->position().toPoint();
    m_previousPos = m_lastPos;
    m_lastPos = p;
    bool refresh = true;
    if (inBand(p)) {
        setCursor(Qt::OpenHandCursor);
        // At level 0 the band is not dragged. Otherwise the scale moves by the pixels since the
        // last event, and drag() decides whether the time under the mouse is read again.
        if (m_pressedInBand && m_scale.level() != 0)
            refresh = m_scale.drag(p.x() - m_previousPos.x());
    } else if (inRows(p)) {
        setCursor(Qt::PointingHandCursor);
        if (m_pressedInRows) {
            m_pressX = p.x() - RulerScale::LabelWidth;
            // The line vanishes over another row and returns with the mouse, because the press
            // itself is still remembered.
            if (!m_sync)
                m_pressLine = rowAt(p) == m_pressedRow;
        }
    } else {
        setCursor(Qt::ArrowCursor);
        // Outside band and rows the press is given up, and coming back with the button held does
        // not revive it. Passing over the band keeps it.
        m_pressedInRows = false;
        m_pressLine = false;
    }
    if (refresh)
        refreshHover(p.x());
    update();
}

// A release in the rows asks for a seek to the time under the last known mouse place. The time has
// to lie before the end of the last record; gaps between records are not checked here.
void Widget_Playback_TimeCtrl::mouseReleaseEvent(QMouseEvent *event)
{
    Q_UNUSED(event)
    if (m_pressedInRows && inRows(m_lastPos)) {
        const QTime t = m_scale.timeAt(m_lastPos.x());
        if (m_sync) {
            // One row with records later than the click is enough: with rows ending at 10:00 and
            // 14:30, a click at 14:00 is sent and one at 15:00 is not. Row -1 tells the receiver
            // that the seek is for the group.
            QTime latest;
            for (int row = 0; row < rowCount(); ++row) {
                const QTime end = endOfLastEntry(row);
                if (end.isValid() && (!latest.isValid() || end > latest))
                    latest = end;
            }
            if (t.isValid() && latest.isValid() && t < latest)
                emit SendChangePos(t, -1);
        } else if (rowAt(m_lastPos) == m_pressedRow) {
            // Turns the pressed position back into a record row: the same number in the four-row
            // layout, the current row otherwise. A target of -1 has no last entry, so nothing is
            // emitted for it.
            int target = -1;
            if (m_layoutCount == 4)
                target = m_pressedRow >= 0 && m_pressedRow < 4 ? m_pressedRow : -1;
            else if (m_pressedRow == 0)
                target = m_currentRow;
            const QTime end = endOfLastEntry(target);
            if (t.isValid() && end.isValid() && t < end)
                emit SendChangePos(t, target);
        }
    }
    setCursor(Qt::ArrowCursor);
    // Cleared on every release, wherever it happens, so that a later move without a button cannot
    // drag or draw a press line.
    m_pressedInBand = m_pressedInRows = m_pressLine = false;
    update();
}

void Widget_Playback_TimeCtrl::leaveEvent(QEvent *event)
{
    QWidget::leaveEvent(event);
    m_hoverText.clear();
    update();
}

// --- Painting ---------------------------------------------------------------

void Widget_Playback_TimeCtrl::paintEvent(QPaintEvent *event)
{
    Q_UNUSED(event)
    QPainter painter(this);
    const int w = width();
    const int h = height();
    const int band = RulerScale::BandHeight;
    const int left = RulerScale::LabelWidth;
    if (!plainEdition()) {
        painter.fillRect(0, 0, w, band, BandBackground);
        painter.fillRect(0, band, w, h - band, RowsBackground);
    }
    painter.setPen(EdgeColour);
    painter.drawLine(left, band, left, h);

    painter.setFont(pixelFont(10));
    for (const RulerScale::Tick &tick : m_scale.ticks()) {
        painter.setPen(QPen(TickColour, 2));
        painter.drawLine(tick.x, 24, tick.x, band);
        painter.drawText(QRect(tick.x - 15, 12, 30, 10), Qt::AlignCenter, tick.label);
    }

    // Drawn after the ticks, at the height of their labels, so the time under the mouse lies on
    // top of them.
    if (!m_hoverText.isEmpty()) {
        painter.setPen(HoverColour);
        painter.drawText(QRect(m_lastPos.x() - 30, 12, 60, 10), Qt::AlignCenter, m_hoverText);
    }

    // The middle of the time area, between label column and right margin. With a width of 1000 and
    // 40 pixels for each of those, it is 40 + (959 - 39) / 2 = 500.
    const int centreX = left + (w - 1 - m_scale.rightMargin() - (left - 1)) / 2;
    const QTime centre = m_scale.timeAt(centreX);
    painter.setFont(pixelFont(12));
    painter.setPen(CentreColour);
    // A 12-pixel font is taller than its 12-pixel box: the box only places it.
    painter.drawText(QRect(centreX - 60, 0, 120, 12), Qt::AlignCenter | Qt::TextDontClip,
                     centre.isValid() ? centre.toString(QStringLiteral("HH:mm:ss")) : QString());

    for (int pos = 0; pos < shownRowCount(); ++pos)
        paintRow(painter, pos, shownRow(pos));
    painter.setPen(EdgeColour);
    painter.drawLine(0, h - 1, w, h - 1);
    // The pointers come last, or the bars would cover them.
    paintPointers(painter);
}

void Widget_Playback_TimeCtrl::paintRow(QPainter &painter, int pos, int row)
{
    const int top = RulerScale::BandHeight + pos * RulerScale::RowHeight;
    painter.setPen(EdgeColour);
    painter.drawLine(0, top, width(), top);
    QFont label(QStringLiteral("Arial"));
    label.setStyleHint(QFont::SansSerif);
    label.setPointSize(10);
    painter.setFont(label);
    painter.setPen(TickColour);
    // A position without a record row still gets its line and label, numbered by position; only
    // the bars are left out. Row 4 is shown as 05.
    const int number = (row < 0 ? pos : row) + 1;
    painter.drawText(QRect(0, top, RulerScale::LabelWidth, RulerScale::RowHeight),
                     Qt::AlignCenter,
                     QStringLiteral("%1 %2").arg(languageText(1143)).arg(number, 2, 10, QLatin1Char('0')));
    if (row < 0)
        return;
    const int y1 = top + 2;
    const int y2 = y1 + 21;
    // The bars are worked out afresh from entries and scale at each paint, so no stored layout can
    // go stale after a zoom or a new record.
    for (const RulerBar &bar : layoutRowBars(m_rows.at(row).entries, m_scale)) {
        QLinearGradient gradient(0, y1, 0, y2);
        // fromRgba keeps the alpha part of the colour, which the plain QColor constructor would
        // drop.
        gradient.setColorAt(0, QColor::fromRgba(bar.colour));
        gradient.setColorAt(1, Qt::black);
        // A QRect made from two points includes both, hence the -1: a bar from 100 to 110 fills
        // the ten pixels 100 to 109.
        painter.fillRect(QRect(QPoint(bar.x1, y1), QPoint(bar.x2 - 1, y2)), gradient);
    }
}

void Widget_Playback_TimeCtrl::paintPointers(QPainter &painter)
{
    const int left = RulerScale::LabelWidth;
    const int right = width() - 2 - m_scale.rightMargin();
    const int bottom = height();
    const QColor pointer = plainEdition() ? QColor(Qt::black) : PointerColour;
    const QColor press = plainEdition() ? QColor(Qt::black) : PressColour;
    if (m_sync) {
        if (m_sharedPointer.isValid()) {
            const int x = left + m_scale.xOfTime(m_sharedPointer);
            // A pointer outside the part of the day in view is left out, not held at the edge.
            if (x >= left && x <= right) {
                painter.setPen(QPen(pointer, 1));
                painter.drawLine(x, 32, x, bottom);
            }
        }
        if (m_pressLine) {
            painter.setPen(QPen(press, 1));
            painter.drawLine(left + m_pressX, RulerScale::BandHeight, left + m_pressX, bottom);
        }
        // Row pointers are not drawn under sync, even for rows still marked as playing.
        return;
    }
    for (int pos = 0; pos < shownRowCount(); ++pos) {
        const int row = shownRow(pos);
        // An empty position is ruled out first, since at() must not be given -1.
        if (row < 0 || !m_rows.at(row).playing || !m_rows.at(row).pointer.isValid())
            continue;
        const int x = left + m_scale.xOfTime(m_rows.at(row).pointer);
        // The height follows the position on screen, while time and playing state come from the
        // record row.
        const int top = RulerScale::BandHeight + pos * RulerScale::RowHeight;
        if (x >= left && x <= right)
            drawPointer(painter, x, top + 2, 21, pointer, true);
    }
    if (m_pressLine && m_pressedRow >= 0) {
        // m_pressedRow is a position on screen, so it gives the height directly in the four-row
        // layout; the single row is at 0.
        const int pos = m_layoutCount == 4 ? m_pressedRow : 0;
        const int top = RulerScale::BandHeight + pos * RulerScale::RowHeight;
        drawPointer(painter, left + m_pressX, top + 2, 21, press, true);
    }
}
