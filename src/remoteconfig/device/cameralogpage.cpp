/*
 * Searches the device's log and shows the answer as a table, writing the same rows to a report
 * file. A search packs the chosen types and time range into a condition, starts the query and
 * disables the page. The reply arrives later through customEvent, which enables the page again and
 * passes the bytes to showLogResult. There wellFormed must accept the reply before any record is
 * read, because the field readers rely on its length checks. m_kind and the last entry of each
 * type list, which stands for all types, steer both the lists and the condition.
 */
#include "cameralogpage.h"

#include "logreportfile.h"
#include "remoteconfig/framework/pagerows.h"
#include "remoteconfig/framework/windowstatus.h"

#include "remoteconfig/framework/paramwidgets.h"
#include "remoteconfig/framework/remotedeviceinfo.h"

#include "core/editionflags.h"
#include "core/iconpath.h"
#include "core/languagetable.h"
#include "core/settings.h"
#include "data/luclock.h"
#include "device/devicecustomevents.h"
#include "device/devicefacade.h"
#include "widgets/desktopopener.h"
#include "widgets/model_msghelper.h"

#include <QDir>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTableWidget>
#include <QVBoxLayout>
#include <QtEndian>

#include <cstring>

namespace {

// The shortest record that holds the fields of each main type (0 to 6).
constexpr int FieldsEnd[7] = {44, 32, 21, 40, 48, 48, 48};

struct LogTime
{
    int second, minute, hour, day, month, year;
};

// Reads an eight-byte time: single bytes from offset 1, then a little-endian year at 6. The caller
// must make sure that all eight bytes exist. The unsigned casts keep values above 127 from turning
// negative.
LogTime logTimeAt(const char *p)
{
    return {quint8(p[1]), quint8(p[2]), quint8(p[3]), quint8(p[4]), quint8(p[5]),
            qFromLittleEndian<quint16>(p + 6)};
}

// The fields are printed as they come, without a calendar check; an all-zero time gives 0000-00-00
// 00:00:00.
QString timeText(const LogTime &t)
{
    return QString::asprintf("%04d-%02d-%02d %02d:%02d:%02d", t.year, t.month, t.day, t.hour,
                             t.minute, t.second);
}

// A text field of the record: up to its NUL, within its width and the
// record.
QString textAt(const QByteArray &record, int offset, int width = -1)
{
    if (offset >= record.size())
        return QString();
    const int room = int(record.size()) - offset;
    // A negative width means up to the record's end. A 12-byte field at offset 16 of a 20-byte
    // record is limited to 4 bytes.
    const int limit = width < 0 ? room : qMin(width, room);
    const char *start = record.constData() + offset;
    // A text that fills its field has no NUL, and then the limit is its length.
    const void *nul = std::memchr(start, 0, size_t(limit));
    return QString::fromUtf8(start, nul ? int(static_cast<const char *>(nul) - start) : limit);
}

// Does no bounds check of its own: offset + 4 must lie within the record, which wellFormed has
// ensured for the offsets used here.
quint32 u32At(const QByteArray &record, int offset)
{
    return qFromLittleEndian<quint32>(record.constData() + offset);
}

QLabel *sizedLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setFixedSize(100, 23);
    return label;
}

// Lines the widgets up from the left with 10 pixels before each. The layout has no parent until
// the caller adds it to another one.
QHBoxLayout *row(std::initializer_list<QWidget *> widgets)
{
    auto *layout = new QHBoxLayout;
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    for (QWidget *w : widgets) {
        layout->addSpacing(10);
        layout->addWidget(w);
    }
    layout->addStretch();
    return layout;
}

} // namespace

