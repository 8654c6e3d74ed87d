/*
 * Edits one on-screen display record per channel through a single form. readValues fills m_records
 * from the device, rebuilds the channel list when needed and calls showChannel, which loads the
 * selected channel's record into the widgets and the preview. storeChannel goes the other way,
 * into the record of m_shownRow, and setParam stores before it sends all records. m_shownRow names
 * the record the form holds, so a channel change has to store before it shows. Label positions are
 * 704 x 576 picture units in the records and preview pixels on the screen.
 */
#include "newnvrlivepage.h"

#include "newnvrlivevideowidget.h"

#include "remoteconfig/framework/pageeditstate.h"
#include "remoteconfig/framework/paramexchange.h"
#include "remoteconfig/framework/paramwidgets.h"
#include "remoteconfig/framework/remotedeviceinfo.h"
#include "remoteconfig/framework/slider.h"

#include "core/languagetable.h"
#include "device/channelstates.h"
#include "device/devicefacade.h"
#include "widgets/model_msghelper.h"

#include <QCoreApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QRegularExpressionValidator>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <cstring>

using namespace RemoteConfig;

namespace {

constexpr int LivePageIndex = 0;
constexpr int PictureWidth = 704;
constexpr int PictureHeight = 576;
constexpr int NameField = 40;

ComboBox *list(const char *name)
{
    return formCombo(name, 120);
}

QLabel *label(const QString &text)
{
    auto *l = new QLabel(text);
    // Narrow enough that the form and the 375 wide preview fit the page.
    l->setFixedSize(100, 23);
    return l;
}

// Between the picture's and the preview's coordinates, to the nearest
// pixel. Only a moved label is converted back: at the preview's scale even
// rounding both ways moves a label a unit (16 -> 9 px -> 17).
int scaled(int value, int to, int from)
{
    // A source size of zero or less gives 0 instead of a division by it. For example, 352 of 704
    // on a preview 375 wide is 187.5, which rounds to 188.
    return from > 0 ? qRound(double(value) * to / from) : 0;
}

// The draw callback of the preview: the labels over the picture.
void drawCallback(QPainter *painter, int32_t, int32_t, void *user, int32_t, int32_t)
{
    if (painter && user)
        static_cast<NewNVRLiveVideoWidget *>(user)->drawLabels(painter);
}

} // namespace

// m_picker takes m_channel in its constructor, so m_channel must stay declared before it in the
// class: members are initialised in declaration order, whatever the order of this list.
NewNVRLivePage::NewNVRLivePage(QWidget *parent)
    : ParamDlg(parent), m_channel(list("channel")),
      m_copyButton(new QPushButton(languageText(1490))), m_check1435(new CheckBox),
      m_check1436(new CheckBox), m_name(new LineEdit(nullptr, 36)), m_date(list("dateFormat")),
      m_time(list("timeFormat")), m_choice1439(list("choice1439")),
      m_transparency(new Slider(Qt::Horizontal)), m_transparencyValue(label(QStringLiteral("1"))),
      m_choice2132(list("choice2132")), m_choice234(list("choice234")),
      m_video(new NewNVRLiveVideoWidget), m_picker(new ChannelPicker(m_channel, this))
{
    setObjectName(QStringLiteral("pageWidget"));
    infoLabel()->setText(languageText(231));
    m_preview.setPageIndex(LivePageIndex);
    buildWidgets();
    // Connected after buildWidgets, so the slider's first setValue there reaches no slot; the
    // value label is created with the matching text "1".
    connect(m_channel, &QComboBox::currentIndexChanged, this,
            &NewNVRLivePage::OnCurrnetChannelChanged);
    connect(m_copyButton, &QPushButton::clicked, this, &NewNVRLivePage::copyWindows);
    connect(m_picker, &ChannelPicker::copyChosen, this, &NewNVRLivePage::clickCopyButtonOk);
    connect(m_date, &QComboBox::currentIndexChanged, this, &NewNVRLivePage::OnDateFormatChanged);
    connect(m_time, &QComboBox::currentIndexChanged, this, &NewNVRLivePage::OnTimeFormatChanged);
    connect(m_transparency, &QSlider::valueChanged, this, &NewNVRLivePage::OnTransparencyChanged);
}

NewNVRLivePage::~NewNVRLivePage()
{
    // Done in the destructor body, while the m_preview member still exists: the widget drops its
    // pointer to the preview before that goes away.
    stopPreview();
}

