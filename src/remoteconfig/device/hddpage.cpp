/*
 * Lists the device's disks and edits the one overwrite choice they share. A single read brings a
 * head and a run of disk records: the head selects the choice and tells how disks are numbered,
 * then addDisk appends a row for each record that is in use. The choice list has to be filled by
 * initPage before values are read, because the head's value is a row in that list. Saving sends
 * back only a head made from the selected row.
 */
#include "hddpage.h"

#include "remoteconfig/framework/paramexchange.h"
#include "remoteconfig/framework/paramwidgets.h"
#include "remoteconfig/framework/remotedeviceinfo.h"

#include "core/editionflags.h"
#include "core/languagetable.h"
#include "core/logcategories.h"
#include "core/settings.h"
#include "device/devicefacade.h"
#include "device/diskparam.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QTableWidget>
#include <QVBoxLayout>

#include <cstring>

namespace {

// Gives the text ids of the overwrite choices. The device's value is a row of this list, so the
// order within each list matters, and so does the order of the tests. For example, type 0 with the
// first flag set and no record time fails the second test, passes the third and gets the list
// ending in 163; with both flags off it gets the one ending in 1531.
QList<int> overwriteItems(int deviceType, bool noRecordTime)
{
    const Settings *settings = Service::getSettings();
    if (deviceType == 4)
        return {1497, 162};
    if (settings->editionFlag(EditionFlag::DiskOverwriteDaysA) && deviceType == 0 && !noRecordTime)
        return {1492, 162, 1525, 1527, 1528, 1529, 1530, 1531};
    if ((settings->editionFlag(EditionFlag::DiskOverwriteDaysA) && deviceType == 0) ||
        settings->editionFlag(EditionFlag::DiskOverwriteDaysB))
        return {1492, 162, 1525, 1526, 1527, 1528, 1530, 163};
    if (noRecordTime)
        return {1492, 162, 1525, 1527, 1528, 1529, 1530, 1531};
    return {1492, 162, 1520, 1522, 1525, 1528, 1530, 1531};
}

// A state outside 1 to 5 gives an empty text, so such a disk still has its row, with a blank state
// cell. State 0 does not get this far, as addDisk drops it.
QString stateText(quint64 state)
{
    switch (state) {
    case 1:
        return languageText(170);
    case 2:
        return languageText(1495);
    case 3:
        return languageText(1793);
    case 4:
        return languageText(1798);
    case 5:
        return languageText(1797);
    default:
        return QString();
    }
}

} // namespace

HDDPage::HDDPage(QWidget *parent)
    : ParamDlg(parent), m_choiceLabel(new QLabel(languageText(161), this)),
      m_overwrite(new ComboBox(this)), m_table(new QTableWidget(0, 5, this))
{
    infoLabel()->setText(languageText(160));
    setObjectName(QStringLiteral("pageWidget"));
    m_choiceLabel->setFixedHeight(23);
    m_overwrite->setFixedSize(180, 23);
    m_table->setFixedHeight(450);
    m_table->horizontalHeader()->setStretchLastSection(true);

    auto *row = new QHBoxLayout;
    row->addSpacing(10);
    row->addWidget(m_choiceLabel);
    row->addSpacing(20);
    row->addWidget(m_overwrite);
    row->addStretch();
    auto *layout = infoColumn(10);
    layout->addLayout(row);
    layout->addSpacing(10);
    layout->addWidget(m_table);
    layout->addStretch();
}

QString HDDPage::choiceLabel() const
{
    return m_choiceLabel->text();
}

void HDDPage::initPage()
{
    // Missing device information counts as a device that has a record time.
    const bool noRecordTime = deviceInfo() && deviceInfo()->noRecordTime();
    m_overwrite->clear();
    for (int id : overwriteItems(deviceType(), noRecordTime))
        m_overwrite->addItem(languageText(id));
    if (deviceType() == 4)
        m_choiceLabel->setText(QStringLiteral("SD Card Overwrite"));
    m_overwrite->setCurrentIndex(0);
    resetTable();
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
}

