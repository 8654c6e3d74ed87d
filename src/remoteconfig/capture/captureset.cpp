/*
 * Edits one channel's snapshot settings at a time over a set of records held in memory. readValues
 * fetches the records and fills the channel list; switchChannel then moves values between the five
 * lists and the record of the shown channel. m_shownRow remembers which record the lists belong
 * to, so it has to be up to date before anything is stored. Copying changes records in memory, and
 * setParam sends them to the device.
 */
#include "captureset.h"

#include "remoteconfig/framework/pageeditstate.h"
#include "remoteconfig/framework/paramwidgets.h"

#include "core/languagetable.h"
#include "device/configrecords.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <cstddef>
#include <cstring>

using namespace RemoteConfig;

namespace {

// The rows top to bottom: label, list, record offset.
struct Row
{
    int text;
    int list;
    int offset;
    const char *name;
};
// The position in this table is also the index into m_lists, so both need the same length.
constexpr Row Rows[5] = {
    {2120, 1, int(offsetof(CaptureSetRecord, value2120)), "value2120"},
    {2121, 2, int(offsetof(CaptureSetRecord, value2121)), "value2121"},
    {2122, 3, int(offsetof(CaptureSetRecord, value2122)), "value2122"},
    {2123, 3, int(offsetof(CaptureSetRecord, value2123)), "value2123"},
    {2124, 1, int(offsetof(CaptureSetRecord, value2124)), "value2124"},
};

// The settings a copy carries: bytes 8 to 12.
constexpr int CopyFrom = int(offsetof(CaptureSetRecord, value2120));
// Exclusive end: five bytes are copied, and what lies before and after them stays the target's
// own.
constexpr int CopyEnd = int(offsetof(CaptureSetRecord, tail));

// The choices of one list in display order: two entries for lists 1 and 2, seven for any other
// number.
QStringList listTexts(int list)
{
    QList<int> ids;
    if (list == 1)
        ids = {1493, 1494};
    else if (list == 2)
        ids = {254, 704};
    else
        ids = {1505, 1507, 1509, 1512, 1516, 1518, 1520};
    QStringList out;
    for (int id : ids)
        out << languageText(id);
    return out;
}

// The layout has no parent yet, so the caller must add it to another layout; the label belongs to
// parent from the start.
QHBoxLayout *row(QWidget *parent, int textId, QWidget *control)
{
    auto *h = new QHBoxLayout;
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(0);
    auto *label = new QLabel(languageText(textId), parent);
    label->setFixedSize(120, 23);
    h->addSpacing(10);
    h->addWidget(label);
    h->addSpacing(10);
    h->addWidget(control);
    return h;
}

} // namespace

CaptureSet::CaptureSet(QWidget *parent, int analogChannels)
    : ParamDlg(parent),
      m_records(DODIV_PARAM_SNAPSHOT_SETTINGS, int(sizeof(CaptureSetRecord))),
      m_analog(analogChannels)
{
    setObjectName(QStringLiteral("pageWidget"));
    infoLabel()->setText(languageText(2118));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 10, 10, 10);
    layout->setSpacing(0);
    layout->addSpacing(20);
    layout->addWidget(infoLabel());

    m_channel = new QComboBox(this);
    m_channel->setObjectName(QStringLiteral("channel"));
    m_channel->setFixedSize(150, 23);
    m_copy = new QPushButton(languageText(1490), this);
    m_copy->setObjectName(QStringLiteral("copy"));
    m_copy->setFixedSize(120, 23);
    QHBoxLayout *first = row(this, 1489, m_channel);
    first->addSpacing(150);
    first->addWidget(m_copy);
    first->addStretch();
    layout->addSpacing(10);
    layout->addLayout(first);
    // Each list is tied to its record offset once here; afterwards m_form moves all five values
    // together.
    for (size_t i = 0; i < m_lists.size(); ++i) {
        auto *list = new ComboBox(this);
        list->setObjectName(QLatin1String(Rows[i].name));
        list->setFixedSize(150, 23);
        m_lists[i] = list;
        m_form.addList(list, Rows[i].offset);
        QHBoxLayout *h = row(this, Rows[i].text, list);
        h->addStretch();
        layout->addSpacing(10);
        layout->addLayout(h);
    }
    layout->addStretch();
    // From here on a change of the channel list stores and loads records, which is why readValues
    // blocks its signals while refilling it.
    connect(m_channel, &QComboBox::currentIndexChanged, this, &CaptureSet::OnChannelComChange);
    connect(m_copy, &QPushButton::clicked, this, &CaptureSet::OnClickBtnCopy);
    m_picker = new ChannelPicker(m_channel, this);
    connect(m_picker, &ChannelPicker::copyChosen, this, &CaptureSet::OnClickCopyButtonOk);
}

