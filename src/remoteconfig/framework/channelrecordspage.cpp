/*
 * Gives per-channel settings pages their common frame: a channel list, a copy button and the cycle
 * of reading, editing and writing records. readValues() fills m_records, showRecord() hands one
 * record to the page's widgets and storeShown() takes the widgets back into it. Changing channel,
 * saving and copying each store first, since edits live only in the widgets until then. m_current
 * is a channel, not a row; channelOfRow() translates.
 */
#include "channelrecordspage.h"

#include "pageeditstate.h"
#include "paramexchange.h"

#include "core/languagetable.h"
#include "widgets/dialog_base.h"
#include "widgets/lucombobox.h"
#include "widgets/widget_confirmbox.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

ChannelRecordsPage::ChannelRecordsPage(const Exchange &exchange, QWidget *parent)
    : ParamDlg(parent), m_exchange(exchange), m_channels(new LuComboBox(this)),
      m_copy(new QPushButton(languageText(1490), this)),
      m_picker(new RemoteConfig::ChannelPicker(m_channels, this))
{
    setObjectName(QStringLiteral("pageWidget"));
    m_channels->setObjectName(QStringLiteral("channelCombo"));
    m_channels->setFixedSize(140, 23);
    m_copy->setObjectName(QStringLiteral("copyButton"));
    m_copy->setFixedSize(140, 23);
    connect(m_picker, &RemoteConfig::ChannelPicker::copyChosen, this,
            &ChannelRecordsPage::clickCopyButtonOk);
}

QHBoxLayout *ChannelRecordsPage::channelRow()
{
    auto *row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addSpacing(22);
    auto *label = new QLabel(languageText(1489), this);
    label->setFixedSize(110, 23);
    row->addWidget(label);
    row->addWidget(m_channels);
    row->addSpacing(40);
    row->addWidget(m_copy);
    row->addStretch();
    return row;
}

QWidget *ChannelRecordsPage::formRow(const QString &label, QWidget *control, QLabel **labelOut)
{
    auto *row = new QWidget(this);
    auto *h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(0);
    auto *text = new QLabel(label, row);
    text->setFixedSize(110, 23);
    // The row becomes the control's parent, so deleting the row deletes the control too.
    control->setParent(row);
    h->addWidget(text);
    h->addWidget(control);
    h->addStretch();
    if (labelOut)
        *labelOut = text;
    return row;
}

void ChannelRecordsPage::fillChannels(int count)
{
    // Called before connectFrame(), the index changes made here do not reach
    // doChannelComboBoxChanged().
    m_channels->clear();
    for (int i = 0; i < count; ++i)
        m_channels->addItem(languageText(1487) + QString::number(i + 1));
    m_channels->setCurrentIndex(0);
}

void ChannelRecordsPage::connectFrame()
{
    // A second call would connect the slots twice and run each of them twice per signal.
    if (m_connected)
        return;
    m_connected = true;
    connect(m_channels, &QComboBox::currentIndexChanged, this,
            &ChannelRecordsPage::doChannelComboBoxChanged);
    connect(m_copy, &QPushButton::clicked, this, &ChannelRecordsPage::copyWindows);
}

int ChannelRecordsPage::readValues(bool defaults)
{
    if (!session())
        return 1;
    RemoteConfig::ParamRead read;
    read.paramId = m_exchange.paramId;
    read.headSize = m_exchange.headSize;
    read.elementSize = m_exchange.recordSize;
    read.maxElements = 256; // a channel mask holds no more channels
    read.defaults = defaults;
    RemoteConfig::ParamData data{QByteArray(m_exchange.headSize, '\0'), {}};
    const int result = RemoteConfig::readParam(session(), read, &data);
    m_head = data.head;
    // Head and records are replaced even when the read failed; m_loaded then keeps storeShown()
    // and setParam() from using them.
    m_records.clear();
    for (int n = 0; n < data.count(read.elementSize); ++n)
        m_records.append(data.element(n, read.elementSize));
    if (result != 0) {
        m_loaded = false;
        // The page stays disabled until a later read succeeds.
        setEnabled(false);
        return result;
    }
    m_loaded = true;
    showHead(m_head);
    // A page whose list offers no channel shows none.
    const int row = m_channels->currentIndex();
    m_current = row >= 0 ? channelOfRow(row) : -1;
    showRecord(m_current);
    setPageReady();
    setEnabled(true);
    return 0;
}