void NewNVRLivePage::buildWidgets()
{
    m_copyButton->setObjectName(QStringLiteral("copy"));
    m_copyButton->setFixedSize(120, 23);
    m_check1435->setObjectName(QStringLiteral("check1435"));
    m_check1435->setText(languageText(1435));
    m_check1436->setObjectName(QStringLiteral("check1436"));
    m_check1436->setText(languageText(1436));
    m_name->setObjectName(QStringLiteral("channelName"));
    m_name->setFixedSize(120, 23);
    m_name->setMaxLength(11);
    // The record's name is ASCII: other characters are refused as typed.
    m_name->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("[\\x20-\\x7e]*")), m_name));
    m_transparency->setObjectName(QStringLiteral("transparency"));
    m_transparency->setFixedSize(120, 23);
    m_transparency->setRange(1, 128);
    m_transparency->setValue(1);
    m_transparencyValue->setObjectName(QStringLiteral("transparencyValue"));
    m_transparencyValue->setFixedWidth(30);
    m_video->setObjectName(QStringLiteral("preview"));
    m_video->setFixedSize(375, 300);

    auto *layout = infoColumn(30);
    auto *top = new QHBoxLayout;
    top->setSpacing(0);
    top->addSpacing(6);
    top->addWidget(label(languageText(1489)));
    top->addSpacing(10);
    top->addWidget(m_channel);
    top->addSpacing(30);
    top->addWidget(m_copyButton);
    top->addStretch();
    layout->addLayout(top);

    auto *grid = new QGridLayout;
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(8);
    // The enum value is also the grid row. The widgets are recorded in m_rows as well, so that
    // setRowShown can hide a whole row at once.
    const auto add = [&](Row row, QWidget *first, QWidget *second, QWidget *third = nullptr) {
        const int at = int(row);
        grid->addWidget(first, at, 0);
        grid->addWidget(second, at, 1);
        m_rows[row] = {first, second};
        if (third) {
            grid->addWidget(third, at, 2);
            m_rows[row] << third;
        }
    };
    add(Checks, m_check1435, m_check1436);
    add(Name, label(languageText(232)), m_name);
    add(Date, label(languageText(1437)), m_date);
    add(Time, label(languageText(1438)), m_time);
    add(Choice1439, label(languageText(1439)), m_choice1439);
    add(Transparency, label(languageText(1447)), m_transparency, m_transparencyValue);
    add(Choice2132, label(languageText(2132)), m_choice2132);
    add(Choice234, label(languageText(234)), m_choice234);
    for (Row row : {Transparency, Choice2132, Choice234})
        setRowShown(row, false);

    auto *form = new QVBoxLayout;
    form->setSpacing(0);
    form->addLayout(grid);
    form->addStretch();
    auto *previewColumn = new QVBoxLayout;
    previewColumn->setSpacing(0);
    previewColumn->addSpacing(10);
    previewColumn->addWidget(m_video);
    previewColumn->addStretch();
    auto *content = new QHBoxLayout;
    content->setSpacing(0);
    content->addSpacing(6);
    content->addLayout(form);
    content->addSpacing(12);
    content->addLayout(previewColumn);
    content->addStretch();
    layout->addLayout(content);
    layout->addStretch();
}

void NewNVRLivePage::setRowShown(Row row, bool shown)
{
    for (QWidget *w : m_rows[row])
        w->setVisible(shown);
}

// Sets up what depends on the device: the lists' contents, the scale and the visible rows.
// showChannel decides again on the date, time and choice1439 rows for each channel it shows.
void NewNVRLivePage::initPage()
{
    m_picker->listAll(channelCount());
    m_scaleWidth = m_video->width();
    m_scaleHeight = m_video->height();
    const auto fill = [](ComboBox *box, const QStringList &items, int row) {
        box->clear();
        box->addItems(items);
        box->setCurrentIndex(row);
    };
    fill(m_date, {QStringLiteral("MM/DD/YYYY"), QStringLiteral("YYYY-MM-DD"),
                  QStringLiteral("DD/MM/YYYY")},
         0);
    fill(m_time, {languageText(1566), languageText(1565)}, 0);
    fill(m_choice1439, {languageText(1770), languageText(1771)}, 0);
    fill(m_choice2132, {languageText(1493), languageText(1494)}, 0);
    // The two texts stand in the opposite order to those of m_choice2132, so row 1 here reads the
    // same as row 0 there, and both lists start on that text.
    fill(m_choice234, {languageText(1494), languageText(1493)}, 1);
    if (deviceType() == 4) {
        setRowShown(Date, false);
        setRowShown(Time, false);
        m_copyButton->hide();
        setRowShown(Transparency, true);
        m_name->setMaxLength(32);
    }
    if (deviceInfo() && deviceInfo()->hybridNibble() != 0) {
        setRowShown(Choice2132, true);
        setRowShown(Choice234, true);
        setRowShown(Choice1439, false);
        // Two settings of a hybrid recorder that read alike: each says
        // which it is.
        m_check1436->setToolTip(languageText(94641));
        for (QWidget *w : m_rows[Choice234])
            w->setToolTip(languageText(94642));
    }
    if (deviceInfo() && channelCount() == deviceInfo()->analogChannels()) {
        setRowShown(Date, false);
        setRowShown(Time, false);
        setRowShown(Choice1439, false);
    }
}

