/*
 * Lets the user mask parts of a channel's picture by drawing rectangles on its preview. m_records
 * holds what the device sent, in picture units; m_zones holds the shown channel's zones in preview
 * pixels, and syncChannel moves data between the two. Mouse events on m_area edit m_zones and set
 * m_channelEdited, without which syncChannel stores nothing. m_nPreSel is the list position
 * m_zones belongs to, so a channel change stores there before it loads the new one. The preview's
 * draw callback comes back to drawZones for each picture.
 */
#include "privacyzonepage.h"

#include "privacyzonerecord.h"

#include "remoteconfig/framework/pageeditstate.h"
#include "remoteconfig/framework/paramexchange.h"
#include "remoteconfig/framework/paramwidgets.h"
#include "remoteconfig/framework/remotedeviceinfo.h"

#include "core/languagetable.h"
#include "core/logcategories.h"
#include "device/channelstates.h"
#include "device/devicefacade.h"
#include "widgets/lucombobox.h"
#include "widgets/model_msghelper.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <cmath>
#include <cstring>

using namespace RemoteConfig;

namespace {

constexpr int PrivacyPageIndex = 2;
constexpr int MaxPrivacyZonesOffset = 177;

void drawCallback(QPainter *painter, int32_t, int32_t, void *user, int32_t, int32_t)
{
    // user is the page itself, as doPreview passes it to registerDraw; the cast has to match that.
    if (auto *page = static_cast<PrivacyZonePage *>(user))
        page->drawZones(painter);
}

// An alpha of 50 out of 255 lets the picture show through the mask.
const QColor ZoneFill(255, 0, 0, 50);
const QColor SelectedOutline(255, 255, 0, 255);

} // namespace

PrivacyZonePage::PrivacyZonePage(QWidget *parent)
    : ParamDlg(parent), m_channel(new LuComboBox),
      m_copyButton(new QPushButton(languageText(1490))), m_masking(new CheckBox),
      m_clear(new QPushButton(languageText(427))), m_area(new QWidget),
      m_picker(new ChannelPicker(m_channel, this))
{
    m_preview.setPageIndex(PrivacyPageIndex);
    setObjectName(QStringLiteral("pageWidget"));
    infoLabel()->setText(languageText(425));
    infoLabel()->setFixedSize(560, 50);
    m_channel->setObjectName(QStringLiteral("channel"));
    m_channel->setFixedSize(132, 23);
    m_copyButton->setObjectName(QStringLiteral("copy"));
    m_copyButton->setFixedSize(140, 23);
    m_masking->setObjectName(QStringLiteral("masking"));
    m_masking->setText(languageText(426));
    m_masking->setFixedSize(120, 32);
    m_clear->setObjectName(QStringLiteral("clear"));
    m_clear->setFixedSize(140, 23);
    m_area->setObjectName(QStringLiteral("preview"));
    m_area->setFixedSize(550, 400);
    PagePreview::darkenGround(m_area);
    // The area is a plain widget, so its mouse events are handled in this page's eventFilter.
    m_area->installEventFilter(this);

    auto *channelLabel = new QLabel(languageText(1489));
    channelLabel->setFixedSize(60, 23);
    // Builds one line of the form, indented by 48; the gap goes between neighbours only, not
    // before the first widget.
    const auto row = [](std::initializer_list<QWidget *> widgets, int gap) {
        auto *box = new QHBoxLayout;
        box->setContentsMargins(0, 0, 0, 0);
        box->setSpacing(0);
        box->addSpacing(48);
        bool first = true;
        for (QWidget *w : widgets) {
            if (!first && gap > 0)
                box->addSpacing(gap);
            box->addWidget(w);
            first = false;
        }
        box->addStretch();
        return box;
    };
    auto *layout = infoColumn(30);
    layout->addLayout(row({channelLabel, m_channel, m_copyButton}, 30));
    layout->addSpacing(6);
    layout->addLayout(row({m_masking, m_clear}, 137));
    layout->addLayout(row({m_area}, 0));
    layout->addStretch();

    connect(this, &PrivacyZonePage::previewRequest, this, &PrivacyZonePage::doPreview);
    connect(m_channel, &QComboBox::currentIndexChanged, this,
            &PrivacyZonePage::OnCbnSelchangeComboCh);
    connect(m_copyButton, &QPushButton::clicked, this, &PrivacyZonePage::copyWindows);
    connect(m_picker, &ChannelPicker::copyChosen, this, &PrivacyZonePage::clickCopyButtonOk);
    connect(m_clear, &QPushButton::clicked, this, &PrivacyZonePage::clearMaskZone);
    // clicked comes only from the user, not from the setChecked in syncChannel, so loading a
    // channel does not mark it as edited.
    connect(m_masking, &QCheckBox::clicked, this, [this] { m_channelEdited = true; });
}

