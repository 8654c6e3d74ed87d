/*
 * Shows the device's log list in a table and sends the search condition that decides what the next
 * reading of the list brings. A click on the search button writes nothing itself: it calls the
 * window's save slot, which leads to setParam. That writes the block made by collectSearch and,
 * when the write succeeds, calls getParam to read the list again. The raw list stays in m_list,
 * which getParam refills and fillTable turns into rows.
 */
#include "devlogpage.h"

#include "remoteconfig/framework/pagerows.h"
#include "remoteconfig/framework/paramexchange.h"

#include "remoteconfig/framework/paramwidgets.h"

#include "core/languagetable.h"
#include "device/devicefacade.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMetaObject>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTableWidget>
#include <QVBoxLayout>
#include <QtEndian>

#include <cstring>

namespace {

// An entry is two texts of TextWidth bytes each. With the 8 bytes in front, 300 entries give 8 +
// 300 * 64 = 19208, which is ListSize, so these sizes have to change together.
constexpr int EntrySize = 64;
constexpr int TextWidth = 32;

// A text of an entry: up to its NUL, never past its 32 bytes.
QString entryText(const char *field)
{
    const void *nul = std::memchr(field, 0, TextWidth);
    return QString::fromUtf8(field, nul ? int(static_cast<const char *>(nul) - field) : TextWidth);
}

QLabel *fixedLabel(int id, QWidget *parent)
{
    auto *label = new QLabel(languageText(id), parent);
    label->setFixedSize(100, 23);
    return label;
}

} // namespace

DevLog::DevLog(QWidget *parent)
    : ParamDlg(parent), m_list(ListSize, '\0'), m_type(new ComboBox(this)),
      m_search(new QPushButton(languageText(1174), this)), m_startDate(new DateEdit(this)),
      m_startTime(new TimeEdit(this)), m_endDate(new DateEdit(this)),
      m_endTime(new TimeEdit(this)), m_table(new QTableWidget(0, 3, this))
{
    infoLabel()->setText(languageText(1973));
    setObjectName(QStringLiteral("pageWidget"));
    m_type->setFixedSize(150, 23);
    m_search->setFixedSize(100, 23);
    initDayRange(m_startDate, m_startTime, m_endDate, m_endTime);
    m_table->setFixedHeight(400);

    auto *layout = infoColumn(10, 20, 10);
    layout->addLayout(spacedRow({{10, fixedLabel(1974, this)}, {10, m_type}, {100, m_search}}));
    layout->addSpacing(10);
    layout->addLayout(spacedRow({{10, fixedLabel(1975, this)}, {10, m_startDate}, {10, m_startTime}}));
    layout->addSpacing(10);
    layout->addLayout(spacedRow({{10, fixedLabel(1976, this)}, {10, m_endDate}, {10, m_endTime}}));
    layout->addSpacing(10);
    layout->addWidget(m_table);
    layout->addStretch();
    connect(m_search, &QPushButton::clicked, this, &DevLog::OnBtnSearchClicked);
}

void DevLog::initPage()
{
    // The row number itself is sent as the search type by collectSearch, so the order of these
    // texts is part of the protocol.
    RemoteConfig::fillTexts(m_type, {1840, 1977, 1842, 1978, 1979});
    m_table->setHorizontalHeaderLabels({languageText(164), languageText(1980), languageText(1981)});
    m_table->horizontalHeader()->show();
    m_table->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    m_table->verticalHeader()->hide();
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
}

int DevLog::getParam()
{
    // Entries of the previous read go first. The end of the list is found by an empty entry, so
    // old bytes left behind a shorter list would show up as rows.
    m_list.fill('\0');
    // The block begins with its own size as a little-endian number; the entries start at byte 8.
    qToLittleEndian<qint32>(ListSize, m_list.data());
    const int result = RemoteConfig::readHeadInto(session(), ListId, &m_list);
    if (result != 0)
        return result;
    fillTable();
    setPageReady();
    return 0;
}

void DevLog::fillTable()
{
    // An entry counts as used while the first byte of its first text is not zero. If byte 136 (8 +
    // 2 * 64) is zero, two rows are shown, whatever follows. The limit is tested first because
    // entry 300 would start at 19208, just past the block.
    int count = 0;
    while (count < MaxEntries && m_list.at(8 + count * EntrySize) != '\0')
        ++count;
    const QSignalBlocker quiet(m_table);
    m_table->setRowCount(count);
    for (int i = 0; i < count; ++i) {
        const char *entry = m_list.constData() + 8 + i * EntrySize;
        auto *number = new QTableWidgetItem(QString::number(i + 1));
        number->setTextAlignment(Qt::AlignCenter);
        number->setFlags(Qt::ItemIsEnabled);
        // The table owns its items and deletes the one being replaced, so filling it again needs
        // no clean-up.
        m_table->setItem(i, 0, number);
        for (int column = 1; column <= 2; ++column) {
            auto *item = new QTableWidgetItem(entryText(entry + (column - 1) * TextWidth));
            item->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
            m_table->setItem(i, column, item);
        }
    }
}

QByteArray DevLog::collectSearch() const
{
    QByteArray block(SearchSize, '\0');
    const QDate start = m_startDate->date();
    const QTime startTime = m_startTime->time();
    const QDate end = m_endDate->date();
    const QTime endTime = m_endTime->time();
    // Years count from 1900 and months from 1, so 5 March 2024 goes out as 124, 3, 5. Without a
    // selected type the last field is 0.
    const qint32 fields[14] = {SearchSize,
                               start.year() - 1900, start.month(), start.day(),
                               startTime.hour(), startTime.minute(), startTime.second(),
                               end.year() - 1900, end.month(), end.day(),
                               endTime.hour(), endTime.minute(), endTime.second(),
                               qMax(0, m_type->currentIndex())};
    for (int i = 0; i < 14; ++i)
        qToLittleEndian<qint32>(fields[i], block.data() + 4 * i);
    return block;
}

int DevLog::setParam()
{
    if (!session())
        return 1;
    const QByteArray search = collectSearch();
    const int result = RemoteConfig::writeParam(session(), SearchId, search);
    // The result of reading again is dropped on purpose of the return value: it tells only whether
    // the condition was written.
    if (result == 0)
        getParam();
    return result;
}

void DevLog::OnBtnSearchClicked()
{
    // The search goes out through the window's save path, which checks
    // that the device accepts writes and reports in the status line.
    for (QWidget *w = parentWidget(); w; w = w->parentWidget()) {
        // The window is found by object name and its slot by a string, so renaming either one
        // breaks the button without a compile error. With no such ancestor the click does nothing.
        if (w->objectName() == QLatin1String("remotesetWidget")) {
            QMetaObject::invokeMethod(w, "paramSetSlot");
            return;
        }
    }
}