// --- the channels -----------------------------------------------------------

bool NewNVRLivePage::allowed(int channel) const
{
    return m_picker->selectable(channel);
}

int NewNVRLivePage::channelOfRow(int row) const
{
    return m_picker->channelAt(row);
}

// The pointer leads into m_records and holds only until readValues clears the vector, so fetch it
// again rather than keep it. Negative channels and those without a record give null.
NewNvrLiveRecord *NewNVRLivePage::recordOf(int channel)
{
    return channel >= 0 && size_t(channel) < m_records.size() ? &m_records[size_t(channel)]
                                                              : nullptr;
}

// Keeps the shown channel by its number, not its row, since rows shift when channels come or go.
// The old list is asked for that number while the arguments are evaluated, before rebuild replaces
// it.
void NewNVRLivePage::rebuildChannels(bool defaults)
{
    const ChannelStates &status = channelStates();
    const bool camera = deviceType() == 4;
    const bool hybrid = !defaults && deviceInfo() && deviceInfo()->hybridNibble() == 1;
    const int analog = deviceInfo() ? deviceInfo()->analogChannels() : 0;
    const auto row = [&](int n) {
        // Listed without asking for a connection. With nibble 1 and 8 analog inputs, channels 0 to
        // 7 are listed in any case, channel 8 only if it is connected.
        if (camera || (hybrid && n < analog))
            return ChannelPicker::Row::shown(true);
        return status.connected(n)
                   ? ChannelPicker::Row::shown(status.can(n, ChannelStates::LiveSettable))
                   : ChannelPicker::Row::hidden();
    };
    // With 16 channels and 12 records the list is built for channels 0 to 11 only, so a listed
    // channel has a record to show and store.
    const int count = qMin(channelCount(), int(m_records.size()));
    m_shownRow = m_picker->rebuild(count, row, m_shownRow < 0 ? 0 : channelOfRow(m_shownRow),
                                   ChannelPicker::Naming::ip(hybrid && !camera ? analog : -1));
}

// --- the device -------------------------------------------------------------

int NewNVRLivePage::readValues(bool defaults)
{
    m_records.clear();
    const int result = session() ? RemoteConfig::readChannelRecords(session(), DODIV_PARAM_NEW_LIVE,
                                                                    &m_records, defaults)
                                 : 1;
    // Having no session counts as a failure too (result 1). The page is disabled and the widgets
    // keep their old contents.
    if (result != 0) {
        setEnabled(false);
        return result;
    }
    // A read of the current values lists the channels again. Factory values keep the existing list
    // unless the device is of type 3, the list is empty or the shown row has no record among the
    // new ones.
    if (!defaults) {
        rebuildChannels(false);
        if (deviceType() == 4)
            loadTransparency();
    } else if (deviceType() == 3 || m_channel->count() == 0 ||
               !recordOf(channelOfRow(m_shownRow))) {
        rebuildChannels(true);
    }
    showChannel();
    startPreview();
    setPageReady();
    setEnabled(true);
    return 0;
}

void NewNVRLivePage::loadTransparency()
{
    // familyFlag picks which of the record's two transparency fields the slider uses, and
    // storeChannel has to pick the same one. Only a read of the current values on device type 4
    // comes through here.
    const NewNvrLiveRecord *r = recordOf(channelOfRow(m_shownRow));
    if (r)
        m_transparency->setValue(familyFlag() ? r->family_transparency : r->transparency);
}

int NewNVRLivePage::setParam()
{
    if (!session() || !deviceInfo() || m_records.empty())
        return 1;
    // Edits of the shown channel live only in the widgets until now; those of other channels were
    // stored when the user left them.
    storeChannel();
    return RemoteConfig::writeChannelRecords(session(), DODIV_PARAM_NEW_LIVE, m_records);
}

// --- loading and storing ----------------------------------------------------