NewIPCDevLog::NewIPCDevLog(QWidget *parent)
    : ParamDlg(parent), m_mainType(new ComboBox(this)), m_minorType(new ComboBox(this)),
      m_minorLabel(sizedLabel(languageText(1984), this)),
      m_search(new QPushButton(languageText(1174), this)),
      m_openFolder(new QPushButton(QStringLiteral("Open Log Folder"), this)),
      m_startDate(new DateEdit(this)), m_startTime(new TimeEdit(this)),
      m_endDate(new DateEdit(this)), m_endTime(new TimeEdit(this)),
      m_table(new QTableWidget(0, 4, this))
{
    infoLabel()->setText(languageText(1973));
    setObjectName(QStringLiteral("pageWidget"));
    m_mainType->setFixedSize(150, 23);
    m_minorType->setFixedSize(150, 23);
    m_search->setFixedSize(100, 23);
    m_openFolder->setFixedSize(130, 23);
    m_openFolder->setVisible(Service::getSettings()->editionFlag(EditionFlag::LogReportFolder));
    initDayRange(m_startDate, m_startTime, m_endDate, m_endTime);
    m_table->setFixedHeight(350);
    buildLayout();
    // Connected after the lists are built; initPage still blocks the signal while it fills them
    // and then calls the slot itself.
    connect(m_mainType, &QComboBox::currentIndexChanged, this, &NewIPCDevLog::OnMainTypeChanged);
}

void NewIPCDevLog::buildLayout()
{
    auto *layout = infoColumn(10, 20, 10);
    layout->addLayout(row({sizedLabel(languageText(1983), this), m_mainType, m_search, m_openFolder}));
    layout->addSpacing(10);
    layout->addLayout(row({m_minorLabel, m_minorType}));
    layout->addSpacing(10);
    layout->addLayout(row({sizedLabel(languageText(1975), this), m_startDate, m_startTime}));
    layout->addSpacing(10);
    layout->addLayout(row({sizedLabel(languageText(1976), this), m_endDate, m_endTime}));
    layout->addSpacing(10);
    layout->addWidget(m_table);
    layout->addStretch();
}

void NewIPCDevLog::initPage()
{
    // The kind as the device gives it: 6 stays 6 here.
    m_kind = deviceInfo() ? deviceInfo()->deviceKind() : 0;
    m_minorLabel->setVisible(m_kind == 4);
    m_minorType->setVisible(m_kind == 4);
    {
        // Without the blocker the slot would run on a half-filled list, where the last entry is
        // not yet the one for all types.
        const QSignalBlocker quiet(m_mainType);
        m_mainType->clear();
        // Kind 4 has seven main types, others six; the entry for all types makes it 8 or 7 rows, a
        // count OnMainTypeChanged relies on.
        for (int id = 1840; id <= (m_kind == 4 ? 1846 : 1845); ++id)
            m_mainType->addItem(languageText(id));
        m_mainType->addItem(languageText(1085));
        m_mainType->setCurrentIndex(m_mainType->count() - 1);
    }
    OnMainTypeChanged(m_mainType->currentIndex());
    m_table->setHorizontalHeaderLabels(
        {languageText(164), languageText(1981), languageText(1982), languageText(1980)});
    m_table->horizontalHeader()->show();
    m_table->horizontalHeader()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    m_table->horizontalHeader()->setSectionResizeMode(2, QHeaderView::Stretch);
    m_table->verticalHeader()->hide();
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::NoSelection);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The position in this list is the type code: 74 names for codes 0 to 73, then two more for 74
    // and 75. Clearing first keeps the positions right when the page is set up again.
    m_logTypeNames.clear();
    for (int id = 2008; id <= 2081; ++id)
        m_logTypeNames << languageText(id);
    m_logTypeNames << languageText(2165) << languageText(2166);
}

// Refills the minor types to match the chosen main type. For all types the minor list is hidden
// and holds a single entry; choosing a particular type brings it back on kind 4.
void NewIPCDevLog::OnMainTypeChanged(int index)
{
    if (index == -1)
        return;
    const int last = m_mainType->count() - 1;
    // isHidden tells whether the list itself was hidden; isVisible would also be false while the
    // page is not on screen.
    if (index != last && m_minorType->isHidden() && m_kind == 4) {
        m_minorLabel->show();
        m_minorType->show();
    }
    struct Range
    {
        int first, last;
    };
    // Text id ranges indexed by main type, both ends included. The last row belongs to type 6
    // although its ids lie between those of types 0 and 1.
    static constexpr Range Minor[7] = {{1847, 1854}, {1859, 1898}, {1899, 1909}, {1910, 1914},
                                       {1915, 1920}, {1921, 1925}, {1855, 1858}};
    m_minorType->clear();
    // Row 6 is a real type only in the 8-row list; in the 7-row list it is the entry for all types
    // and must not pick a range.
    const bool hasMinor = index < 6 || (index == 6 && m_mainType->count() == 8);
    if (hasMinor) {
        for (int id = Minor[index].first; id <= Minor[index].last; ++id)
            m_minorType->addItem(languageText(id));
    } else {
        m_minorLabel->hide();
        m_minorType->hide();
    }
    m_minorType->addItem(languageText(1085));
    // Selecting the last entry means that a minor list which stays hidden adds no restriction to
    // the search.
    m_minorType->setCurrentIndex(m_minorType->count() - 1);
}

