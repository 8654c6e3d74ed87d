/*
 * Shows two draggable labels over a video area and keeps a clock running in one of them. Without a
 * preview the labels paint themselves; with one, eventFilter swallows their paint events and
 * drawLabels renders them into an overlay laid over the picture. The same filter turns mouse
 * events into moves, and the page reads the resulting positions through namePos and timePos. Each
 * change of the clock's text goes through showTime, which also refits the font.
 */
#include "newnvrlivevideowidget.h"

#include "remoteconfig/framework/pagepreview.h"

#include "core/languagetable.h"

#include <QDateTime>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// The labels keep their 120 x 20 (the positions sent to the device are
// scaled from them); a smaller font lets the whole date and time fit.
const char *const LabelStyle =
    "background-color:rgb(100, 100, 100);border:1px solid red;color:white;font-size:%1px";
constexpr int LabelPixels = 11;
// The clock's font shrinks no further for a longer pattern.
constexpr int SmallestClockPixels = 8;

QString labelStyle(int pixels)
{
    return QString::fromLatin1(LabelStyle).arg(pixels);
}

// Patterns by time format (row) and date format (column).
const char *const Patterns[2][3] = {
    {"MM-dd-yyyy HH:mm:ss", "yyyy-MM-dd HH:mm:ss", "dd-MM-yyyy HH:mm:ss"},
    {"MM-dd-yyyy hh:mm:ss AP", "yyyy-MM-dd hh:mm:ss AP", "dd-MM-yyyy hh:mm:ss AP"},
};
// What a change to the 12-hour format shows until the next tick.
const char *const ShortHourPatterns[3] = {"MM-dd-yyyy H:mm:ss", "yyyy-MM-dd H:mm:ss",
                                          "dd-MM-yyyy H:mm:ss"};

// Guards the index into the pattern tables; an emptied list reports -1.
bool validDate(int d)
{
    return d >= 0 && d < 3;
}

} // namespace

NewNVRLiveVideoWidget::NewNVRLiveVideoWidget(QWidget *parent)
    : QWidget(parent), m_video(new QWidget(this)), m_name(new QLabel(this)),
      m_time(new QLabel(this)), m_timer(new QTimer(this))
{
    // Only the video area is in the layout. The labels float above it and are placed with move(),
    // so a layout change does not shift them.
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_video);
    m_video->setObjectName(QStringLiteral("videoArea"));
    m_video->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_video->setAutoFillBackground(true);
    QPalette palette = m_video->palette();
    palette.setColor(QPalette::Window, QColor(100, 100, 100));
    palette.setColor(QPalette::WindowText, Qt::black);
    m_video->setPalette(palette);

    m_name->setObjectName(QStringLiteral("nameLabel"));
    m_name->setText(languageText(1489));
    m_name->setFixedHeight(20);
    m_name->setStyleSheet(labelStyle(LabelPixels));
    m_time->setObjectName(QStringLiteral("timeLabel"));
    m_time->setFixedSize(120, 20);
    // A framed label sets its text in by half an "x" unless told: the
    // clock needs the room.
    m_name->setIndent(0);
    m_time->setIndent(0);
    m_time->setText(QDateTime::currentDateTime().toString(QLatin1String(Patterns[0][0])));
    fitClock();
    m_name->installEventFilter(this);
    m_time->installEventFilter(this);

    connect(m_timer, &QTimer::timeout, this, &NewNVRLiveVideoWidget::RefreshTime);
    m_timer->start(1000);
}

void NewNVRLiveVideoWidget::setChannelName(const QString &name)
{
    m_name->setText(name.isEmpty() ? languageText(1489) : name);
}

QPoint NewNVRLiveVideoWidget::clampToArea(QPoint pos, QSize label) const
{
    // The far edge is applied last. In a widget 375 wide, a label 120 wide asked to go to 300 ends
    // at 255, and one sent to -5 ends at 0.
    int x = qMax(pos.x(), 0);
    int y = qMax(pos.y(), 0);
    x = qMin(x, width() - label.width());
    y = qMin(y, height() - label.height());
    return {x, y};
}

void NewNVRLiveVideoWidget::setNamePos(QPoint pos)
{
    m_namePos = clampToArea(pos, m_name->size());
    m_name->move(m_namePos);
}

void NewNVRLiveVideoWidget::setTimePos(QPoint pos)
{
    m_timePos = clampToArea(pos, m_time->size());
    m_time->move(m_timePos);
}

void NewNVRLiveVideoWidget::setPreview(const PagePreview *preview)
{
    m_preview = preview;
    // Over a picture the labels paint nothing themselves: the surface
    // below shows them from the overlay.
    for (QLabel *label : {m_name, m_time}) {
        label->setAttribute(Qt::WA_NoSystemBackground, preview != nullptr);
        label->update();
    }
    // Forces a fresh drawing for the next picture, even if the labels have not changed since the
    // last preview.
    m_overlay.invalidate();
}

QList<QLabel *> NewNVRLiveVideoWidget::stackedLabels() const
{
    // Bottom to top, as the widgets stack.
    QList<QLabel *> labels;
    // raise() moves a widget to the end of its parent's child list, so this order follows the
    // label pressed last.
    for (QObject *child : children()) {
        if (child == m_name || child == m_time)
            labels.append(static_cast<QLabel *>(child));
    }
    return labels;
}