PrivacyZonePage::~PrivacyZonePage() = default;

void PrivacyZonePage::initPage()
{
    m_areaWidth = m_area->width();
    m_areaHeight = m_area->height();
    m_zones.clear();
    {
        // Keeps the refilling from running OnCbnSelchangeComboCh, which would store and load in
        // the middle of the setup.
        const QSignalBlocker quiet(m_channel);
        m_channel->clear();
        const bool ipKind = deviceInfo() && deviceInfo()->hybridNibble() != 0;
        const int analog = deviceInfo() ? deviceInfo()->analogChannels() : 0;
        for (int n = 0; n < channelCount(); ++n) {
            // On a device with a nonzero nibble only the analog channels are listed here; with
            // nibble 1 the IP channels join when readValues rebuilds the list.
            if (ipKind && n >= analog)
                break;
            m_channel->addItem(languageText(1487) + QString::number(n + 1), n);
        }
        m_channel->setCurrentIndex(0);
    }
    // The record has room for four zones whatever the device says it has.
    const int reported = deviceInfo() ? deviceInfo()->byteAt(MaxPrivacyZonesOffset) : 0;
    // A device that reports 2 gets 2 zones, one that reports 8 gets 4, and one that reports 0 or
    // has no device info gets 4 as well.
    m_zoneLimit = reported > 0 ? qMin(reported, int(RecordZones)) : int(RecordZones);
    if (deviceType() == 4)
        m_copyButton->hide();
}

// --- coordinates ------------------------------------------------------------

int PrivacyZonePage::toPicture(double value, int picture, int area)
{
    // Drops the fraction: 101 pixels of an area 550 wide are 129.28 in a picture 704 wide and
    // become 129. A size of zero or less gives 0.
    return area > 0 ? int(std::trunc(double(picture) * value / double(area))) : 0;
}

double PrivacyZonePage::fromPicture(int value, int picture, int area)
{
    // Keeps the fraction, so 129 of 704 comes back as 100.78 of 550, not as the 101 it may have
    // been drawn at.
    return picture > 0 ? double(area) / double(picture) * value : 0;
}

// --- the channels -----------------------------------------------------------

bool PrivacyZonePage::selectable(int channel) const
{
    return m_picker->selectable(channel);
}

int PrivacyZonePage::channelAt(int position) const
{
    // A position without a channel counts as channel 0, so callers get a usable number even before
    // anything is selected.
    return qMax(m_picker->channelAt(position), 0);
}

PrivacyZoneRecord *PrivacyZonePage::recordOf(int channel)
{
    return channel >= 0 && size_t(channel) < m_records.size() ? &m_records[size_t(channel)]
                                                              : nullptr;
}

// Lists the channels again and keeps the selected one by its number, since its position may shift.
// hybridRules is false for factory values; the analog inputs then have to be connected like the
// others to be listed.
void PrivacyZonePage::rebuildChannels(bool hybridRules)
{
    const ChannelStates &status = channelStates();
    const bool hybrid = hybridRules && deviceInfo() && deviceInfo()->hybridNibble() == 1;
    const int analog = deviceInfo() ? deviceInfo()->analogChannels() : 0;
    const auto row = [&](int n) {
        if (hybrid && n < analog)
            return ChannelPicker::Row::shown(true);
        return status.connected(n)
                   ? ChannelPicker::Row::shown(status.can(n, ChannelStates::PrivacyZones))
                   : ChannelPicker::Row::hidden();
    };
    m_nPreSel = m_picker->rebuild(channelCount(), row, m_nPreSel < 0 ? 0 : channelAt(m_nPreSel),
                                  ChannelPicker::Naming::ip(hybrid ? analog : -1));
    qCDebug(lcDevice) << "m_nPreSel" << m_nPreSel;
}

// Analog channels: every one may be shown, the first before any choice.
void PrivacyZonePage::keepEveryChannel()
{
    m_picker->selectAll(channelCount());
    if (m_nPreSel < 0) {
        m_nPreSel = 0;
        // The caller loads the channel itself, so the change must not run the slot as well.
        const QSignalBlocker quiet(m_channel);
        m_channel->setCurrentIndex(0);
    }
}