// Returns 0 once the query has started, -1 for a reversed time range, and 1 when there is no
// session or the query cannot be started. The page is disabled only in the first case.
int NewIPCDevLog::OnBtnSearchClicked()
{
    DODivLogCondition condition;
    std::memset(&condition, 0, sizeof condition);
    const int main = m_mainType->currentIndex();
    // The last row becomes 255, the others their own index: in the 8-row list row 7 gives 255 and
    // row 2 gives 2. The minor type below follows the same rule.
    condition.main_type = main == m_mainType->count() - 1 ? 255u : quint32(qMax(0, main));
    const int minor = m_minorType->currentIndex();
    condition.minor_type = minor == m_minorType->count() - 1 ? 255 : quint16(qMax(0, minor));
    const auto fill = [](DODivLogTime *t, const QDate &d, const QTime &time) {
        t->second = uint8_t(time.second());
        t->minute = uint8_t(time.minute());
        t->hour = uint8_t(time.hour());
        t->day = uint8_t(d.day());
        t->month = uint8_t(d.month());
        t->year = uint16_t(d.year());
    };
    fill(&condition.begin, m_startDate->date(), m_startTime->time());
    fill(&condition.end, m_endDate->date(), m_endTime->time());
    const QDateTime start(m_startDate->date(), m_startTime->time());
    const QDateTime end(m_endDate->date(), m_endTime->time());
    // The window wrote "Query Log Info..." before this: a search that
    // does not start must not leave it there, as if one ran.
    if (start > end) {
        SystemPages::showWindowStatus(this, QString());
        if (Model_MsgHelper *toasts = Service::getMsgHelper())
            toasts->showMessage(QStringLiteral("The end time must be greater than the start time."));
        return -1;
    }
    // Keeps the bytes of the condition beyond this call, as the structure itself is a local.
    m_condition = QByteArray(reinterpret_cast<const char *>(&condition), sizeof condition);
    LogQueryRequest request{&condition, 0, this};
    if (!session() || !DevQueryLog(session(), &request)) {
        SystemPages::showWindowStatus(this, QStringLiteral("Query Log Failed"));
        return 1; // the page stays usable
    }
    // One query at a time: the reply enables the page again.
    setEnabled(false);
    return 0;
}

// A code outside the name list is shown as its number, so 76 reads "76".
QString NewIPCDevLog::typeName(int code) const
{
    return code >= 0 && code < m_logTypeNames.size() ? m_logTypeNames.at(code)
                                                     : QString::number(code);
}

// Checks the reply before anything is read from its records: a head with count and record size,
// both little-endian, then the records back to back. Extra bytes after the last record are
// accepted, and so is a count of 0 whatever the record size.
bool NewIPCDevLog::wellFormed(const QByteArray &reply)
{
    if (reply.size() < ReplyHeadSize)
        return false;
    const qint32 count = qFromLittleEndian<qint32>(reply.constData());
    const qint32 size = qFromLittleEndian<qint32>(reply.constData() + 4);
    if (count < 0 || (count > 0 && size < RecordHeadSize))
        return false;
    // The product is taken in 64 bits so that a huge count cannot wrap past the check: 3 records
    // of 48 bytes need 144 bytes after the head.
    if (qint64(count) * qint64(qMax(size, 0)) > qint64(reply.size()) - ReplyHeadSize)
        return false;
    for (qint32 i = 0; i < count; ++i) {
        // Byte 9 is the main type. A type 4 record is read up to byte 47, so it needs 48 bytes.
        // Types from 7 up have no minimum here, and detailText reads no fields for them.
        const int mainType = quint8(reply.at(ReplyHeadSize + qint64(i) * size + 9));
        if (mainType < 7 && size < FieldsEnd[mainType])
            return false;
    }
    return true;
}

