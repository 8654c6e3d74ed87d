/*
 * Edits the record parameters, which consist of one head shared by the device and one raw record
 * per channel. readValues fills the head controls, rebuilds the channel list on a fresh read and
 * loads the shown channel; changing the channel stores the controls into the old record before
 * loading the new one, and setParam stores the rest and writes everything. The rows found at
 * loading are remembered, so that only rows the user changed overwrite bytes. The 607 choice lives
 * in the head or in the channel records, depending on the device.
 */
#include "recparapage.h"

#include "remoteconfig/framework/pageeditstate.h"
#include "remoteconfig/framework/paramwidgets.h"
#include "remoteconfig/framework/remotedeviceinfo.h"

#include "core/editionflags.h"
#include "core/languagetable.h"
#include "core/settings.h"
#include "device/configrecords.h"

#include <QCoreApplication>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <cstddef>

using namespace RemoteConfig;

namespace {

// Byte offsets into the raw head and channel records, taken from the structs so that they follow a
// change of layout.
constexpr int HeadChoice601 = int(offsetof(RecParaHead, choice601));
constexpr int HeadTime = int(offsetof(RecParaHead, time_index));
constexpr int HeadChoice607 = int(offsetof(RecParaHead, choice607));
constexpr int Choice602 = int(offsetof(RecParaChannel, choice602));
constexpr int Stream = int(offsetof(RecParaChannel, stream));
constexpr int Choice607 = int(offsetof(RecParaChannel, choice607));

ComboBox *choice(QWidget *parent, const char *name)
{
    return formControl(new ComboBox(parent), name, 160);
}

// A row the user changed writes its value; an unchanged one keeps the byte.
void put(quint8 *byte, const QComboBox *box, int loaded, int value)
{
    // The value is passed apart from the row because a stream row stores its item data. A byte
    // that no row stands for survives as long as its row is left alone: a time byte of 9 stays 9
    // until another time is chosen.
    if (box->currentIndex() >= 0 && box->currentIndex() != loaded)
        *byte = quint8(value);
}

} // namespace

RecParaPage::RecParaPage(QWidget *parent)
    : ParamDlg(parent), m_records(DODIV_PARAM_RECORD_PARAMS, int(sizeof(RecParaChannel)),
                                  int(sizeof(RecParaHead)))
{
    setObjectName(QStringLiteral("pageWidget"));
    infoLabel()->setText(languageText(600));
    m_channel = new LuComboBox(this);
    m_picker = new ChannelPicker(m_channel, this);
    connect(m_picker, &ChannelPicker::copyChosen, this, &RecParaPage::clickCopyButtonOk);
    m_channel->setObjectName(QStringLiteral("channel"));
    m_channel->setFixedSize(160, 23);
    m_copy = new QPushButton(languageText(1490), this);
    m_copy->setObjectName(QStringLiteral("copy"));
    m_copy->setFixedSize(150, 23);
    m_c602 = choice(this, "choice602");
    m_time = choice(this, "time");
    m_stream = choice(this, "stream");
    m_c607 = choice(this, "choice607");
    m_c601 = choice(this, "choice601");

    auto *form = new QFormLayout;
    form->setContentsMargins(8, 8, 8, 8);
    form->setHorizontalSpacing(10);
    form->setVerticalSpacing(10);
    // Puts label and control into one row widget and returns it, so that initPage can hide both
    // together. The extra control follows on the same row, as the copy button does.
    auto addRow = [&](int textId, QWidget *control, QWidget *extra = nullptr) {
        auto *row = new QWidget(this);
        auto *h = new QHBoxLayout(row);
        h->setContentsMargins(0, 0, 0, 0);
        auto *label = new QLabel(languageText(textId), row);
        label->setFixedSize(150, 23);
        h->addWidget(label);
        control->setParent(row);
        h->addWidget(control);
        if (extra) {
            h->addSpacing(20);
            extra->setParent(row);
            h->addWidget(extra);
        }
        h->addStretch();
        form->addRow(row);
        return row;
    };
    addRow(1489, m_channel, m_copy);
    addRow(602, m_c602);
    m_timeRow = addRow(603, m_time);
    m_streamRow = addRow(604, m_stream);
    m_thirdRow = addRow(607, m_c607);
    addRow(601, m_c601);

    auto *layout = infoColumn(30);
    auto *indent = new QHBoxLayout;
    indent->addSpacing(48);
    indent->addLayout(form);
    indent->addStretch();
    layout->addLayout(indent);
    layout->addStretch();
}

RecParaPage::Kind RecParaPage::kind() const
{
    const RemoteDeviceInfo *info = deviceInfo();
    if (!info)
        return Other;
    // A hybrid nibble of 1 decides before the window type is looked at; other nibble values leave
    // the choice to the window type.
    if (info->hybridNibble() == 1)
        return Hybrid;
    if (info->windowType() == 3)
        return Recorder;
    if (info->windowType() == 4)
        return Camera;
    return Other;
}

