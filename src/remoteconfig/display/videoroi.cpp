/*
 * Edits the regions of interest of three streams. getParam() reads one record per stream into
 * m_elements, and the stream and region rows pick the one region that the controls and the
 * rectangle show. The rectangle is kept in preview pixels with inclusive corners: the mouse
 * handler changes it and the draw callback paints it over the live picture. Edits stay in the
 * controls and corners until storeRegion() moves them into the record, so that has to run before
 * the selection changes or the records are written.
 */
#include "videoroi.h"

#include "roiregions.h"

#include "remoteconfig/framework/pageeditstate.h"
#include "remoteconfig/framework/paramexchange.h"
#include "remoteconfig/framework/paramwidgets.h"
#include "remoteconfig/framework/remotedeviceinfo.h"
#include "remoteconfig/framework/rubberwidget.h"

#include "core/languagetable.h"
#include "device/devicefacade.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QRegularExpressionValidator>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <cstring>

using namespace RemoteConfig;

namespace {

constexpr int RoiPageIndex = 44;
const QColor RegionColour(255, 0, 0, 125);

// The user pointer is the page that doPreview() passes to registerDraw(); the cast is valid only
// while both sides agree on that type.
void drawCallback(QPainter *painter, int32_t, int32_t, void *user, int32_t, int32_t)
{
    if (auto *page = static_cast<VideoRoi *>(user))
        page->drawRegions(painter);
}

ComboBox *list(const char *name)
{
    return formCombo(name, 150);
}

} // namespace

VideoRoi::VideoRoi(QWidget *parent)
    : ParamDlg(parent), m_stream(list("stream")), m_region(list("region")),
      m_switch(list("switch")), m_option(list("option")), m_level(list("level")),
      m_value(new LineEdit(nullptr, 1000)), m_area(new RubberWidget(nullptr, 15, 12))
{
    setObjectName(QStringLiteral("pageWidget"));
    infoLabel()->setText(QStringLiteral("ROI"));
    m_preview.setPageIndex(RoiPageIndex);
    m_value->setObjectName(QStringLiteral("value"));
    m_value->setFixedSize(150, 23);
    // The record holds one byte: other numbers and text are refused as
    // typed, never stored as their low eight bits.
    m_value->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("(25[0-5]|2[0-4][0-9]|1[0-9][0-9]|[1-9]?[0-9])?")),
        m_value));
    m_area->setObjectName(QStringLiteral("preview"));
    m_area->setFixedSize(375, 300);
    PagePreview::darkenGround(m_area);
    // The page handles the area's mouse events itself, in eventFilter().
    m_area->installEventFilter(this);

    auto *form = new QVBoxLayout;
    form->setContentsMargins(0, 0, 0, 0);
    form->setSpacing(0);
    const auto row = [form](int textId, QWidget *control) {
        auto *w = new QWidget;
        auto *box = new QHBoxLayout(w);
        box->setContentsMargins(1, 1, 1, 1);
        box->setSpacing(0);
        auto *label = new QLabel(languageText(textId));
        label->setFixedSize(120, 23);
        box->addWidget(label);
        box->addSpacing(5);
        box->addWidget(control);
        box->addStretch();
        form->addWidget(w);
        form->addSpacing(5);
        return w;
    };
    row(2084, m_stream);
    row(2085, m_region);
    row(2086, m_switch);
    // The row is hidden, but its list is still loaded and stored like the others, so the option
    // byte comes back unchanged.
    row(2087, m_option)->hide();
    row(2088, m_level);
    row(2089, m_value);
    form->addStretch();
    auto *content = new QHBoxLayout;
    content->setContentsMargins(10, 10, 10, 10);
    content->setSpacing(0);
    content->addLayout(form);
    content->addSpacing(20);
    content->addWidget(m_area);
    content->addStretch();
    auto *layout = infoColumn(10, 10, 10);
    layout->addLayout(content);
    layout->addStretch();

    connect(this, &VideoRoi::previewRequest, this, &VideoRoi::doPreview);
    // Both row handlers store the controls into the selected region, which is why initPage() and
    // getParam() block these signals while they set rows themselves.
    connect(m_stream, &QComboBox::currentIndexChanged, this, &VideoRoi::OnSteamTypeChanged);
    connect(m_region, &QComboBox::currentIndexChanged, this, &VideoRoi::OnRegionIDChanged);
}