// Builds the tooltip of one record, laid out by its main type. Each line ends in a newline, and
// the caller drops the last one. The fixed offsets need a record that has passed wellFormed; an
// unknown type gives an empty text.
QString NewIPCDevLog::detailText(const QByteArray &r) const
{
    const auto named = [](int id, const QString &value) {
        return value.isEmpty() ? QString()
                               : languageText(id) + QLatin1Char(':') + value + QLatin1Char('\n');
    };
    // Unlike named, this adds no colon, so the label has to bring its own separator.
    const auto joined = [](const QString &label, const QString &value) {
        return value.isEmpty() ? QString() : label + value + QLatin1Char('\n');
    };
    const QString t717 = named(717, textAt(r, 16, 12));
    const auto t997 = [&](int offset) { return joined(languageText(997), textAt(r, offset)); };
    // Channels count from 0 in the record and from 1 on screen: a stored 3 is shown as 4.
    const auto channel = [&](int offset) {
        return named(529, QString::number(u32At(r, offset) + 1));
    };
    switch (quint8(r.at(9))) {
    case 0: {
        QString out = t717 + t997(44);
        const LogTime source = logTimeAt(r.constData() + 28);
        const LogTime dest = logTimeAt(r.constData() + 36);
        // Year 0 means that the time is not set, and its line is left out.
        if (source.year)
            out += QStringLiteral("Sourced Time:") + timeText(source) + QLatin1Char('\n');
        if (dest.year)
            out += QStringLiteral("Destined Time:") + timeText(dest) + QLatin1Char('\n');
        return out;
    }
    case 1:
        // The channel line is added for kind 4 alone.
        return t717 + t997(32) + (m_kind == 4 ? channel(28) : QString());
    case 2:
        return QStringLiteral("Has record:%1\n")
                   .arg(r.at(20) == 1 ? QStringLiteral("Yes") : QStringLiteral("No")) +
               channel(16);
    case 3:
        return t717 + joined(QStringLiteral("Target Name:"), textAt(r, 28, 12)) + t997(40);
    case 4: {
        QString out = t717 + t997(48) + channel(28);
        const LogTime first = logTimeAt(r.constData() + 32);
        // Both times depend on the first one: if its year is 0, the second is not shown either.
        if (first.year) {
            // The second time has a shorter form of six bytes from offset 40, its year counted
            // from 2000: 24 gives 2024.
            const char *p = r.constData() + 40;
            const QString second =
                QString::asprintf("%04d-%02d-%02d %02d:%02d:%02d", 2000 + qint8(p[0]), qint8(p[1]),
                                  qint8(p[2]), qint8(p[3]), qint8(p[4]), qint8(p[5]));
            out += languageText(1016) + timeText(first) + QLatin1Char('\n');
            out += languageText(1017) + second + QLatin1Char('\n');
        }
        // The size fills bytes 46 and 47, right after the short time; 0 leaves the line out.
        const quint16 mb = qFromLittleEndian<quint16>(r.constData() + 46);
        if (mb)
            out += QString::asprintf("Size = %d (M)\n", int(mb));
        return out;
    }
    case 5: {
        // A disk number of 0 drops its line, while the result line from byte 47 is added in any
        // case, with 0 as success.
        const quint32 disk = u32At(r, 28);
        return t717 + t997(48) +
               (disk ? QStringLiteral("HDD ID:") + QString::number(disk) + QLatin1Char('\n')
                     : QString()) +
               joined(QStringLiteral("Serior No:"), textAt(r, 32, 15)) +
               named(2063, r.at(47) == 0 ? QStringLiteral("Success") : QStringLiteral("Failed"));
    }
    case 6:
        return t717 + t997(48);
    default:
        return QString();
    }
}