void CaptureSet::initPage()
{
    // Clearing first keeps a repeated call from doubling the entries.
    for (size_t i = 0; i < m_lists.size(); ++i) {
        m_lists[i]->clear();
        m_lists[i]->addItems(listTexts(Rows[i].list));
        m_lists[i]->setCurrentIndex(0);
    }
}

// Channel number behind a row of the channel list, or -1 when there is no such row. Callers pass
// the result to m_records.record() and test the pointer they get.
int CaptureSet::channelOf(int row) const
{
    const QVariant data = row >= 0 ? m_channel->itemData(row) : QVariant();
    return data.isValid() ? data.toInt() : -1;
}

// Stores the lists into the record of m_shownRow, then loads them from the record of row. The two
// differ after a channel change, because the combo box has already moved on when its signal
// arrives. m_shownRow follows last; moving it earlier would store the old channel's values into
// the new channel's record.
void CaptureSet::switchChannel(int row, bool store, bool load)
{
    if (store) {
        quint8 *r = m_records.record(channelOf(m_shownRow));
        if (r) {
            QByteArray record(reinterpret_cast<const char *>(r), m_records.elementSize());
            // The form gets both the bytes it may change and an untouched copy of them.
            const QByteArray asRead = record;
            m_form.store(&record, asRead);
            // The form worked on a copy, so the result has to go back into the stored record.
            std::memcpy(r, record.constData(), size_t(record.size()));
        }
    }
    if (load) {
        const quint8 *r = m_records.record(channelOf(row));
        if (r)
            m_form.load(QByteArray(reinterpret_cast<const char *>(r), m_records.elementSize()));
    }
    m_shownRow = row;
}

int CaptureSet::readValues(bool defaults)
{
    // The shown channel is kept across a reload; before the first read this is channel 0.
    const int keep = m_shownRow >= 0 ? channelOf(m_shownRow) : 0;
    if (m_records.query(session(), defaults) != 0) {
        setEnabled(false);
        return 1;
    }
    {
        // Refilling would otherwise emit index changes, and OnChannelComChange would store the
        // lists' old values into the records just read.
        const QSignalBlocker quiet(m_channel);
        m_channel->clear();
        // Channels without a record are not offered.
        const int offered = qMin(channelCount(), m_records.count());
        for (int i = 0; i < offered; ++i) {
            const QString text = i < m_analog
                                     ? languageText(1487) + QString::number(i + 1)
                                     : languageText(527) + QLatin1Char(' ') + languageText(1487) +
                                           QString::number(i - m_analog + 1);
            m_channel->addItem(text, i);
        }
        const int row = m_channel->findData(keep);
        // If channel 5 was shown and only 4 are offered now, the first row is taken; with none
        // offered the row is -1.
        m_shownRow = row >= 0 ? row : (offered > 0 ? 0 : -1);
        m_channel->setCurrentIndex(m_shownRow);
    }
    // Load without storing, since the lists still show values from before the read.
    switchChannel(m_shownRow, false, true);
    setPageReady();
    setEnabled(true);
    return 0;
}

int CaptureSet::setParam()
{
    // After a failed read there are no records of the device's to send.
    if (!m_records.loaded())
        return 1;
    // Takes the edits on screen into the record before sending, then reloads the lists from it.
    switchChannel(m_shownRow, true, true);
    return m_records.write(session());
}

void CaptureSet::OnChannelComChange()
{
    switchChannel(m_channel->currentIndex(), true, true);
}

void CaptureSet::OnClickBtnCopy()
{
    // Nothing can be copied before a successful read.
    if (channelCount() == 0 || !m_records.loaded())
        return;
    m_picker->openCopy(m_copy,
                       ChannelPicker::CopyOffer::allBut(qMin(channelCount(), m_records.count()),
                                                        channelOf(m_channel->currentIndex()),
                                                        ChannelPicker::Place::BelowButton));
}

// Copies the shown channel's settings to the ticked ones, in memory; setParam is what sends them.
void CaptureSet::OnClickCopyButtonOk(quint64 ticked)
{
    // Edits still on screen must reach the source record first, or the copy would carry the old
    // values.
    switchChannel(m_channel->currentIndex(), true, false);
    const int source = channelOf(m_channel->currentIndex());
    const quint8 *from = m_records.record(source);
    const QList<int> targets = ChannelPicker::targets(ticked, source);
    // The change notice goes out only when there is a source record and at least one target. The
    // event queue takes ownership of the event.
    if (from && !targets.isEmpty())
        QCoreApplication::postEvent(this, new QEvent(ParamChangedEventType));
    for (int j : targets) {
        if (quint8 *to = m_records.record(j); from && to)
            std::memcpy(to + CopyFrom, from + CopyFrom, size_t(CopyEnd - CopyFrom));
    }
}