VideoRoi::~VideoRoi() = default;

void VideoRoi::initPage()
{
    const auto fill = [](ComboBox *box, const QStringList &items) {
        // Without the blocker, clearing and refilling a list would run the row handlers and store
        // half-filled controls.
        const QSignalBlocker quiet(box);
        box->clear();
        box->addItems(items);
        box->setCurrentIndex(0);
    };
    fill(m_stream, {languageText(254), languageText(704), languageText(316)});
    QStringList regions;
    // The labels count from 1, while the row, used as the index into the record's regions, counts
    // from 0.
    for (int r = 1; r <= Regions; ++r)
        regions << QString::number(r);
    fill(m_region, regions);
    fill(m_switch, {languageText(1493), languageText(1494)});
    fill(m_option, {languageText(2082), languageText(2083)});
    fill(m_level, {languageText(1962), languageText(1963), languageText(1815), languageText(681),
                   languageText(281), languageText(282)});
    m_streamSel = 0;
    m_regionSel = 0;
}

// --- the device -------------------------------------------------------------

int VideoRoi::getParam()
{
    // Emptied first, so that after a failed read setParam() refuses to write instead of sending
    // the previous records.
    m_elements.clear();
    if (!session()) {
        setEnabled(false);
        return 1;
    }
    ChannelMaskHeader mask;
    std::memset(&mask, 0, sizeof mask);
    mask.size = sizeof mask;
    mask.mask[0] = 7; // the three streams
    ParamRead read;
    read.paramId = DODIV_PARAM_ROI;
    read.condition = ParamRead::Block;
    read.block = &mask;
    int result = readRecords(session(), read, &m_elements);
    // The stream list names three entries: a shorter reply is a failure,
    // never read past.
    if (result == 0 && m_elements.size() < size_t(Streams))
        result = 1;
    if (result != 0) {
        m_elements.clear();
        setEnabled(false);
        return result;
    }
    // A reread keeps the stream and region on show; only a missing selection (-1) falls back to
    // the first row.
    if (m_streamSel < 0)
        m_streamSel = 0;
    if (m_regionSel < 0)
        m_regionSel = 0;
    {
        // The controls still hold the old values here. An unblocked row change would store them
        // into the records just read.
        const QSignalBlocker a(m_stream);
        const QSignalBlocker b(m_region);
        m_stream->setCurrentIndex(m_streamSel);
        m_region->setCurrentIndex(m_regionSel);
    }
    // The corners are set before the preview is requested, since the draw callback paints from
    // them.
    showRegion();
    emit previewRequest();
    setPageReady();
    setEnabled(true);
    return 0;
}

int VideoRoi::setParam()
{
    if (!deviceInfo() || !session() || m_elements.size() < size_t(Streams))
        return 1;
    // Only the region on show can hold edits not yet in m_elements; the row handlers stored the
    // others when they were left.
    storeRegion();
    return writeChannelRecords(session(), DODIV_PARAM_ROI, m_elements);
}

// --- showing and storing ----------------------------------------------------

RoiRegion *VideoRoi::selected()
{
    // Null before a successful read and for row -1, which a list reports when it has no current
    // row. Callers then neither show nor store anything.
    if (m_streamSel < 0 || m_regionSel < 0 || m_regionSel >= Regions ||
        size_t(m_streamSel) >= m_elements.size())
        return nullptr;
    return &m_elements[size_t(m_streamSel)].regions[m_regionSel];
}

void VideoRoi::showRegion()
{
    const RoiRegion *g = selected();
    if (!g)
        return;
    const auto set = [](ComboBox *box, int row) {
        box->setCurrentIndex(row >= 0 && row < box->count() ? row : -1);
    };
    set(m_switch, g->enable);
    set(m_option, g->option);
    set(m_level, int(g->level) - 1);
    m_value->setText(QString::number(g->value));
    const RoiRegions::Box box = RoiRegions::shown(*g, m_area->width(), m_area->height());
    m_left = box.left;
    m_top = box.top;
    m_right = box.right;
    m_bottom = box.bottom;
    // A region with any size is armed: a drag moves or resizes it. A 0 x 0 region is not, and a
    // drag draws a new rectangle.
    m_armed = g->width != 0 || g->height != 0;
    m_rectEdited = false;
    m_preview.repaint();
}