void NewNVRLivePage::showChannel()
{
    const int row = m_channel->currentIndex();
    const NewNvrLiveRecord *found = recordOf(channelOfRow(row));
    if (row < 0 || !found)
        return;
    const NewNvrLiveRecord r = *found;
    m_check1435->setChecked(r.check1435 != 0);
    m_check1436->setChecked(r.check1436 != 0);
    // The length is bounded by the field, so a name that fills it without a closing zero is not
    // read past its end.
    const QByteArray name(r.channel_name, int(qstrnlen(r.channel_name, NameField)));
    m_name->setText(QString::fromLatin1(name));
    // The high half of the byte is the date row, the low half the time row: 0x21 selects
    // DD/MM/YYYY and time row 1. A row the list does not have clears the selection, and
    // storeChannel then leaves that half alone, so 0x71 keeps its 7.
    m_date->setCurrentIndex(r.date_time_format >> 4);
    m_time->setCurrentIndex(r.date_time_format & 0x0f);
    m_choice2132->setCurrentIndex(r.choice2132);
    m_choice234->setCurrentIndex(r.choice234);
    if (r.choice1439 != 2)
        m_choice1439->setCurrentIndex(r.choice1439);
    m_video->setChannelName(m_name->text());
    m_video->setNamePos(QPoint(scaled(r.name_x, m_scaleWidth, PictureWidth),
                               scaled(r.name_y, m_scaleHeight, PictureHeight)));
    // A time_x of 600 becomes 320 pixels, and the widget then pulls the 120 wide clock back to 255
    // so that it fits into 375.
    m_video->setTimePos(QPoint(scaled(r.time_x, m_scaleWidth, PictureWidth),
                               scaled(r.time_y, m_scaleHeight, PictureHeight)));
    // Read back from the widget because it may have pulled the labels inside. storeChannel
    // compares with these positions, so an untouched clock shown at 255 leaves its record at 600.
    m_shownNameAt = m_video->namePos();
    m_shownTimeAt = m_video->timePos();
    m_shownRow = row;
    // Decided per channel, since one list can hold both analog and IP channels.
    const bool analog = deviceInfo() && channelOfRow(row) < deviceInfo()->analogChannels();
    setRowShown(Date, !analog && deviceType() != 4);
    setRowShown(Time, !analog && deviceType() != 4);
    setRowShown(Choice1439, !analog && !(deviceInfo() && deviceInfo()->hybridNibble() != 0));
}

void NewNVRLivePage::storeChannel()
{
    // Writes to the row the form was loaded from, not the list's current one: when the user
    // switches channels, the list has already moved on.
    NewNvrLiveRecord *r = recordOf(channelOfRow(m_shownRow));
    if (m_shownRow < 0 || !r)
        return;
    r->check1435 = m_check1435->isChecked() ? 1 : 0;
    const quint8 check1436 = m_check1436->isChecked() ? 1 : 0;
    // With nibble 1 the setting is shared by all channels, so it goes into every record and reads
    // the same whichever channel is shown next.
    if (deviceInfo() && deviceInfo()->hybridNibble() == 1) {
        for (NewNvrLiveRecord &each : m_records)
            each.check1436 = check1436;
    } else {
        r->check1436 = check1436;
    }
    // The edit holds Latin-1 at most its limit; the record keeps a zero
    // after the name.
    const QByteArray name = m_name->text().toLatin1().left(deviceType() == 4 ? 32 : NameField - 1);
    // The whole field is cleared first: writing Gate over Entrance would otherwise leave Gateance.
    std::memset(r->channel_name, 0, sizeof r->channel_name);
    std::memcpy(r->channel_name, name.constData(), size_t(name.size()));
    // Each half is replaced while the other is kept: from 0x21, date row 0 gives 0x01 and then
    // time row 0 gives 0x00. With nothing selected (-1) the stored value stays, here and for the
    // lists below.
    if (m_date->currentIndex() >= 0)
        r->date_time_format = quint8((m_date->currentIndex() << 4) | (r->date_time_format & 0x0f));
    if (m_time->currentIndex() >= 0)
        r->date_time_format = quint8((r->date_time_format & 0xf0) | m_time->currentIndex());
    if (m_choice1439->currentIndex() >= 0)
        r->choice1439 = quint8(m_choice1439->currentIndex());
    if (m_choice234->currentIndex() >= 0)
        r->choice234 = quint8(m_choice234->currentIndex());
    if (m_choice2132->currentIndex() >= 0)
        r->choice2132 = quint8(m_choice2132->currentIndex());
    if (deviceType() == 4)
        (familyFlag() ? r->family_transparency : r->transparency) = quint8(m_transparency->value());
    const QPoint name_at = m_video->namePos();
    const QPoint time_at = m_video->timePos();
    if (name_at != m_shownNameAt) {
        r->name_x = quint16(scaled(name_at.x(), PictureWidth, m_scaleWidth));
        r->name_y = quint16(scaled(name_at.y(), PictureHeight, m_scaleHeight));
    }
    // Each label is checked alone, but a moved one has both coordinates rewritten, even after a
    // purely sideways drag. A clock dropped at 255, 280 is stored as 479, 538.
    if (time_at != m_shownTimeAt) {
        r->time_x = quint16(scaled(time_at.x(), PictureWidth, m_scaleWidth));
        r->time_y = quint16(scaled(time_at.y(), PictureHeight, m_scaleHeight));
    }
}