// Returns false only for a malformed reply, before the table is touched. An empty reply and a
// report file that cannot be opened both count as handled; customEvent tells the latter by the
// empty m_lastReport.
bool NewIPCDevLog::showLogResult(const QByteArray &reply)
{
    if (reply.isEmpty()) {
        m_table->clearContents();
        return true;
    }
    if (!wellFormed(reply))
        return false;
    const int count = qFromLittleEndian<qint32>(reply.constData());
    const int size = qFromLittleEndian<qint32>(reply.constData() + 4);
    const int shown = qMin(count, int(MaxShown));
    // The notice also appears when the count is exactly the limit. customEvent makes the same
    // comparison so as not to overwrite it.
    if (count >= MaxShown)
        SystemPages::showWindowStatus(
            this, QStringLiteral("Log'count > 4000,only show front of 4000 records."));
    LogReportFile report;
    const Settings *settings = Service::getSettings();
    // Opened before the table is filled: on failure the method ends here and the table keeps its
    // earlier rows.
    if (!report.open(settings->reportFolder.value(), LUClock::instance()->now(),
                     settings->editionFlag(EditionFlag::LogReportFolder))) {
        m_lastReport.clear();
        return true;
    }
    m_lastReport = report.path();
    // Keeps the table from emitting a change signal for each cell set below.
    const QSignalBlocker quiet(m_table);
    m_table->setRowCount(shown);
    const QString icon = iconPath(QStringLiteral("info"));
    // The flags leave out selecting and editing. The table takes ownership of the item once it is
    // set.
    const auto fixedItem = [](const QString &text) {
        auto *item = new QTableWidgetItem(text);
        item->setTextAlignment(Qt::AlignCenter);
        item->setFlags(Qt::ItemIsEnabled);
        return item;
    };
    for (int i = 0; i < shown; ++i) {
        // Cutting out one record lets the readers count their offsets from its start.
        const QByteArray record = reply.mid(ReplyHeadSize + qint64(i) * size, size);
        const QString time = timeText(logTimeAt(record.constData()));
        const QString name = typeName(qFromLittleEndian<quint16>(record.constData() + 12));
        m_table->setItem(i, 0, fixedItem(QString::number(i + 1)));
        m_table->setItem(i, 1, fixedItem(time));
        m_table->setItem(i, 2, fixedItem(name));
        const QString detail = detailText(record);
        // The icon sits in a widget with its own layout so that it is centred in the cell;
        // setCellWidget hands the widget to the table.
        auto *cell = new QWidget;
        auto *cellLayout = new QHBoxLayout(cell);
        cellLayout->setContentsMargins(0, 0, 0, 0);
        auto *label = new QLabel(cell);
        label->setPixmap(QPixmap(icon));
        label->setAlignment(Qt::AlignCenter);
        // chopped(1) removes the final newline, which any non-empty detail text has.
        label->setToolTip(detail.isEmpty() ? QStringLiteral("No Info") : detail.chopped(1));
        cellLayout->addWidget(label);
        m_table->setCellWidget(i, 3, cell);
        // The report line carries number, time and type name, but not the detail text.
        report.appendLine(i + 1, time, name);
    }
    report.close();
    return true;
}

void NewIPCDevLog::customEvent(QEvent *event)
{
    if (event->type() != QEvent::Type(QueryLogEventType)) {
        ParamDlg::customEvent(event);
        return;
    }
    const QByteArray &reply = static_cast<QQueryLogEvent *>(event)->data();
    // Done before the reply is examined, so that a malformed one also leaves the page usable.
    setEnabled(true);
    if (!showLogResult(reply)) {
        SystemPages::showWindowStatus(this,
                                      QStringLiteral("Query Log Failed: the reply is malformed."));
        return;
    }
    // An empty reply leaves m_lastReport as it was, so the path says something about this search
    // only when the reply has content.
    if (!reply.isEmpty() && m_lastReport.isEmpty()) {
        SystemPages::showWindowStatus(
            this, QStringLiteral("Query Log Success; no report file could be made in ") +
                      QDir::toNativeSeparators(Service::getSettings()->reportFolder.value()));
        return;
    }
    // showLogResult has already put up the notice about the record limit, and the success message
    // would replace it.
    if (reply.size() >= ReplyHeadSize && qFromLittleEndian<qint32>(reply.constData()) >= MaxShown)
        return;
    SystemPages::showWindowStatus(this, QStringLiteral("Query Log Success"));
}

void NewIPCDevLog::openLogFolder()
{
    const QString folder = Service::getSettings()->reportFolder.value();
    // The folder may not exist before a first report, so it is created before being shown.
    QDir().mkpath(folder);
    DesktopOpener::showInFolder(folder);
}