// --- the device -------------------------------------------------------------

int PrivacyZonePage::readValues(bool defaults)
{
    m_records.clear();
    // Without a session the result is 1, and like any failed read it disables the page.
    const int result = session() ? RemoteConfig::readChannelRecords(
                                       session(), DODIV_PARAM_PRIVACY_ZONES, &m_records, defaults)
                                 : 1;
    if (result != 0) {
        setEnabled(false);
        return result;
    }
    // The list of IP channels is named anew by a read of the current
    // values, and by one of the factory values on network recorders only.
    const bool ipChannels =
        deviceType() == 3 || (!defaults && deviceInfo() && deviceInfo()->hybridNibble() == 1);
    if (ipChannels) {
        rebuildChannels(!defaults);
    } else {
        keepEveryChannel();
    }
    // Load without store: edits made before the read are dropped. This also clears
    // m_channelEdited, so the flag for factory values has to be set after it.
    if (!m_records.empty())
        syncChannel(m_nPreSel, false, true);
    // The defaults differ from what the device holds: they go out as the
    // user's edit of every channel on Save.
    if (defaults)
        m_channelEdited = true;
    setPageReady();
    // Runs doPreview, which returns at once if a preview is already running.
    emit previewRequest();
    setEnabled(true);
    return 0;
}

int PrivacyZonePage::setParam()
{
    if (!session() || !deviceInfo() || m_records.empty())
        return 1;
    // Puts the shown channel's edits into its record before all records are sent, then loads them
    // back, so m_zones holds exactly the entries that go out.
    syncChannel(m_nPreSel, true, true);
    const int result =
        RemoteConfig::writeChannelRecords(session(), DODIV_PARAM_PRIVACY_ZONES, m_records);
    qCDebug(lcDevice) << "ret = " << result;
    syncChannel(m_channel->currentIndex(), false, true);
    return result;
}

// --- loading and storing ----------------------------------------------------

void PrivacyZonePage::syncChannel(int position, bool store, bool load)
{
    // Storing goes to the channel of m_nPreSel, loading comes from position. The two differ when
    // the user switches channels, which is why the store comes first and m_nPreSel changes only at
    // the end.
    if (store && m_channelEdited) {
        if (PrivacyZoneRecord *r = recordOf(channelAt(m_nPreSel))) {
            const bool on = m_masking->isChecked();
            // Only the two low bits belong to the switch: 0xA6 becomes 0xA5 when on and 0xA4 when
            // off.
            r->masking = quint8((r->masking & ~0x03) | (on ? 1 : 0));
            // Zones are packed from the first entry on: with the first of three removed, the other
            // two move to entries 0 and 1. Entries beyond the last zone are only disabled and keep
            // their old shape.
            for (int i = 0; i < RecordZones; ++i) {
                PrivacyZoneEntry &e = r->zones[i];
                if (size_t(i) < m_zones.size()) {
                    const MaskZone &z = m_zones[size_t(i)];
                    // A zone that came from the record goes back as it was, since converting to
                    // pixels and back could change its numbers.
                    if (z.fromDevice) {
                        e = z.stored;
                    } else {
                        e.left = toPicture(z.left, PictureWidth, m_areaWidth);
                        e.top = toPicture(z.top, PictureHeight, m_areaHeight);
                        e.width = toPicture(z.width, PictureWidth, m_areaWidth);
                        e.height = toPicture(z.height, PictureHeight, m_areaHeight);
                    }
                    e.size = sizeof(PrivacyZoneEntry);
                    e.enabled = 1;
                } else {
                    e.size = sizeof(PrivacyZoneEntry);
                    e.enabled = 0;
                }
                // A switched-off channel keeps no zones.
                if (!on)
                    e.enabled = 0;
            }
        }
    }
    if (load) {
        m_zones.clear();
        // The form now matches the record, so the next store has nothing to do until the user
        // edits again.
        m_channelEdited = false;
        if (const PrivacyZoneRecord *r = recordOf(channelAt(position))) {
            // Any nonzero value of the two bits counts as on; a store writes 1 for it.
            m_masking->setChecked((r->masking & 0x03) != 0);
            // Shapes a picture cannot hold (planted, or from a faulty
            // device) are left out; their entries stay until a store.
            const QByteArray bytes(reinterpret_cast<const char *>(r), sizeof *r);
            for (const PrivacyZoneEntry &e : PrivacyZones::shownZones(bytes)) {
                MaskZone z;
                z.left = fromPicture(e.left, PictureWidth, m_areaWidth);
                z.top = fromPicture(e.top, PictureHeight, m_areaHeight);
                z.width = fromPicture(e.width, PictureWidth, m_areaWidth);
                z.height = fromPicture(e.height, PictureHeight, m_areaHeight);
                // Loaded zones start out selected, so the clear button removes all of them unless
                // the user first clicks some to deselect them.
                z.selected = true;
                z.fromDevice = true;
                z.stored = e;
                m_zones.push_back(z);
            }
        }
    }
    // Set even by a call that only stores, so position has to be the channel that m_zones shows
    // afterwards.
    m_nPreSel = position;
}

