/*
 * Shows the record rows in a scroll area under a ruler that stays in place, and keeps the two in
 * step. Zoom and width changes run from the ruler down to the rows, while the hover time runs from
 * the rows up to the ruler. Seeks and presses leave through the time line's own signals with a
 * display position. Two orders exist side by side: m_rows is in display order, and m_windowRow
 * maps a window number to its current position, so a swap has to change both. The synchronous
 * flag, set by setRowPlaying, also decides how setRowTime and the press line behave.
 */
#include "localplayback/widget_localplayback_timectrl.h"

#include "localplayback/localrectimelabel.h"
#include "localplayback/localtimeruler_label.h"
#include "localplayback/timelinemath.h"
#include "localrecord/lutreemodel.h"

#include "core/editionflags.h"
#include "core/iconpath.h"
#include "core/languagetable.h"
#include "core/settings.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QToolButton>

namespace {
constexpr int RowHeight = 25;
} // namespace

// --- bars -------------------------------------------------------------------

widget_Localplayback_AllBars::widget_Localplayback_AllBars(QWidget *parent)
    : QWidget(parent), m_layout(new QVBoxLayout(this))
{
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    // The height is fixed at 32 * 25 = 800 pixels, so a lower scroll area scrolls the rows instead
    // of squeezing them.
    setFixedHeight(RowCount * RowHeight);
    for (int k = 0; k < RowCount; ++k) {
        auto *row = new widget_Localplayback_ProgressBar(k, this);
        LocalRecTimeLabel *area = row->area();
        connect(area, &LocalRecTimeLabel::mouseMove, this, &widget_Localplayback_AllBars::mouseMoveRes);
        connect(area, &LocalRecTimeLabel::SendChangePos, this,
                &widget_Localplayback_AllBars::SendChangePosRes);
        connect(area, &LocalRecTimeLabel::showSynMouseSignal, this,
                &widget_Localplayback_AllBars::ShowSynMousePointer);
        connect(area, &LocalRecTimeLabel::progressBarPress, this,
                &widget_Localplayback_AllBars::progressBarPressRes);
        m_rows.append(row);
        // Window k starts in row k; swapRows moves the entries from there.
        m_windowRow[k] = k;
        m_layout->addWidget(row);
    }
}

widget_Localplayback_ProgressBar *widget_Localplayback_AllBars::rowAt(int position) const
{
    return position >= 0 && position < m_rows.size() ? m_rows[position] : nullptr;
}

int widget_Localplayback_AllBars::positionOfWindow(int window) const
{
    return window >= 0 && window < RowCount ? m_windowRow[window] : -1;
}

void widget_Localplayback_AllBars::relayout()
{
    // A box layout shows its items in the order they were added, so the rows are taken out first
    // and added again in m_rows order. The label text comes from the position, so the captions
    // still read window1, window2 and so on from the top after a swap.
    for (widget_Localplayback_ProgressBar *row : std::as_const(m_rows))
        m_layout->removeWidget(row);
    for (int p = 0; p < m_rows.size(); ++p) {
        m_rows[p]->hide();
        m_layout->addWidget(m_rows[p]);
        m_rows[p]->show();
        m_rows[p]->label()->setText(QStringLiteral("window%1").arg(p + 1));
    }
}

void widget_Localplayback_AllBars::swapRows(int a, int b)
{
    if (a < 0 || b < 0 || a >= RowCount || b >= RowCount)
        return;
    m_rows.swapItemsAt(a, b);
    // The entries are positions, so they are matched by value, not by index. From the starting
    // order, swapRows(2, 5) gives m_windowRow[2] = 5 and m_windowRow[5] = 2; a following
    // swapRows(5, 7) sends window 2 on to 7 and window 7 to 5. The else keeps an entry just set to
    // b from being turned back to a.
    for (int &position : m_windowRow) {
        if (position == a)
            position = b;
        else if (position == b)
            position = a;
    }
    relayout();
}

void widget_Localplayback_AllBars::zoomChangeRes(int step, QTime start)
{
    for (widget_Localplayback_ProgressBar *row : std::as_const(m_rows))
        row->area()->setScale(step, start);
}