bool RecParaPage::perChannelThird() const
{
    const RemoteDeviceInfo *info = deviceInfo();
    // Decides whether the 607 choice is read from and saved to each channel's record or the head.
    // Loading and storing must both ask here, or a value would be read from one place and written
    // to the other. Without device information the head is used.
    return info && (info->familyCode() == 2 || info->familyCode() == 3 || info->windowType() == 3);
}

void RecParaPage::initPage()
{
    const RemoteDeviceInfo *info = deviceInfo();
    const int analog = info ? info->analogChannels() : 0;
    {
        // Filling the list would otherwise run doChannelComboBoxChanged if initPage is called
        // again after the connection below was made.
        const QSignalBlocker quiet(m_channel);
        m_channel->clear();
        for (int i = 0; i < channelCount(); ++i) {
            QString text = languageText(1487) + QString::number(i + 1);
            // With 4 analog channels, index 4 is the first to get the suffix and appears as number
            // 5.
            if (i >= analog && info && info->hybridNibble() != 0)
                text += QStringLiteral("-IP");
            m_channel->addItem(text, i);
        }
        m_channel->setCurrentIndex(channelCount() > 0 ? 0 : -1);
    }
    fillTexts(m_c601, {608, 609});
    m_time->clear();
    const bool fine =
        Settings::instance()->editionFlag(EditionFlag::FinePackTimes) || kind() == Camera;
    // The head stores the row, not the number, so the list gives the byte its meaning: byte 1 is
    // 10 in the first two lists but 30 in the last. A camera gets its short list whatever the
    // edition flag says.
    const QList<int> minutes = kind() == Camera ? QList<int>{5, 10, 15}
                               : fine           ? QList<int>{5, 10, 15, 30}
                                                : QList<int>{15, 30, 45, 60};
    for (int m : minutes)
        m_time->addItem(QString::number(m) + languageText(610));
    m_time->setCurrentIndex(0);
    if (info && info->noRecordTime())
        m_timeRow->hide();
    m_stream->clear();
    m_stream->addItem(languageText(605), 0);
    m_stream->addItem(languageText(606), 1);
    if (Settings::instance()->editionFlag(EditionFlag::DoubleStreamRecord))
        m_stream->addItem(QStringLiteral("DoubleStream"), 0);
    m_stream->setCurrentIndex(0);
    // The hidden control is still loaded and stored; as the user cannot change its row, put leaves
    // the byte alone.
    if (kind() == Other)
        m_streamRow->hide();
    fillTexts(m_c607, {1493, 1494});
    fillTexts(m_c602, {1493, 1494});
    if (kind() == Camera) {
        m_copy->hide();
        m_thirdRow->hide();
    }
    // UniqueConnection keeps a repeated initPage from connecting the slots twice.
    connect(m_channel, &QComboBox::currentIndexChanged, this,
            &RecParaPage::doChannelComboBoxChanged, Qt::UniqueConnection);
    connect(m_copy, &QPushButton::clicked, this, &RecParaPage::copyWindows,
            Qt::UniqueConnection);
}

int RecParaPage::shownChannel() const
{
    // The channel comes from the item data, since a recorder's list may leave channels out and row
    // numbers then differ from channel numbers. -1 means no channel is selected.
    const int row = m_channel->currentIndex();
    const QVariant data = row >= 0 ? m_channel->itemData(row) : QVariant();
    return data.isValid() ? data.toInt() : -1;
}

void RecParaPage::rebuildChannels()
{
    // A fresh read has set m_shown to -1, so the channel selected in the list is the one to keep.
    const int keep = m_shown >= 0 ? m_shown : shownChannel();
    const RemoteDeviceInfo *info = deviceInfo();
    const int analog = info ? info->analogChannels() : 0;
    const ChannelStates &states = channelStates();
    // A recorder lists only the channels online.
    const auto row = [&](int i) {
        return kind() != Recorder || (states.hasRecord(i) && states.connected(i))
                   ? ChannelPicker::Row::shown(true)
                   : ChannelPicker::Row::hidden();
    };
    ChannelPicker::Naming naming;
    if (kind() == Hybrid)
        naming = ChannelPicker::Naming::ip(analog);
    else if (kind() != Recorder && info && info->hybridNibble() != 0)
        naming = ChannelPicker::Naming::ipSuffix(analog);
    // Channels beyond the records received are not listed, as there would be nothing to load or
    // store for them.
    m_picker->rebuild(qMin(channelCount(), m_records.count()), row, keep, naming);
}

void RecParaPage::loadChannel(int channel)
{
    // Set even when there is no record, so that m_shown follows the list; the controls then keep
    // what they show.
    m_shown = channel;
    const quint8 *r = m_records.record(channel);
    if (!r)
        return;
    showRow(m_c602, r[Choice602]);
    // Any nonzero byte shows as row 1. A stored 2 therefore looks like 1 but remains 2 unless the
    // row is changed.
    showRow(m_stream, r[Stream] != 0 ? 1 : 0);
    if (perChannelThird())
        showRow(m_c607, r[Choice607]);
    // Read back from the controls after they are set, because put compares rows and not bytes.
    m_loaded602 = m_c602->currentIndex();
    m_loadedStream = m_stream->currentIndex();
    m_loaded607 = m_c607->currentIndex();
}