// --- the preview ------------------------------------------------------------

void NewNVRLivePage::startPreview()
{
    if (!session() || m_preview.running())
        return;
    const int row = m_channel->currentIndex();
    const int channel = row < 0 ? 0 : channelOfRow(row);
    const bool plain = deviceType() != 3 && (!deviceInfo() || deviceInfo()->hybridNibble() == 0);
    const PagePreview::Request request =
        PagePreview::forChannel(channel, channelStates(), plain, this);
    if (m_preview.start(session(), deviceInfo(), request, m_video->videoArea())) {
        // The labels are siblings of the video area and must lie above it to get the mouse. The
        // widget is given the preview before the callback is registered, since the callback draws
        // what the labels then no longer paint themselves.
        m_video->nameLabel()->raise();
        m_video->timeLabel()->raise();
        m_video->setPreview(&m_preview);
        m_preview.registerDraw(&drawCallback, m_video, m_video->videoArea());
    } else {
        m_video->setPreview(nullptr);
    }
}

void NewNVRLivePage::stopPreview()
{
    if (!m_preview.running())
        return;
    // Detached before the stop, so that the clock's timer no longer asks a stopped preview for its
    // time.
    m_video->setPreview(nullptr);
    m_preview.stop();
}

// --- the slots --------------------------------------------------------------

void NewNVRLivePage::OnCurrnetChannelChanged(int row)
{
    if (row < 0)
        return;
    // On device type 3 the picker can turn the row down; form, record and preview then stay with
    // the old channel.
    if (deviceType() == 3 && !m_picker->accept(row, m_shownRow))
        return;
    // The order counts: storeChannel writes to the old m_shownRow, showChannel moves it to the new
    // row, and startPreview reads the list. Showing first would overwrite the old channel's edits
    // in the widgets before they are stored.
    stopPreview();
    storeChannel();
    showChannel();
    startPreview();
}

void NewNVRLivePage::OnDateFormatChanged(int row)
{
    m_video->setDateFormat(row);
}

void NewNVRLivePage::OnTimeFormatChanged(int row)
{
    m_video->setTimeFormat(row, m_date->currentIndex());
}

void NewNVRLivePage::OnTransparencyChanged(int value)
{
    m_transparencyValue->setText(QString::number(value));
}

// --- copying ----------------------------------------------------------------

void NewNVRLivePage::copyWindows()
{
    if (channelCount() <= 0)
        return;
    // A channel without a record takes no copy.
    m_picker->openCopyToSelectable(m_copyButton, channelCount(), int(m_records.size()),
                                   channelOfRow(m_channel->currentIndex()));
}

void NewNVRLivePage::clickCopyButtonOk(quint64 ticked)
{
    if (ticked)
        QCoreApplication::postEvent(this, new QEvent(ParamChangedEventType));
    // Brings the form's latest edits into the source record before it is copied.
    storeChannel();
    const int source = channelOfRow(m_channel->currentIndex());
    const NewNvrLiveRecord *src = recordOf(source);
    if (src) {
        const NewNvrLiveRecord c = *src;
        // Bit n of ticked stands for channel n: 0x15 ticks channels 0, 2 and 4, and with channel 0
        // as the source only 2 and 4 can change.
        for (int n = 0; n < CopyWidget::MaxChannels && n < channelCount(); ++n) {
            NewNvrLiveRecord *t = recordOf(n);
            if (n == source || !t || !allowed(n) || !(ticked >> n & 1))
                continue;
            // The name, transparency, choice2132 and choice234 stay the target's own. The copies
            // reach the device with the next setParam.
            t->name_x = c.name_x;
            t->name_y = c.name_y;
            t->time_x = c.time_x;
            t->time_y = c.time_y;
            t->check1435 = c.check1435;
            t->check1436 = c.check1436;
            t->date_time_format = c.date_time_format;
            t->choice1439 = c.choice1439;
        }
    }
}