void NewNVRLiveVideoWidget::drawLabels(QPainter *painter)
{
    if (!painter)
        return;
    const QList<QLabel *> labels = stackedLabels();
    // The key holds all that decides the overlay's look: stacking order, geometry, visibility and
    // text. Anything new that alters how a label looks has to be added here, or the old drawing
    // stays. The zero byte ends each text, so it cannot run into the next label's data.
    QByteArray key;
    for (const QLabel *label : labels) {
        const QRect r = label->geometry().translated(-m_video->pos());
        PreviewOverlay::append(key, {r.x(), r.y(), r.width(), r.height(), label->isVisible()});
        key += label->text().toUtf8();
        key += '\0';
    }
    m_overlay.paint(*painter, m_video->size(), key, [&](QPainter &p) {
        // Lets the paint events that render() causes pass eventFilter, which would otherwise
        // swallow them and leave the overlay empty.
        m_drawingLabels = true;
        for (QLabel *label : labels) {
            if (!label->isVisible())
                continue;
            // Rendered as the label paints itself on the screen: its
            // styled background, border and text.
            const bool bare = label->testAttribute(Qt::WA_NoSystemBackground);
            // The attribute set by setPreview would suppress the label's background, so it is
            // lifted for this one rendering and then put back.
            label->setAttribute(Qt::WA_NoSystemBackground, false);
            label->render(&p, label->pos() - m_video->pos(), QRegion(), QWidget::RenderFlags());
            label->setAttribute(Qt::WA_NoSystemBackground, bare);
        }
        m_drawingLabels = false;
    });
}

void NewNVRLiveVideoWidget::showTime(const QString &pattern)
{
    // Without a preview the clock stands at the start of 1970 in UTC, whatever the computer's time
    // zone.
    const QDateTime time =
        m_preview ? m_preview->playedTime() : QDateTime::fromMSecsSinceEpoch(0, Qt::UTC);
    m_time->setText(time.toString(pattern));
    fitClock();
}

void NewNVRLiveVideoWidget::fitClock()
{
    // The border takes a pixel on each side of the label's 120.
    const int room = m_time->width() - 2;
    QFont font = m_time->font();
    // Tries 11, 10 and 9 pixels and takes the first at which the text fits into 118; if none does,
    // the loop ends at 8 without measuring.
    int pixels = LabelPixels;
    for (; pixels > SmallestClockPixels; --pixels) {
        font.setPixelSize(pixels);
        if (QFontMetrics(font).horizontalAdvance(m_time->text()) <= room)
            break;
    }
    // The style sheet is set only when the size changes, not at each tick. m_clockPixels starts at
    // 0, so the first call sets it.
    if (pixels == m_clockPixels)
        return;
    m_clockPixels = pixels;
    m_time->setStyleSheet(labelStyle(pixels));
}

void NewNVRLiveVideoWidget::RefreshTime()
{
    // With a format outside the tables the clock keeps its last text.
    if ((m_timeFormat == 0 || m_timeFormat == 1) && validDate(m_dateFormat))
        showTime(QLatin1String(Patterns[m_timeFormat][m_dateFormat]));
}

void NewNVRLiveVideoWidget::setDateFormat(int dateFormat)
{
    // Kept even when invalid, which stops RefreshTime. A valid one shows in the 24-hour pattern at
    // first; the next tick applies m_timeFormat.
    m_dateFormat = dateFormat;
    if (validDate(dateFormat))
        showTime(QLatin1String(Patterns[0][dateFormat]));
}

void NewNVRLiveVideoWidget::setTimeFormat(int timeFormat, int dateFormat)
{
    m_timeFormat = timeFormat;
    if (!validDate(dateFormat))
        return;
    if (timeFormat == 0)
        showTime(QLatin1String(Patterns[0][dateFormat]));
    else if (timeFormat == 1)
        showTime(QLatin1String(ShortHourPatterns[dateFormat]));
}

bool NewNVRLiveVideoWidget::eventFilter(QObject *watched, QEvent *event)
{
    auto *label = qobject_cast<QLabel *>(watched);
    if (!label || (label != m_name && label != m_time))
        return false;
    switch (event->type()) {
    // True stops the label's own painting. The mouse cases below end in false, so the label still
    // receives those events.
    case QEvent::Paint:
        // Drawn over the picture instead (drawLabels).
        return m_preview && !m_drawingLabels;
    case QEvent::MouseButtonPress: {
        auto *e = static_cast<QMouseEvent *>(event);
        // In the label's coordinates: the spot where the user took hold of it, which stays under
        // the mouse during the drag.
        m_pressPoint = e->position().toPoint();
        label->raise();
        m_dragging = true;
        m_moved = false;
        break;
    }
    case QEvent::MouseMove:
        if (m_dragging) {
            auto *e = static_cast<QMouseEvent *>(event);
            // The event's position is relative to the label, which moves along. A label at 100
            // grabbed at 10, with the mouse now at 30, goes to 120.
            const QPoint to = clampToArea(label->pos() + e->position().toPoint() - m_pressPoint,
                                          label->size());
            label->move(to);
            m_dragPoint = to;
            m_moved = true;
            if (m_preview)
                m_preview->repaint();
        }
        break;
    case QEvent::MouseButtonRelease:
        if (m_dragging) {
            // A press without a move keeps the stored position.
            if (m_moved)
                (label == m_name ? m_namePos : m_timePos) = m_dragPoint;
            m_dragging = false;
        }
        break;
    default:
        break;
    }
    return false;
}