// Brings the row count back to 0, which addDisk relies on: it appends at the current count and
// measures the disk limit by it.
void HDDPage::resetTable()
{
    m_table->clearContents();
    m_table->setRowCount(0);
    m_table->setHorizontalHeaderLabels({languageText(164), languageText(165), languageText(166),
                                        languageText(167), languageText(168)});
    m_table->horizontalHeader()->show();
    m_table->verticalHeader()->hide();
}

QString HDDPage::sizeText(quint64 kib)
{
    // Both shifts round down: 1500000 KiB is shown as 1G, and 1000000 KiB, which is below 1 GiB,
    // as 976M.
    const quint64 gib = kib >> 20;
    return gib ? QString::number(gib) + QLatin1Char('G')
               : QString::number(kib >> 10) + QLatin1Char('M');
}

// Appends one disk. Its number is either the row's or the position of the lowest bit set in the
// mask: 0x08 has three zero bits below it and gives 4.
void HDDPage::addDisk(const DiskParam::Disk &disk)
{
    // Leaves before a row is taken, so when disks are numbered by row the numbers stay without
    // gaps: states 1, 0, 1 give disks 1 and 2.
    if (disk.state == 0)
        return;
    const int row = m_table->rowCount();
    if (row >= DiskParam::MaxDisks) {
        qCDebug(lcDevice, "disk page: more than %d disks; the rest not shown", DiskParam::MaxDisks);
        return;
    }
    m_table->insertRow(row);
    // A mask without a bit has no position: the cell stays empty.
    const QString number = m_numberByRow ? QString::number(row + 1)
                           : disk.mask ? QString::number(qCountTrailingZeroBits(disk.mask) + 1)
                                       : QString();
    // The cells follow the order of the five headers set in resetTable; sizeB comes before sizeA.
    const QStringList cells = {number, stateText(disk.state), sizeText(disk.sizeB),
                               sizeText(disk.sizeA),
                               QString::number(disk.valueC) + languageText(171)};
    for (int column = 0; column < cells.size(); ++column)
        m_table->setItem(row, column, new QTableWidgetItem(cells.at(column)));
}

int HDDPage::readValues(bool defaults)
{
    // Clearing before the read keeps the rows of an earlier read from mixing with the new ones.
    resetTable();
    RemoteConfig::ParamRead read;
    read.paramId = DiskParam::Id;
    read.condition = RemoteConfig::ParamRead::NoCondition;
    read.headSize = DiskParam::HeadSize;
    read.elementSize = DiskParam::DiskSize;
    read.defaults = defaults;
    RemoteConfig::ParamData data;
    int result = RemoteConfig::readParam(session(), read, &data);
    // A reply without its head is no answer.
    if (result == 0 && data.head.size() != DiskParam::HeadSize)
        result = 1;
    if (result == 0) {
        const DiskParam::Head head = DiskParam::readHead(data.head.constData());
        // An index beyond the choices this device offers selects nothing.
        m_overwrite->setCurrentIndex(head.overwrite < m_overwrite->count() ? head.overwrite : -1);
        // Has to be set before the loop, since addDisk reads it for each number.
        m_numberByRow = head.numberByRow;
        for (int n = 0; n < data.count(read.elementSize); ++n)
            addDisk(DiskParam::readDisk(data.element(n, read.elementSize).constData()));
    }
    // Covers a failed read as well as a reply without its head. The page stays disabled until a
    // later read succeeds and enables it again.
    if (result != 0) {
        resetTable();
        setEnabled(false);
        return result;
    }
    setPageReady();
    setEnabled(true);
    return 0;
}

int HDDPage::setParam()
{
    if (!session())
        return 1;
    // With no row selected, the head is built for choice 0.
    const QByteArray head = DiskParam::headForWrite(qMax(0, m_overwrite->currentIndex()));
    return RemoteConfig::writeParam(session(), DiskParam::Id, head);
}
