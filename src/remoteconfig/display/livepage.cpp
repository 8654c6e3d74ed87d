/*
 * Shows and edits the live display settings of a recorder, split between one device-wide head and
 * a record per channel. Showing and storing come in pairs, showHead with headToWrite and
 * showChannel with storeChannel, and both halves of a pair must use the same offsets. Two device
 * properties steer them: secondPerChannel() decides whether m_second belongs to the head or to the
 * channel record, and m_longNames selects which name field is used. initPage sets m_longNames, so
 * it has to run before a name is shown or stored.
 */
#include "livepage.h"

#include "remoteconfig/framework/fieldform.h"
#include "remoteconfig/framework/paramwidgets.h"
#include "remoteconfig/framework/remotedeviceinfo.h"

#include "core/languagetable.h"
#include "device/configrecords.h"
#include "device/deviceblocks.h"
#include "device/streaminfo.h"
#include "widgets/lucombobox.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QValidator>
#include <QVBoxLayout>

#include <cstddef>
#include <cstring>

using RemoteConfig::FieldForm;
using RemoteConfig::TextCoding;

namespace {

// Offsets up to LongNameAt count from the start of a channel record, the two Head offsets from the
// start of the head; they are not interchangeable.
constexpr int PositionAt = int(offsetof(LiveDisplayRecord, position));
constexpr int TimeAt = int(offsetof(LiveDisplayRecord, time_display));
constexpr int SecondAt = int(offsetof(LiveDisplayRecord, second_on));
constexpr int NameAt = int(offsetof(LiveDisplayRecord, name));
constexpr int LongNameAt = int(offsetof(LiveDisplayRecord, long_name));
constexpr int NameWidth = int(sizeof(LiveDisplayRecord::name));
constexpr int LongNameWidth = int(sizeof(LiveDisplayRecord::long_name));
constexpr int HeadFirstAt = int(offsetof(LiveDisplayHead, time_on));
constexpr int HeadSecondAt = int(offsetof(LiveDisplayHead, second_on));
// Short names use 8 bytes although their field is wider; nameWidth() still covers the whole field
// when reading and clearing.
constexpr int ShortNameLimit = 8;

// Latin-1 characters only, at most a byte limit of them: anything else is
// refused as typed, so no name is cut or changed when it is written.
class Latin1Validator : public QValidator
{
public:
    Latin1Validator(int limit, QObject *parent) : QValidator(parent), m_limit(limit) {}
    // Never answers Intermediate, so a bad keystroke or paste is rejected at once. An empty name
    // is acceptable.
    State validate(QString &input, int &) const override
    {
        if (input.size() > m_limit)
            return Invalid;
        for (QChar c : input) {
            // Zero is refused too, because zeros are what fill the field behind a shorter name.
            if (c.unicode() > 0xff || c.unicode() == 0)
                return Invalid;
        }
        return Acceptable;
    }

private:
    int m_limit;
};

ComboBox *list(const char *name)
{
    return RemoteConfig::formCombo(name, 120);
}

} // namespace

LivePage::LivePage(QWidget *parent)
    : ChannelRecordsPage({DODIV_PARAM_OLD_LIVE, int(sizeof(LiveDisplayHead)),
                          int(sizeof(LiveDisplayRecord))},
                         parent),
      m_name(new LineEdit(this, 2 * ShortNameLimit)), m_position(list("livePosition")),
      m_time(list("liveTime")), m_first(list("liveFirst")), m_second(list("liveSecond"))
{
    infoLabel()->setText(languageText(231));
    m_name->setObjectName(QStringLiteral("liveName"));
    m_name->setFixedSize(120, 23);
    // Holds for short names until initPage knows the device and sets the final limit.
    m_name->setValidator(new Latin1Validator(ShortNameLimit, m_name));

    auto *grid = new QGridLayout;
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(5);
    grid->setVerticalSpacing(8);
    const auto label = [this](int id) {
        auto *l = new QLabel(languageText(id), this);
        l->setFixedSize(160, 23);
        return l;
    };
    grid->addWidget(label(1487), 0, 0);
    grid->addWidget(channelCombo(), 0, 2);
    grid->addWidget(copyButton(), 0, 3);
    grid->addWidget(label(232), 1, 0);
    grid->addWidget(m_name, 1, 2);
    // The two arrays run in parallel: text i labels box i in grid row i + 2, below the channel and
    // name rows.
    const int ids[] = {233, 234, 236, 237};
    ComboBox *boxes[] = {m_position, m_time, m_first, m_second};
    for (int i = 0; i < 4; ++i) {
        // list() passes no parent, so the page takes the boxes over here.
        boxes[i]->setParent(this);
        grid->addWidget(label(ids[i]), i + 2, 0);
        grid->addWidget(boxes[i], i + 2, 2);
    }
    auto *row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addSpacing(48);
    row->addLayout(grid);
    row->addStretch();
    auto *layout = infoColumn(30, 0);
    layout->addLayout(row);
    layout->addStretch();
}

// Every use of m_second asks this first, so its value goes to either the head or the channel
// record, not both.
bool LivePage::secondPerChannel() const
{
    return familyCode() == 2 || familyCode() == 3;
}

int LivePage::nameAt() const
{
    return m_longNames ? LongNameAt : NameAt;
}

int LivePage::nameWidth() const
{
    return m_longNames ? LongNameWidth : NameWidth;
}