void widget_Localplayback_AllBars::beginTimeChange(QTime start)
{
    for (widget_Localplayback_ProgressBar *row : std::as_const(m_rows))
        row->area()->setStart(start);
}

void widget_Localplayback_AllBars::rulerWidthChange(int pixels)
{
    for (widget_Localplayback_ProgressBar *row : std::as_const(m_rows))
        row->area()->setPixels(pixels);
}

void widget_Localplayback_AllBars::mouseMoveRes(QTime hover)
{
    emit mouseMoveSignal(hover);
}

int widget_Localplayback_AllBars::positionOfSender() const
{
    // Finds the row by the area whose signal is being handled, so it works only inside a slot run
    // by such a signal. A plain call of the slot has no sender, yields -1, and nothing is emitted.
    for (int p = 0; p < m_rows.size(); ++p) {
        if (m_rows[p]->area() == sender())
            return p;
    }
    return -1;
}

// The number sent by the area is ignored: the position is looked up afresh, so it is right after
// rows were swapped.
void widget_Localplayback_AllBars::SendChangePosRes(QTime time, int)
{
    const int p = positionOfSender();
    if (p >= 0)
        emit SendChangePos(time, p);
}

void widget_Localplayback_AllBars::progressBarPressRes()
{
    const int p = positionOfSender();
    if (p >= 0)
        emit MousePressSignal(p);
}

void widget_Localplayback_AllBars::ShowSynMousePointer(int x, bool shown)
{
    if (!m_synchronous)
        return;
    // The line goes to the row under the mouse too, as this loop does not leave out the sender.
    for (widget_Localplayback_ProgressBar *row : std::as_const(m_rows))
        row->area()->setPressLine(x, shown);
}

// --- ruler strip -------------------------------------------------------------

widget_Localplayback_TimeRuler::widget_Localplayback_TimeRuler(QWidget *parent)
    : QWidget(parent), m_scale(new LocalTimeRuler_label(this))
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(45, 0, 10, 0);
    layout->setSpacing(0);
    auto button = [this](const char *icon, int tip, void (LocalTimeRuler_label::*slot)()) {
        auto *b = new QToolButton(this);
        b->setIcon(QIcon(iconPath(QLatin1String(icon))));
        b->setIconSize(QSize(16, 16));
        b->setToolTip(languageText(tip));
        b->setAutoRaise(true);
        // The buttons act on the scale directly; the rows follow through the signals the scale
        // sends out.
        connect(b, &QToolButton::clicked, m_scale, slot);
        return b;
    };
    layout->addWidget(button("playback-ruler-left", 1378, &LocalTimeRuler_label::forward), 0,
                      Qt::AlignRight);
    layout->addWidget(m_scale, 1);
    layout->addWidget(button("playback-ruler-right", 1379, &LocalTimeRuler_label::back));
    layout->addSpacing(6);
    layout->addWidget(button("playback-ruler-zoomout", 1380, &LocalTimeRuler_label::zoomout));
    layout->addSpacing(6);
    layout->addWidget(button("playback-ruler-zoomin", 1381, &LocalTimeRuler_label::zoomin));
}

void widget_Localplayback_TimeRuler::paintEvent(QPaintEvent *)
{
    if (Settings::instance()->editionFlag(EditionFlag::PlainTimeline))
        return;
    // The temporary painter ends with this statement, before the paint event returns.
    QPainter(this).fillRect(rect(), Qt::black);
}

// --- time line ---------------------------------------------------------------

widget_Localplayback_timectrl::widget_Localplayback_timectrl(QWidget *parent)
    : QWidget(parent), m_ruler(new widget_Localplayback_TimeRuler(this)),
      m_scroll(new QScrollArea(this)), m_bars(new widget_Localplayback_AllBars)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_ruler->setFixedHeight(30);
    layout->addWidget(m_ruler);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The rows widget takes the width of the viewport, while its own fixed height still makes it
    // scroll vertically.
    m_scroll->setWidgetResizable(true);
    // The scroll area takes ownership here, which is why m_bars was created without a parent.
    m_scroll->setWidget(m_bars);
    layout->addWidget(m_scroll, 1);

    LocalTimeRuler_label *s = m_ruler->scale();
    connect(s, &LocalTimeRuler_label::ZoomChangeSignal, m_bars,
            &widget_Localplayback_AllBars::zoomChangeRes);
    connect(s, &LocalTimeRuler_label::RulerWidthChange, m_bars,
            &widget_Localplayback_AllBars::rulerWidthChange);
    connect(m_bars, &widget_Localplayback_AllBars::mouseMoveSignal, s,
            &LocalTimeRuler_label::mouseMoveRes);
    connect(m_bars, &widget_Localplayback_AllBars::SendChangePos, this,
            &widget_Localplayback_timectrl::SendChangePosRes);
    connect(m_bars, &widget_Localplayback_AllBars::MousePressSignal, this,
            &widget_Localplayback_timectrl::sendProgressbarPress);
}

