/*
 * Lists the camera's address filter in a table and writes it back as a head followed by fixed-size
 * entries. getParam keeps the raw head and fills the table; from then on the table is the working
 * copy, and m_rowCount must change with each row added or removed. setParam rebuilds the entries
 * from the rows, so it sends nothing until a read has succeeded. Table signals are blocked while
 * the code itself fills cells, which keeps them from counting as edits by the user.
 */
#include "ipfilter.h"

#include "remoteconfig/framework/fieldform.h"
#include "remoteconfig/framework/paramexchange.h"
#include "remoteconfig/framework/paramwidgets.h"

#include "core/languagetable.h"
#include "device/configrecords.h"
#include "device/devicefacade.h"
#include "widgets/dialog_base.h"
#include "widgets/widget_confirmbox.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <QtEndian>

#include <cstddef>
#include <cstring>

using namespace RemoteConfig;

namespace {

constexpr int HeadSize = int(sizeof(IpFilterHead));
constexpr int EntrySize = int(sizeof(IpFilterEntry));
constexpr int ModeOffset = offsetof(IpFilterHead, mode);
constexpr int AddressOffset = offsetof(IpFilterEntry, address);

// Shows a message and returns once the user has closed it.
void tell(QWidget *parent, const QString &message)
{
    Dialog_Base box(new Widget_ConfirmBox(message), languageText(1631), parent);
    box.exec();
}

} // namespace

IPFilter::IPFilter(QWidget *parent)
    : ParamDlg(parent), m_mode(new ComboBox(this)), m_add(new QPushButton(this)),
      m_delete(new QPushButton(this)), m_table(new QTableWidget(this)),
      m_head(HeadSize, '\0')
{
    setObjectName(QStringLiteral("pageWidget"));
    infoLabel()->setText(languageText(1938));
    m_mode->setObjectName(QStringLiteral("mode"));
    m_mode->setFixedSize(250, 23);
    m_add->setObjectName(QStringLiteral("add"));
    m_add->setText(languageText(1627));
    m_add->setFixedSize(80, 23);
    m_delete->setObjectName(QStringLiteral("delete"));
    m_delete->setText(languageText(1629));
    m_delete->setFixedSize(80, 23);
    m_table->setObjectName(QStringLiteral("addresses"));
    m_table->setColumnCount(3);
    // The three columns share the table's width, so no fixed column sizes are needed.
    m_table->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    m_table->verticalHeader()->hide();
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setEditTriggers(QAbstractItemView::DoubleClicked);

    auto *modeLabel = new QLabel(languageText(1939), this);
    modeLabel->setFixedSize(80, 23);
    auto *modeRow = new QHBoxLayout;
    modeRow->addWidget(modeLabel);
    modeRow->addSpacing(30);
    modeRow->addWidget(m_mode);
    modeRow->addStretch();
    auto *buttons = new QHBoxLayout;
    buttons->addSpacing(100);
    buttons->addWidget(m_add);
    buttons->addSpacing(200);
    buttons->addWidget(m_delete);
    buttons->addStretch();
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->setSpacing(0);
    layout->addWidget(infoLabel());
    layout->addSpacing(10);
    layout->addLayout(modeRow);
    layout->addSpacing(10);
    layout->addLayout(buttons);
    layout->addSpacing(10);
    // The rest of the page's height: a fixed one ran past its bottom edge.
    layout->addWidget(m_table, 1);

    connect(m_add, &QPushButton::clicked, this, &IPFilter::OnBtnAddClicked);
    connect(m_delete, &QPushButton::clicked, this, &IPFilter::OnBtnDelClicked);
    connect(m_table, &QTableWidget::itemChanged, this, &IPFilter::OnTableItemChanged);
}

// Fills the mode list and the column titles. getParam compares the device's mode with this list's
// length, so the list must be filled before a read.
void IPFilter::initPage()
{
    m_mode->clear();
    m_mode->addItems({languageText(1940), languageText(1941), languageText(1942)});
    m_mode->setCurrentIndex(0);
    m_table->setHorizontalHeaderLabels({languageText(164), languageText(355), languageText(1494)});
}

// Reads the head and the entry list. A failed read clears m_loaded, which makes setParam refuse,
// and leaves the table showing its earlier rows.
int IPFilter::getParam()
{
    RemoteConfig::ParamRead read;
    read.paramId = DODIV_PARAM_IP_FILTER;
    read.headSize = HeadSize;
    read.elementSize = EntrySize;
    RemoteConfig::ParamData data;
    data.head = QByteArray(HeadSize, '\0');
    const int result = RemoteConfig::readParam(session(), read, &data);
    m_head = data.head;
    m_entries = data.elementList(EntrySize);
    if (result != 0) {
        m_loaded = false;
        return result;
    }
    // Taken as unsigned, so a byte of 200 stays 200 and falls beyond the list instead of becoming
    // a negative index.
    const int mode = quint8(m_head.at(ModeOffset));
    // A mode beyond the list shows no choice and keeps its byte.
    m_mode->setCurrentIndex(mode < m_mode->count() ? mode : -1);
    fillTable();
    m_loaded = true;
    setPageReady();
    return 0;
}