// --- the preview ------------------------------------------------------------

void PrivacyZonePage::startPreview()
{
    if (!m_preview.running())
        doPreview();
}

void PrivacyZonePage::stopPreview()
{
    if (!m_preview.running())
        return;
    m_preview.stop();
    m_previewChannel = -1;
}

void PrivacyZonePage::doPreview()
{
    if (m_preview.running() || !session())
        return;
    // Taken from the list and not from m_nPreSel, because OnCbnSelchangeComboCh starts the new
    // preview before it syncs.
    const int channel = channelAt(m_channel->currentIndex());
    const bool ipChannels =
        deviceType() == 3 || (deviceInfo() && deviceInfo()->hybridNibble() != 0);
    if (!m_preview.start(session(), deviceInfo(),
                         PagePreview::forChannel(channel, channelStates(), !ipChannels, this),
                         m_area))
        return;
    m_previewChannel = channel;
    m_preview.registerDraw(&drawCallback, this, m_area);
}

void PrivacyZonePage::drawZones(QPainter *painter) const
{
    if (!painter || !m_preview.running())
        return;
    // The zones change only with an edit: they are drawn into the overlay
    // then, the rubber band over it with every picture.
    QByteArray key;
    // Whole pixels, in the order of m_zones; the drawing below relies on equal indexes in both.
    // The key is made from the same numbers, so a change too small to see causes no new drawing.
    std::vector<QRect> rects;
    for (const MaskZone &z : m_zones) {
        const QRect rect(int(z.left), int(z.top), int(z.width), int(z.height));
        rects.push_back(rect);
        PreviewOverlay::append(key, {rect.x(), rect.y(), rect.width(), rect.height(), z.selected});
    }
    // The painter belongs to the preview, so its state is put back at the end.
    painter->save();
    if (!rects.empty()) {
        m_overlay.paint(*painter, QSize(m_areaWidth, m_areaHeight), key, [&](QPainter &p) {
            for (size_t i = 0; i < rects.size(); ++i) {
                // The outline marks selected zones, the ones the clear button would remove; the
                // fill is the same for all.
                p.setPen(m_zones[i].selected ? QPen(SelectedOutline, 1.0) : QPen(Qt::NoPen));
                p.setBrush(Qt::NoBrush);
                p.drawRect(rects[i]);
                p.fillRect(rects[i], ZoneFill);
            }
        });
    }
    if (m_dragging && m_moved) {
        // A QRect made from two points includes both, so it is one wider than their distance: from
        // 10 to 60 it is 51 wide. Taking one off gives 50, the width the finished zone gets.
        const QRect band = QRect(m_start, m_current).normalized();
        painter->fillRect(QRect(band.topLeft(), QSize(band.width() - 1, band.height() - 1)),
                          ZoneFill);
    }
    painter->restore();
}

// --- the mouse --------------------------------------------------------------

void PrivacyZonePage::edited()
{
    // For changes that have to reach the record: the flag makes syncChannel store, the event
    // reports the change to the page.
    m_channelEdited = true;
    QCoreApplication::postEvent(this, new QEvent(ParamChangedEventType));
}