LocalTimeRuler_label *widget_Localplayback_timectrl::scale() const
{
    return m_ruler->scale();
}

void widget_Localplayback_timectrl::SendChangePosRes(QTime time, int position)
{
    emit SendChangePos(time, position);
}

void widget_Localplayback_timectrl::clearRow(int position)
{
    if (widget_Localplayback_ProgressBar *row = m_bars->rowAt(position))
        row->area()->clearFlags();
}

void widget_Localplayback_timectrl::bindRow(int position)
{
    if (widget_Localplayback_ProgressBar *row = m_bars->rowAt(position)) {
        row->area()->setWindowNumber(position);
        row->area()->setBound(true);
    }
}

void widget_Localplayback_timectrl::refreshRow(int position)
{
    if (widget_Localplayback_ProgressBar *row = m_bars->rowAt(position))
        row->area()->update();
}

int widget_Localplayback_timectrl::rowFileCount(int position) const
{
    widget_Localplayback_ProgressBar *row = m_bars->rowAt(position);
    // A position outside the rows and a row without files both give 0, so callers cannot tell them
    // apart.
    return row ? row->area()->fileCount() : 0;
}

void widget_Localplayback_timectrl::selectRow(int position)
{
    // A position that matches no row, such as -1, clears the selection. The pointer from rowAt
    // needs no check here, because the constructor fills RowCount rows and swaps only reorder
    // them.
    for (int p = 0; p < widget_Localplayback_AllBars::RowCount; ++p)
        m_bars->rowAt(p)->setSelected(p == position);
}

void widget_Localplayback_timectrl::swapRows(int a, int b)
{
    m_bars->swapRows(a, b);
}

void widget_Localplayback_timectrl::fitToDay()
{
    LUTreeModel *model = LUTreeModel::instance();
    // The day range must be recomputed before dayStart and dayEnd are read, or the ruler would be
    // fitted to the range of an earlier file set.
    model->recomputeDayRange();
    scale()->fit(model->dayStart, TimelineMath::fitStep(model->dayStart, model->dayEnd));
}

void widget_Localplayback_timectrl::setRowTime(int position, const QTime &time)
{
    // In synchronous mode the position is ignored and the pointers of the whole time line move to
    // one time. The mode is the one stored by the last setRowPlaying call.
    if (m_bars->isSynchronous()) {
        for (int p = 0; p < widget_Localplayback_AllBars::RowCount; ++p)
            m_bars->rowAt(p)->area()->setPointerTime(time);
        return;
    }
    if (widget_Localplayback_ProgressBar *row = m_bars->rowAt(position))
        row->area()->setPointerTime(time);
}

void widget_Localplayback_timectrl::setRowPlaying(int window, bool playing, bool synchronous)
{
    // The mode is stored before the row is looked up, so it changes even when the window number is
    // out of range.
    m_bars->setSynchronous(synchronous);
    if (synchronous) {
        for (int p = 0; p < widget_Localplayback_AllBars::RowCount; ++p)
            m_bars->rowAt(p)->area()->setPlaying(playing, true);
        return;
    }
    // Unlike the other row calls this one takes a window number. After swapRows(2, 5) on a fresh
    // time line, window 2 leads to position 5. An unknown window gives -1, for which rowAt returns
    // null, and nothing happens.
    if (widget_Localplayback_ProgressBar *row = m_bars->rowAt(m_bars->positionOfWindow(window)))
        row->area()->setPlaying(playing, false);
}