// The count of bytes a user may enter: 8 for short names, the whole field for long ones, which
// then have no terminator.
int LivePage::nameLimit() const
{
    return m_longNames ? LongNameWidth : ShortNameLimit;
}

// On a hybrid device the channels from analog upward are IP channels. With 4 analog of 8 channels
// and a camera connected at index 5, the sixth entry ends in "-IP". Without device info the
// channels are listed plainly.
void LivePage::fillChannelList()
{
    LuComboBox *channels = channelCombo();
    channels->clear();
    const RemoteDeviceInfo *info = deviceInfo();
    const bool hybrid = info && info->hybridNibble() != 0;
    const int analog = info ? info->analogChannels() : 0;
    const ChannelStates &states = channelStates();
    for (int i = 0; i < channelCount(); ++i) {
        QString text = languageText(1487) + QString::number(i + 1);
        if (hybrid && i >= analog) {
            // Without the channels' states the IP channels are not listed.
            if (!states.available())
                break;
            // Ending the loop is enough, since the channels after this one are IP channels as
            // well.
            if (states.connected(i))
                text += QStringLiteral("-IP");
        }
        channels->addItem(text);
    }
    channels->setCurrentIndex(channels->count() ? 0 : -1);
}

void LivePage::initPage()
{
    if (!deviceInfo())
        return;
    // Must come before nameLimit() below, which depends on it.
    m_longNames = deviceInfo()->byteAt(DevInfo::LongNames) & DevInfo::LongNamesBit;
    fillChannelList();
    RemoteConfig::fillTexts(m_first, {1493, 1494});
    RemoteConfig::fillTexts(m_second, {1493, 1494});
    RemoteConfig::fillTexts(m_position, {238, 239, 240, 241, 1497});
    // The same two texts as above in the opposite order, so these lists cannot share one call.
    RemoteConfig::fillTexts(m_time, {1494, 1493});
    const int limit = nameLimit();
    // The validator holds the byte limit: each Latin-1 character is one
    // byte in the record, though two in the edit's own count.
    m_name->setMaxBytes(2 * limit);
    // setValidator() does not delete the validator it replaces; without this the old one would
    // stay a child of the edit until the edit goes.
    delete m_name->validator();
    m_name->setValidator(new Latin1Validator(limit, m_name));
    connectFrame();
}

void LivePage::showHead(const QByteArray &head)
{
    // The cast keeps a byte above 127 from turning into a negative number where char is signed.
    RemoteConfig::showRow(m_first, quint8(head.at(HeadFirstAt)));
    if (!secondPerChannel())
        RemoteConfig::showRow(m_second, quint8(head.at(HeadSecondAt)));
}

// Starts from the head as loaded, so bytes without a widget are written back unchanged. With the
// second choice kept per channel, its byte in the head is among them.
QByteArray LivePage::headToWrite() const
{
    QByteArray out = head();
    RemoteConfig::storeRow(m_first, &out, HeadFirstAt);
    if (!secondPerChannel())
        RemoteConfig::storeRow(m_second, &out, HeadSecondAt);
    return out;
}

void LivePage::showChannel(const QByteArray &record, int channel)
{
    Q_UNUSED(channel);
    RemoteConfig::showRow(m_time, quint8(record.at(TimeAt)));
    RemoteConfig::showRow(m_position, quint8(record.at(PositionAt)));
    // Otherwise m_second keeps what showHead put there, as it then holds for the whole device.
    if (secondPerChannel())
        RemoteConfig::showRow(m_second, quint8(record.at(SecondAt)));
    m_name->setText(FieldForm::readText(record, nameAt(), nameWidth(), TextCoding::Latin1));
}

// Changes just the bytes that have a widget; the rest of the record stays as loaded.
void LivePage::storeChannel(QByteArray *record, int channel)
{
    Q_UNUSED(channel);
    RemoteConfig::storeRow(m_position, record, PositionAt);
    RemoteConfig::storeRow(m_time, record, TimeAt);
    if (secondPerChannel())
        RemoteConfig::storeRow(m_second, record, SecondAt);
    // A name left as loaded keeps its bytes: a planted name longer than the
    // edit's limit goes back whole.
    const QString name = m_name->text();
    if (name == FieldForm::readText(*record, nameAt(), nameWidth(), TextCoding::Latin1))
        return;
    const QByteArray bytes = name.toLatin1().left(nameLimit());
    // Clears the full field first so that no tail of the old name remains: "Hall" in the 20-byte
    // field becomes 4 letters and 16 zeros, while a 32-byte long name fills its field completely.
    std::memset(record->data() + nameAt(), 0, size_t(nameWidth()));
    std::memcpy(record->data() + nameAt(), bytes.constData(), size_t(bytes.size()));
}

// Takes the values from the combo boxes, so a choice not yet stored in the source record is copied
// as well. The target's name bytes are not touched.
void LivePage::copyRecord(const QByteArray &from, int fromChannel, QByteArray *to, int toChannel)
{
    Q_UNUSED(from);
    Q_UNUSED(fromChannel);
    Q_UNUSED(toChannel);
    // The shown choices, not the source record: names stay per channel and
    // the head's choices are the device's.
    RemoteConfig::storeRow(m_position, to, PositionAt);
    RemoteConfig::storeRow(m_time, to, TimeAt);
}