bool PrivacyZonePage::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_area)
        return ParamDlg::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        const QPoint p = static_cast<QMouseEvent *>(event)->position().toPoint();
        // A press on a zone toggles its selection and starts no drag. Where zones overlap, the
        // first in the list takes the click. m_channelEdited stays as it is, because the selection
        // is not part of the record.
        for (MaskZone &z : m_zones) {
            if (p.x() >= z.left && p.x() <= z.left + z.width && p.y() >= z.top &&
                p.y() <= z.top + z.height) {
                QCoreApplication::postEvent(this, new QEvent(ParamChangedEventType));
                z.selected = !z.selected;
                m_preview.repaint();
                return false;
            }
        }
        m_moved = false;
        // With the limit reached, a press on free ground starts nothing.
        if (int(m_zones.size()) < m_zoneLimit) {
            m_dragging = true;
            m_start = p;
            m_current = p;
        } else {
            m_dragging = false;
        }
        break;
    }
    case QEvent::MouseMove: {
        if (!m_dragging)
            break;
        const QPoint p = static_cast<QMouseEvent *>(event)->position().toPoint();
        // Small movements of a click are ignored until one axis reaches the threshold. After that
        // even a move back near the start counts, since m_moved is set.
        if (!m_moved && qAbs(p.x() - m_start.x()) < DragThreshold &&
            qAbs(p.y() - m_start.y()) < DragThreshold)
            break;
        edited();
        m_moved = true;
        // The mouse may leave the area during a drag. The far edge itself is allowed: at 600 in an
        // area 550 wide the zone ends at 550, so it can cover the picture up to its border.
        m_current = QPoint(qBound(0, p.x(), m_area->width()), qBound(0, p.y(), m_area->height()));
        m_preview.repaint();
        break;
    }
    case QEvent::MouseButtonRelease: {
        if (!m_dragging || !m_moved)
            break;
        m_dragging = false;
        m_moved = false;
        MaskZone z;
        // The drag may have gone in any direction, so the smaller coordinate is the corner and the
        // distance the size.
        z.left = qMin(m_start.x(), m_current.x());
        z.top = qMin(m_start.y(), m_current.y());
        z.width = qAbs(m_current.x() - m_start.x());
        z.height = qAbs(m_current.y() - m_start.y());
        if (int(m_zones.size()) < m_zoneLimit)
            m_zones.push_back(z);
        break;
    }
    default:
        break;
    }
    return false;
}

void PrivacyZonePage::clearMaskZone()
{
    // erase returns the zone after the removed one, so the iterator advances only past zones that
    // stay. Without a selected zone the channel does not become edited.
    for (auto it = m_zones.begin(); it != m_zones.end();) {
        if (it->selected) {
            it = m_zones.erase(it);
            edited();
        } else {
            ++it;
        }
    }
    m_preview.repaint();
}

// --- the channel list -------------------------------------------------------

void PrivacyZonePage::OnCbnSelchangeComboCh()
{
    // Before the first successful read there is nothing to store or load.
    if (m_records.empty())
        return;
    const int position = m_channel->currentIndex();
    // If the picker turns the position down on device type 3, the old channel's zones and preview
    // stay.
    if (deviceType() == 3 && !m_picker->accept(position, m_nPreSel))
        return;
    stopPreview();
    doPreview();
    // Still stores to the old channel, as m_nPreSel has not changed yet, and then loads the zones
    // of the new one.
    syncChannel(position, true, true);
}

// --- copying ----------------------------------------------------------------

void PrivacyZonePage::copyWindows()
{
    if (channelCount() <= 0)
        return;
    m_picker->openCopyToSelectable(m_copyButton, channelCount(), int(m_records.size()),
                                   channelAt(m_channel->currentIndex()));
}

void PrivacyZonePage::clickCopyButtonOk(quint64 ticked)
{
    if (ticked)
        QCoreApplication::postEvent(this, new QEvent(ParamChangedEventType));
    // The shown zones go into their record first, as edited or as read.
    const bool wasEdited = m_channelEdited;
    // Set for this one call, because syncChannel stores nothing without it. It loads nothing here,
    // so the zones and their selection stay on the screen, and the old flag is put back
    // afterwards.
    m_channelEdited = true;
    syncChannel(m_channel->currentIndex(), true, false);
    m_channelEdited = wasEdited;
    const int source = channelAt(m_channel->currentIndex());
    if (const PrivacyZoneRecord *src = recordOf(source)) {
        const PrivacyZoneRecord c = *src;
        for (int n = 0; n < CopyWidget::MaxChannels && n < channelCount(); ++n) {
            PrivacyZoneRecord *t = recordOf(n);
            // Bit n of ticked is channel n: 0x06 ticks channels 1 and 2. The source, channels
            // without a record and those the picker does not let the user select are passed over.
            if (n == source || !t || !selectable(n) || !(ticked >> n & 1))
                continue;
            // The target keeps its six upper bits: 0xA4 with a source that is on (1) becomes 0xA5.
            // The zones are copied whole, disabled entries included.
            t->masking = quint8((t->masking & ~0x03) | (c.masking & 0x03));
            std::memcpy(t->zones, c.zones, sizeof t->zones);
        }
    }
}
