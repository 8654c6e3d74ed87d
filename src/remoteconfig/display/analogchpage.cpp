/*
 * Lists a device's analog channels with name and state, and lets check boxes switch them on or
 * off. getParam reads the records, keeps them in m_records and fills the table and the boxes from
 * them. setParam sends a copy in which only the enable bytes are replaced, so it needs an earlier
 * successful read, tracked by m_queryOk. analogCount() limits the loops over records and boxes to
 * the channels the device has.
 */
#include "analogchpage.h"

#include "ipchannels.h"

#include "remoteconfig/framework/paramexchange.h"
#include "remoteconfig/framework/paramwidgets.h"
#include "remoteconfig/framework/remotedeviceinfo.h"

#include "core/languagetable.h"
#include "device/devicefacade.h"

#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QSignalBlocker>
#include <QTableWidget>
#include <QVBoxLayout>

#include <cstring>

using namespace IpChannels;

namespace {

constexpr int NameOffset = int(offsetof(AnalogChannelRecord, name));
constexpr int NameWidth = int(sizeof(AnalogChannelRecord::name));

QTableWidgetItem *item(const QString &text, Qt::ItemFlags flags)
{
    auto *i = new QTableWidgetItem(text);
    i->setTextAlignment(Qt::AlignCenter);
    i->setFlags(flags);
    return i;
}

} // namespace

AnalogCh::AnalogCh(QWidget *parent)
    : ParamDlg(parent), m_table(new QTableWidget(0, 3, this)), m_all(new CheckBox(this))
{
    setObjectName(QStringLiteral("pageWidget"));
    infoLabel()->setText(languageText(2116));
    m_all->setText(languageText(2116));
    m_table->setFixedHeight(400);
    auto *grid = new QGridLayout;
    grid->addWidget(m_all, 0, 0);
    // Boxes for the full 64 channels are made once and stay hidden until initPage knows the count.
    // Row 0 belongs to the box for all, so index 5 lands in row 2, column 1.
    for (int i = 0; i < MaxChannels; ++i) {
        auto *box = new CheckBox(this);
        box->setText(languageText(1487) + QString::number(i + 1));
        box->hide();
        grid->addWidget(box, 1 + i / 4, i % 4);
        m_boxes.append(box);
    }
    auto *layout = infoColumn(20, 10, 20);
    layout->addWidget(m_table);
    layout->addSpacing(20);
    layout->addLayout(grid);
    layout->addStretch();
    connect(m_all, &QCheckBox::clicked, this, &AnalogCh::OnAllClicked);
}

int AnalogCh::analogCount() const
{
    // The page holds 64 channels; a device naming more shows the first 64.
    return deviceInfo() ? qMin(int(deviceInfo()->analogChannels()), MaxChannels) : 0;
}

void AnalogCh::initPage()
{
    m_table->setHorizontalHeaderLabels(
        {languageText(1489), languageText(1489) + languageText(1463), languageText(1131)});
    m_table->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    m_table->horizontalHeader()->show();
    m_table->verticalHeader()->hide();
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setFixedSize(600, 300);
    for (int i = 0; i < MaxChannels; ++i)
        m_boxes[i]->setVisible(i < analogCount());
}

// A failed read returns before anything is changed, so records from an earlier read stay valid for
// setParam. The records are cut to the channel count, which keeps m_records at the length that
// setParam indexes.
int AnalogCh::getParam()
{
    const int count = analogCount();
    QByteArray records;
    const int result = readAnalogRecords(session(), count, &records);
    if (result != 0)
        return result;
    m_records = records.left(count * AnalogRecordSize);
    m_queryOk = true;
    setPageReady();
    const QSignalBlocker blocker(m_table);
    m_table->setRowCount(count);
    for (int i = 0; i < count; ++i) {
        const QByteArray r = m_records.mid(i * AnalogRecordSize, AnalogRecordSize);
        const bool on = r.at(AnalogEnable) != 0;
        m_table->setItem(i, 0, item(languageText(1487) + QString::number(i + 1), Qt::ItemIsEnabled));
        m_table->setItem(i, 1, item(text(r, NameOffset, NameWidth),
                                    Qt::ItemIsSelectable | Qt::ItemIsEnabled));
        m_table->setItem(i, 2, item(languageText(on ? 1494 : 1493),
                                    Qt::ItemIsSelectable | Qt::ItemIsEnabled));
        m_boxes[i]->setChecked(on);
    }
    return 0;
}

// Reports success without changing the records or the boxes.
int AnalogCh::getDefaultParam()
{
    return 0;
}

int AnalogCh::setParam()
{
    // Without a read the records would go out zeroed.
    const int count = analogCount();
    if (!m_queryOk)
        return 1;
    if (count == 0)
        return 0;
    // Works on a copy, so m_records keeps the last known device state if the write fails. Names
    // and the other bytes go back as they were read.
    QByteArray records = m_records;
    for (int i = 0; i < count; ++i)
        records[i * AnalogRecordSize + AnalogEnable] = m_boxes[i]->isChecked() ? 1 : 0;
    const int result = RemoteConfig::writeList(session(), AnalogParamId, records, count);
    if (result == 0)
        m_records = records;
    return result;
}

// Tied to clicked, so it runs on a user's click and not when code sets the box. Hidden boxes
// beyond the channel count are left alone.
void AnalogCh::OnAllClicked()
{
    for (int i = 0; i < analogCount(); ++i)
        m_boxes[i]->setChecked(m_all->isChecked());
}