void RecParaPage::storeChannel(int channel, quint8 *record) const
{
    Q_UNUSED(channel);
    if (!record)
        return;
    put(&record[Choice602], m_c602, m_loaded602, m_c602->currentIndex());
    put(&record[Stream], m_stream, m_loadedStream, m_stream->currentData().toInt());
    if (perChannelThird())
        put(&record[Choice607], m_c607, m_loaded607, m_c607->currentIndex());
}

int RecParaPage::readValues(bool defaults)
{
    // A fresh read shows its channel anew.
    if (!defaults)
        m_shown = -1;
    // A failed query disables the page and returns before any control is touched; the next
    // successful read enables it again.
    if (m_records.query(session(), defaults) != 0) {
        setEnabled(false);
        return 1;
    }
    const quint8 *head = reinterpret_cast<const quint8 *>(m_records.head().constData());
    showRow(m_c601, head[HeadChoice601]);
    showRow(m_time, head[HeadTime]);
    if (!perChannelThird())
        showRow(m_c607, head[HeadChoice607]);
    m_headLoaded[0] = m_c601->currentIndex();
    m_headLoaded[1] = m_time->currentIndex();
    // With a 607 choice per channel the head byte is not used, and loadChannel remembers the row
    // instead.
    m_headLoaded[2] = perChannelThird() ? -1 : m_c607->currentIndex();
    if (!defaults)
        rebuildChannels();
    else if (m_channel->currentIndex() < 0 && m_channel->count() > 0)
        m_channel->setCurrentIndex(0);
    // Called directly because a selection that stays the same sends no change signal, although the
    // values behind it are new.
    loadChannel(shownChannel());
    setPageReady();
    setEnabled(true);
    return 0;
}

int RecParaPage::setParam()
{
    // After a failed read there is nothing of the device's to send.
    if (!m_records.loaded())
        return 1;
    // Edits of the shown channel reach its record only when the channel changes or here, so this
    // has to come before the write.
    storeChannel(m_shown, m_records.record(m_shown));
    auto *head = reinterpret_cast<quint8 *>(m_records.head().data());
    put(&head[HeadChoice601], m_c601, m_headLoaded[0], m_c601->currentIndex());
    put(&head[HeadTime], m_time, m_headLoaded[1], m_time->currentIndex());
    if (!perChannelThird())
        put(&head[HeadChoice607], m_c607, m_headLoaded[2], m_c607->currentIndex());
    const int result = m_records.write(session());
    // Makes the saved rows the new baseline for put. Without it, a row loaded as 0, saved as 1 and
    // then set back to 0 would still equal the old loaded row, and the change back would be lost.
    if (result == 0) {
        // What the controls show is now the record.
        loadChannel(m_shown);
        m_headLoaded[0] = m_c601->currentIndex();
        m_headLoaded[1] = m_time->currentIndex();
        if (!perChannelThird())
            m_headLoaded[2] = m_c607->currentIndex();
    }
    return result;
}

void RecParaPage::doChannelComboBoxChanged()
{
    update();
    const int channel = shownChannel();
    // The signal can arrive for the channel already shown; loading it again would discard edits
    // not yet stored.
    if (channel == m_shown)
        return;
    // Must come before loadChannel, which replaces both the controls and m_shown.
    storeChannel(m_shown, m_records.record(m_shown));
    loadChannel(channel);
}

void RecParaPage::copyWindows()
{
    if (channelCount() == 0 || !m_records.loaded())
        return;
    // The shown channel is the source and is left out of the offer.
    m_picker->openCopy(
        m_copy, ChannelPicker::CopyOffer::allBut(qMin(channelCount(), m_records.count()), m_shown,
                                                 ChannelPicker::Place::BelowButton));
}

void RecParaPage::clickCopyButtonOk(quint64 ticked)
{
    const QList<int> targets = ChannelPicker::targets(ticked, m_shown);
    bool posted = false;
    for (int n : targets) {
        quint8 *r = m_records.record(n);
        if (!r)
            continue;
        // Posted once, and only when a ticked channel has a record. Qt owns the posted event and
        // delivers it after this method has returned to the event loop.
        if (!posted) {
            QCoreApplication::postEvent(this, new QEvent(ParamChangedEventType));
            posted = true;
        }
        // The values the controls show, not the stored record.
        if (m_c602->currentIndex() >= 0)
            r[Choice602] = quint8(m_c602->currentIndex());
        // Written without put, whose remembered rows belong to the shown channel and say nothing
        // about the target's bytes. The copies stay in the records until setParam sends them.
        if (m_stream->currentIndex() >= 0)
            r[Stream] = quint8(m_stream->currentData().toInt());
        if (m_c607->currentIndex() >= 0)
            r[Choice607] = quint8(m_c607->currentIndex());
    }
}