void VideoRoi::storeRegion()
{
    RoiRegion *g = selected();
    if (!g)
        return;
    // A list without a row (a stored value beyond it) keeps its byte.
    if (m_switch->currentIndex() >= 0)
        g->enable = quint8(m_switch->currentIndex());
    if (m_option->currentIndex() >= 0)
        g->option = quint8(m_option->currentIndex());
    // Levels are stored from 1, so the third row stores 3. A stored 0 or 7 has no row among the
    // six and keeps its byte.
    if (m_level->currentIndex() >= 0)
        g->level = quint8(m_level->currentIndex() + 1);
    // Empty text also fails toInt(), so it is tested first: a cleared field stores 0, while other
    // unreadable text leaves the byte alone.
    bool ok = false;
    const int value = m_value->text().toInt(&ok);
    if (m_value->text().isEmpty())
        g->value = 0;
    else if (ok && value >= 0 && value <= 255)
        g->value = quint8(value);
    // Scaling truncates, so storing untouched corners could shift the region: in a 375 pixel wide
    // area x = 5 shows at 2, and 2 would be stored as 3.
    if (!m_rectEdited)
        return;
    RoiRegions::store(g, {m_left, m_top, m_right, m_bottom}, m_area->width(), m_area->height());
}

void VideoRoi::OnSteamTypeChanged(int row)
{
    // Stored while m_streamSel still names the old stream; after the next line the controls would
    // land in the wrong record.
    storeRegion();
    m_streamSel = row;
    showRegion();
}

void VideoRoi::OnRegionIDChanged(int row)
{
    // As with the stream, the region being left takes its edits before the index moves on.
    storeRegion();
    m_regionSel = row;
    showRegion();
}

// --- the preview ------------------------------------------------------------

void VideoRoi::startPreview()
{
    if (!m_preview.running())
        doPreview();
}

void VideoRoi::stopPreview()
{
    if (!m_preview.running())
        return;
    m_preview.stop();
}

void VideoRoi::doPreview()
{
    // Both startPreview() and the previewRequest signal lead here, so a second request while the
    // preview runs does nothing.
    if (m_preview.running() || !session())
        return;
    PagePreview::Request request;
    // The request is the same for every row of the stream list, which picks the record to edit and
    // not the picture shown.
    request.channel = 0;
    request.streamType = 1;
    request.buffering = 8;
    request.receiver = this;
    if (!m_preview.start(session(), deviceInfo(), request, m_area))
        return;
    m_preview.registerDraw(&drawCallback, this, m_area);
}

void VideoRoi::drawRegions(QPainter *painter) const
{
    if (!painter || !m_preview.running())
        return;
    const int width = m_right - m_left + 1;
    const int height = m_bottom - m_top + 1;
    // A region without size has right = left - 1, which makes the width 0 here.
    if (width == 0 || height == 0)
        return;
    // Dragging an edge past the opposite one makes a size negative; normalized() swaps the corners
    // so that the rectangle can still be drawn.
    const QRect r = QRect(m_left, m_top, width, height).normalized();
    // Redrawn into the overlay only when the region changes.
    QByteArray key;
    // The key holds all that the painting below depends on besides the area's size. Anything new
    // that affects the drawing has to be added to it.
    PreviewOverlay::append(key, {r.x(), r.y(), r.width(), r.height()});
    painter->save();
    m_overlay.paint(*painter, m_area->size(), key, [&](QPainter &p) {
        p.setPen(QPen(RegionColour, 1.0));
        p.setBrush(Qt::NoBrush);
        p.drawRect(r);
        p.fillRect(r, RegionColour);
    });
    painter->restore();
}

// --- the mouse --------------------------------------------------------------

int VideoRoi::editMode(QPoint p) const
{
    // The sum tells which edges lie within 10 pixels: left adds 1, top 2, right 4, bottom 8, and 5
    // alone means the inside. For a region from 100 to 199 both ways, a press at (105, 105) gives
    // 8, the top left corner, and (195, 150) gives 9, the right edge. The tests are one-sided, so
    // a press left of the region also takes its left edge. In a small region opposite edges can
    // both match, as in 10 for left and right; the move switch has no case for those.
    int mode = 5;
    if (p.x() - m_left <= 10)
        mode = 6;
    if (p.y() - m_top <= 10)
        mode += 2;
    if (m_right - p.x() + 1 <= 10)
        mode += 4;
    if (m_bottom - p.y() + 1 <= 10)
        mode += 8;
    return mode;
}