void ChannelRecordsPage::storeShown()
{
    // A channel the device sent no record for has nowhere to store its edits, so it is skipped.
    if (m_loaded && m_current >= 0 && m_current < m_records.size())
        storeChannel(&m_records[m_current], m_current);
}

void ChannelRecordsPage::showRecord(int channel)
{
    // Set even when the channel has no record: the widgets then keep what they showed, and
    // storeShown() will not write that into another channel.
    m_current = channel;
    if (channel >= 0 && channel < m_records.size())
        showChannel(m_records.at(channel), channel);
}

// Searches the rows because channelOfRow() only maps the other way. The -1 for a channel without a
// row clears the combo when used as its index.
int ChannelRecordsPage::rowOfChannel(int channel) const
{
    for (int row = 0; row < m_channels->count(); ++row) {
        if (channelOfRow(row) == channel)
            return row;
    }
    return -1;
}

void ChannelRecordsPage::doChannelComboBoxChanged()
{
    const int channel = channelOfRow(m_channels->currentIndex());
    if (channel < 0 || channel == m_current)
        return;
    if (!channelOffered(channel)) {
        const QSignalBlocker quiet(m_channels);
        // m_current has not moved, so the combo returns to the channel whose edits are still in
        // the widgets, and nothing is stored.
        m_channels->setCurrentIndex(rowOfChannel(m_current));
        return;
    }
    // Storing must come first: showRecord() moves m_current and refills the widgets, which would
    // lose the edits.
    storeShown();
    showRecord(channel);
}

int ChannelRecordsPage::setParam()
{
    if (!session() || !deviceInfo() || !m_loaded)
        return 1;
    // Brings the shown edits into m_records, so that acceptRecords() judges what will be sent.
    storeShown();
    // The page told the user why; Save stays offered for the correction.
    if (!acceptRecords())
        return 1;
    QByteArray elements;
    for (const QByteArray &r : m_records)
        elements += r;
    // A parameter without a head sends an empty one, and headToWrite() is not asked.
    const QByteArray head = m_exchange.headSize ? headToWrite() : QByteArray();
    return RemoteConfig::writeParam(session(), m_exchange.paramId, head, elements,
                                    int(m_records.size()));
}

bool ChannelRecordsPage::tell(const QString &message, int titleId)
{
    // Blocks until the box is closed; any answer other than yes counts as false.
    Dialog_Base box(new Widget_ConfirmBox(message), languageText(titleId), this);
    return box.exec() == RESULT_YES;
}

void ChannelRecordsPage::copyWindows()
{
    const int count = channelCount();
    if (count <= 0)
        return;
    RemoteConfig::ChannelPicker::CopyOffer offer;
    offer.count = count;
    offer.own = m_current;
    // The popup is told every channel, and the picker greys the shown one afterwards.
    offer.popupKnowsOffer = false;
    m_picker->openCopy(m_copy, offer);
}

void ChannelRecordsPage::clickCopyButtonOk(quint64 ticked)
{
    // The copies must carry the edits still in the widgets. Showing the record again puts on
    // screen what was stored.
    storeShown();
    showRecord(m_current);
    // Nothing is left out here, as the loop below skips the shown channel itself.
    const QList<int> targets = RemoteConfig::ChannelPicker::targets(ticked, -1);
    // Targets the device sent no record for are not written.
    const QList<QByteArray> before = m_records;
    bool changed = false;
    if (m_current >= 0 && m_current < m_records.size()) {
        for (int k : targets) {
            if (k == m_current || k >= m_records.size())
                continue;
            // The first write through m_records[k] detaches the list from its shared data. The
            // source reference stays valid because before still holds that data, so before has to
            // outlive the loop.
            copyRecord(m_records.at(m_current), m_current, &m_records[k], k);
            changed = true;
        }
    }
    if (changed && !acceptCopy()) {
        // The copy is refused as a whole; the edits made before it stay.
        m_records = before;
        changed = false;
    }
    if (changed) {
        // One event is queued per ticked channel, including those the loop skipped: ticks 1, 2 and
        // 9 with four records post three. They are delivered after this method returns, and the
        // queue owns them.
        for (int i = 0; i < targets.size(); ++i)
            QCoreApplication::postEvent(this, new QEvent(RemoteConfig::ParamChangedEventType));
    }
}
