/*
 * Shows per-channel device records as a read-only table and supplies two such tables, one for
 * recording and one for channel streams. The shared base holds the whole flow: a Shape given at
 * construction names the parameter, record size and headers, getParam reads the raw records, and
 * fillTable turns the valid ones into rows. The subclasses add only column widths, a header and
 * the texts of one row. initPage sets up headers and widths, while rows are rebuilt on each
 * successful read.
 */
#include "channelstatuspages.h"

#include "remoteconfig/framework/paramexchange.h"
#include "remoteconfig/framework/remotedeviceinfo.h"

#include "core/languagetable.h"
#include "device/configrecords.h"
#include "device/devicefacade.h"

#include <QHeaderView>
#include <QLabel>
#include <QSignalBlocker>
#include <QTableWidget>
#include <QVBoxLayout>

#include <cstddef>
#include <cstring>

namespace {

// Copies raw bytes into a zeroed record, so input that is too short leaves the remaining fields at
// zero and input that is too long is cut at the size of T. Copying also avoids reading a struct
// through a pointer that may not be aligned for it. T must be a plain struct or number, since it
// is filled bytewise.
template <typename T> T recordOf(const QByteArray &bytes)
{
    T r;
    std::memset(&r, 0, sizeof r);
    std::memcpy(&r, bytes.constData(), qMin(sizeof r, size_t(bytes.size())));
    return r;
}

QString onOff(bool on)
{
    return languageText(on ? 1494 : 1493);
}

QString yesNo(bool yes)
{
    return languageText(yes ? 2131 : 2130);
}

} // namespace

ChannelStatusTable::ChannelStatusTable(const Shape &shape, QWidget *parent)
    : ParamDlg(parent), m_shape(shape), m_table(new QTableWidget(this))
{
    infoLabel()->setText(languageText(shape.infoText));
    setObjectName(QStringLiteral("pageWidget"));
    m_table->setObjectName(QStringLiteral("statusTable"));
    m_table->setColumnCount(int(shape.headers.size()));
    auto *layout = infoColumn(20, 10, 20);
    layout->addWidget(m_table);
    layout->addStretch();
}

QString ChannelStatusTable::channelName(int position, int analogChannels)
{
    // With 4 analog channels, position 3 is the analog channel numbered 4, and position 4 is the
    // first IP channel, numbered 4 - 4 + 1 = 1.
    if (position < analogChannels)
        return languageText(1487) + QString::number(position + 1);
    return QStringLiteral("IP") + languageText(1487) +
           QString::number(position - analogChannels + 1);
}

void ChannelStatusTable::initPage()
{
    QStringList headers;
    // An id of 0 leaves the heading blank here, and shapeColumns, called further down, can put its
    // own header item there.
    for (int id : m_shape.headers)
        headers << (id ? languageText(id) : QString());
    m_table->setHorizontalHeaderLabels(headers);
    m_table->horizontalHeader()->show();
    m_table->verticalHeader()->hide();
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setFixedSize(650, 300);
    shapeColumns();
    // A heading wider than the width its page gave widens its column.
    QHeaderView *header = m_table->horizontalHeader();
    for (int c = 0; c < m_table->columnCount(); ++c)
        m_table->setColumnWidth(c, qMax(m_table->columnWidth(c), header->sectionSizeHint(c)));
}

int ChannelStatusTable::getParam()
{
    RemoteConfig::ParamRead read;
    read.paramId = m_shape.paramId;
    read.elementSize = m_shape.recordSize;
    const int result = RemoteConfig::readElements(session(), read, &m_records);
    if (result != 0) {
        // After a failed read the rows of the last successful read stay in the table, but the page
        // is greyed out.
        setEnabled(false);
        return result;
    }
    fillTable();
    setPageReady();
    setEnabled(true);
    return 0;
}