bool VideoRoi::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_area)
        return ParamDlg::eventFilter(watched, event);
    const int w = m_area->width();
    const int h = m_area->height();
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        const QPoint p = static_cast<QMouseEvent *>(event)->position().toPoint();
        m_last = p;
        m_pressed = true;
        if (m_armed && rect().contains(p)) {
            QCoreApplication::postEvent(this, new QEvent(ParamChangedEventType));
            m_mode = editMode(p);
            // The size at the press, from which a move restores the region when it meets the
            // border.
            m_moveWidth = m_right - m_left + 1;
            m_moveHeight = m_bottom - m_top + 1;
            m_preview.repaint();
        } else {
            // Mode 0 matches no case of the move switch and does not mark the rectangle edited.
            m_mode = 0;
        }
        break;
    }
    case QEvent::MouseMove: {
        if (!m_pressed)
            break;
        const QPoint p = static_cast<QMouseEvent *>(event)->position().toPoint();
        // The far border itself is let through: a drag to x = 375 in a 375 pixel wide area gives
        // right = 374, the last pixel. Moves beyond it leave m_last alone, so the next accepted
        // move covers the whole distance.
        if (p.x() < 0 || p.x() > w || p.y() < 0 || p.y() > h)
            break;
        const int dx = p.x() - m_last.x();
        const int dy = p.y() - m_last.y();
        // This branch leaves before m_last is updated, which keeps m_last at the press point for
        // the whole drag.
        if (!m_armed) {
            // A new rectangle from the press point, corners in order
            // whichever way the pointer went.
            m_left = qMin(m_last.x(), p.x());
            m_top = qMin(m_last.y(), p.y());
            // Less one because corners are inclusive: a drag from 10 to 30 covers 10 to 29, 20
            // pixels.
            m_right = qMax(m_last.x(), p.x()) - 1;
            m_bottom = qMax(m_last.y(), p.y()) - 1;
            m_rectEdited = true;
            m_preview.repaint();
            break;
        }
        switch (m_mode) {
        case 6: m_left += dx; break;
        case 7: m_top += dy; break;
        case 9: m_right += dx; break;
        case 13: m_bottom += dy; break;
        case 8: m_left += dx; m_top += dy; break;
        case 11: m_top += dy; m_right += dx; break;
        case 14: m_left += dx; m_bottom += dy; break;
        case 17: m_right += dx; m_bottom += dy; break;
        case 5:
            m_left += dx;
            m_right += dx;
            m_top += dy;
            m_bottom += dy;
            if (m_left <= 2 || m_top <= 2) {
                m_right = m_left + m_moveWidth - 1;
                m_bottom = m_top + m_moveHeight - 1;
            } else if (m_right + 1 >= w) {
                // Only left is set; the clamp below brings right to w - 1. With w = 375 and a
                // width of 100, left becomes 275 and right 374, so the width is kept.
                m_left = w - m_moveWidth;
            } else if (m_bottom + 1 >= h) {
                m_top = h - m_moveHeight;
            } else {
                m_moveWidth = m_right - m_left + 1;
                m_moveHeight = m_bottom - m_top + 1;
            }
            break;
        default:
            break;
        }
        if (m_mode != 0)
            m_rectEdited = true;
        m_left = qMax(m_left, 0);
        m_top = qMax(m_top, 0);
        m_right = qMin(m_right, w - 1);
        m_bottom = qMin(m_bottom, h - 1);
        // From here the next step is measured from this point, as dx and dy are added to corners
        // already moved.
        m_last = p;
        m_preview.repaint();
        break;
    }
    case QEvent::MouseButtonRelease: {
        if (!m_pressed)
            break;
        m_pressed = false;
        // Tells a rectangle drawn just now from one armed earlier, whose change was already
        // reported at the press.
        const bool wasArmed = m_armed;
        // A click without a drag on an empty region leaves its size at 0, so it stays unarmed and
        // the next drag can still draw.
        if (m_right - m_left + 1 > 1 || m_bottom - m_top + 1 > 1)
            m_armed = true;
        // A newly drawn region is an edit too: Save must take it.
        if (!wasArmed && m_armed)
            QCoreApplication::postEvent(this, new QEvent(ParamChangedEventType));
        break;
    }
    default:
        break;
    }
    // False passes the event on, so the area widget receives it as well.
    return false;
}