// Puts the cells of one row in place; the row must already exist in the table. Callers block the
// table's signals first, because setting items would otherwise run OnTableItemChanged.
void IPFilter::addRow(int row, const QString &address, bool enabled)
{
    auto *number = new QTableWidgetItem(QString::number(row + 1));
    // The number is display only: it can be neither edited nor selected, and setParam does not
    // read it.
    number->setFlags(Qt::ItemIsEnabled);
    number->setTextAlignment(Qt::AlignCenter);
    auto *text = new QTableWidgetItem(address);
    text->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEditable | Qt::ItemIsEnabled);
    text->setTextAlignment(Qt::AlignCenter);
    auto *check = new QTableWidgetItem;
    // Without the editable flag the cell takes a tick but no typed text.
    check->setFlags(Qt::ItemIsSelectable | Qt::ItemIsUserCheckable | Qt::ItemIsEnabled);
    check->setCheckState(enabled ? Qt::Checked : Qt::Unchecked);
    m_table->setItem(row, 0, number);
    m_table->setItem(row, 1, text);
    m_table->setItem(row, 2, check);
}

void IPFilter::fillTable()
{
    // Every entry received: one of 0.0.0.0 does not end the list.
    const QSignalBlocker quiet(m_table);
    m_rowCount = int(m_entries.size());
    // Going through zero rows drops the old items before the new ones are made.
    m_table->setRowCount(0);
    m_table->setRowCount(m_rowCount);
    for (int i = 0; i < m_rowCount; ++i) {
        const QByteArray &e = m_entries.at(i);
        const auto *a = reinterpret_cast<const quint8 *>(e.constData() + AddressOffset);
        addRow(i, QString::asprintf("%03d.%03d.%03d.%03d", a[0], a[1], a[2], a[3]),
               e.at(offsetof(IpFilterEntry, enabled)) != 0);
    }
}

// Appends an empty, unticked row. The user has to fill in its address before the next save,
// because setParam refuses an empty one.
void IPFilter::OnBtnAddClicked()
{
    // The limit applies to adding only; a longer list from the device is still shown in full.
    if (m_rowCount >= MaxEntries) {
        tell(this, languageText(94620).arg(MaxEntries));
        return;
    }
    {
        // The inner block ends the signal blocking before the edit is reported, so one click gives
        // one report and not one for each cell.
        const QSignalBlocker quiet(m_table);
        m_table->setRowCount(m_rowCount + 1);
        addRow(m_rowCount, QString(), false);
    }
    ++m_rowCount;
    reportEdit(m_add);
}

void IPFilter::OnBtnDelClicked()
{
    const int row = m_table->currentRow();
    // currentRow is -1 when no cell is current, and then nothing is deleted.
    if (row < 0 || row >= m_rowCount)
        return;
    m_table->removeRow(row);
    --m_rowCount;
    reportEdit(m_delete);
}

void IPFilter::OnTableItemChanged(QTableWidgetItem *item)
{
    Q_UNUSED(item);
    reportEdit(m_table);
}

// Turns the table rows into entries and writes them with the head. One bad address stops the whole
// save before anything is sent, and the return value is 1; otherwise it is the result of the
// write.
int IPFilter::setParam()
{
    if (!session() || !deviceInfo() || !m_loaded)
        return 1;
    QList<QByteArray> entries;
    for (int i = 0; i < m_rowCount; ++i) {
        QTableWidgetItem *text = m_table->item(i, 1);
        const QString address = text ? text->text().trimmed() : QString();
        const QByteArray octets = FieldForm::dottedAddressBytes(address);
        if (octets.isEmpty()) {
            // Moves to the failing cell, so the message that follows refers to a visible place.
            m_table->setCurrentCell(i, 1);
            tell(this, languageText(94001));
            return 1;
        }
        // Entries are built from zero, so bytes not set below go out as zero and not as received.
        QByteArray e(EntrySize, '\0');
        qToLittleEndian(qint32(EntrySize), e.data());
        // The entry's position as a single bit: row 0 gives 1, row 5 gives 32. The remainder keeps
        // the shift below the 32 bits of the type, so row 32 gives 1 again.
        qToLittleEndian(quint32(1u << (i % 32)), e.data() + offsetof(IpFilterEntry, index_bit));
        // Four bytes replace four, so the entry keeps its size and the fields behind the address
        // stay in place.
        e.replace(AddressOffset, 4, octets);
        QTableWidgetItem *check = m_table->item(i, 2);
        e[int(offsetof(IpFilterEntry, enabled))] =
            char(check && check->checkState() == Qt::Checked ? 1 : 0);
        entries.append(e);
    }
    QByteArray head = m_head;
    qToLittleEndian(qint32(HeadSize), head.data());
    // The mode's low byte only; the upper bytes go back as read.
    if (m_mode->currentIndex() >= 0)
        head[ModeOffset] = char(m_mode->currentIndex());
    // The entries travel as one unbroken run of bytes, with their number passed separately.
    const QByteArray elements = entries.join();
    const int result = RemoteConfig::writeParam(session(), DODIV_PARAM_IP_FILTER, head, elements,
                                                int(entries.size()));
    // The kept head and entries follow the device only when it accepted the write; after a failure
    // the table still holds the edits for another try.
    if (result == 0) {
        m_head = head;
        m_entries = entries;
    }
    return result;
}