void ChannelStatusTable::fillTable()
{
    // A record counts as reported when the 32-bit number at byte 4 is not zero. The first pass
    // counts such records so that the table has its final row count before items are placed; both
    // passes must use the same test.
    const qsizetype validAt = 4;
    int rows = 0;
    for (const QByteArray &r : std::as_const(m_records))
        rows += recordOf<qint32>(r.mid(validAt, 4)) != 0 ? 1 : 0;
    const QSignalBlocker quiet(m_table);
    m_table->clearContents();
    m_table->setRowCount(rows);
    const int analog = deviceInfo() ? deviceInfo()->analogChannels() : 0;
    // The row advances only for records shown, while p goes on counting channels. If record 1 of
    // three is not valid, records 0 and 2 fill rows 0 and 1, and the second row still carries the
    // name of position 2.
    int row = 0;
    for (int p = 0; p < m_records.size(); ++p) {
        const QByteArray &r = m_records.at(p);
        if (recordOf<qint32>(r.mid(validAt, 4)) == 0)
            continue;
        const QStringList texts = rowTexts(r, p, analog);
        for (int c = 0; c < texts.size() && c < m_table->columnCount(); ++c) {
            auto *item = new QTableWidgetItem(texts.at(c));
            item->setTextAlignment(Qt::AlignCenter);
            item->setFlags(Qt::ItemIsEnabled);
            m_table->setItem(row, c, item);
        }
        ++row;
    }
}

RecordInfo::RecordInfo(QWidget *parent)
    : ChannelStatusTable({DODIV_PARAM_RECORD_INFO, int(sizeof(RecordInfoRecord)), 2128,
                          {1489, 2129, 0, 706, 319, 317}},
                         parent)
{
}

void RecordInfo::shapeColumns()
{
    // The text is that of a form label, so its colon is removed before it serves as a heading.
    // This fills the column whose header id is 0, and it works because initPage sets the plain
    // headings before it calls shapeColumns.
    QString stream = languageText(1275);
    stream.remove(QLatin1Char(':'));
    table()->setHorizontalHeaderItem(2, new QTableWidgetItem(stream));
    table()->setColumnWidth(2, 150);
}

QStringList RecordInfo::rowTexts(const QByteArray &bytes, int position, int analogChannels) const
{
    const auto r = recordOf<RecordInfoRecord>(bytes);
    return {channelName(position, analogChannels),
            onOff(r.state != 0),
            r.compound ? QStringLiteral("Compound Stream") : languageText(623),
            QString::number(r.frame_rate),
            QString::number(r.bit_rate),
            QStringLiteral("%1 x %2").arg(r.width).arg(r.height)};
}

ChannelInfo::ChannelInfo(QWidget *parent)
    : ChannelStatusTable({DODIV_PARAM_CHANNEL_INFO, int(sizeof(ChannelInfoRecord)), 2127,
                          {1489, 189, 1131, 621, 624, 1887, 1872, 1861}},
                         parent)
{
}

void ChannelInfo::shapeColumns()
{
    table()->setColumnWidth(0, 100);
    table()->setColumnWidth(1, 100);
    table()->setColumnWidth(2, 80);
    for (int c = 3; c <= 5; ++c)
        table()->setColumnWidth(c, 200);
}

QStringList ChannelInfo::rowTexts(const QByteArray &bytes, int position, int analogChannels) const
{
    const auto r = recordOf<ChannelInfoRecord>(bytes);
    const bool analog = position < analogChannels;
    // The name may fill its whole array without a closing zero, so its length is bounded by the
    // array size. The state has its own pair of texts for IP channels.
    QStringList texts{channelName(position, analogChannels),
                      QString::fromUtf8(r.name, int(strnlen(r.name, sizeof r.name))),
                      analog ? onOff(r.state != 0) : languageText(r.state ? 179 : 178)};
    // Bit s of the mask tells whether stream s has values. A mask of 5 (binary 101) gives figures
    // for the first and third streams and the plain "no" text for the second, so the number of
    // cells stays the same and the two flag columns keep their place.
    for (int s = 0; s < 3; ++s) {
        if (r.stream_mask & (1 << s))
            texts << QStringLiteral("%1 x %2, %3Fps, %4Kbps")
                         .arg(r.width[s])
                         .arg(r.height[s])
                         .arg(r.frame_rate[s])
                         .arg(r.bit_rate[s]);
        else
            texts << languageText(2130);
    }
    texts << yesNo(r.flags & 0x1) << yesNo(r.flags & 0x2);
    return texts;
}
