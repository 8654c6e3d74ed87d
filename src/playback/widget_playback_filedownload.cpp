/*
 * Drives the download dialog, which fetches a day's records from a device either as ticked files,
 * one transfer after another, or as one request covering a time range. User actions mark rows as
 * pending; a poll timer starts the next pending file and also watches for stalls in both modes.
 * Device reports arrive as custom events, are matched by token, and end in finishFile() or
 * finishRequest(). The statuses live in the shared record list, and table row r always stands for
 * list entry r. A run must pass through endRun() before another can start, because m_started
 * blocks a second one.
 */
#include "widget_playback_filedownload.h"

#include "core/freediskspace.h"
#include "core/languagetable.h"
#include "core/logcategories.h"
#include "core/settings.h"
#include "data/luclock.h"
#include "data/lugroupchannel.h"
#include "device/deviceblocks.h"
#include "device/devicecustomevents.h"
#include "device/devicefacade.h"
#include "device/ludevice.h"
#include "localrecord/filesearch.h"
#include "widgets/lucheckeditemdelegate.h"
#include "widgets/ludatetimeedit.h"
#include "widgets/model_msghelper.h"

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <cstring>

namespace {

// Texts of this dialog that have no number of their own elsewhere.
enum OwnText {
    // The callers fill the number of failed files into this text through arg().
    TextSomeFailed = 91800,
    TextFolderNotWritable = 91801,
    TextDeviceGone = 91802,
};

// Seconds without any report after which a download counts as failed.
const ConfigItem<int> stallSetting(QStringLiteral("download/stallSeconds"),
                                   Widget_Playback_FileDownload::DefaultStallSeconds);

// The order matches the header labels and the column widths set below. Counting starts at 0, so
// ColumnCount comes out as 5, the number of real columns.
enum Column { ColNumber = 0, ColStart, ColEnd, ColSize, ColStatus, ColumnCount };

// Without a message helper the text is dropped silently, so no caller may rely on the user having
// seen it.
void toast(const QString &text)
{
    if (Model_MsgHelper *helper = Service::getMsgHelper())
        helper->showMessage(text);
}

// Maps a row's numeric status to its text. The default branch serves finished rows, and also
// catches a value the other cases do not know.
QString statusText(int status)
{
    switch (status) {
    case DownloadNotChosen:
        return languageText(1132);
    case DownloadPending:
        return languageText(1133);
    case DownloadRunning:
        return languageText(1134);
    default:
        return languageText(1135);
    }
}

// Container kind of the target entry from "file/RecordType"; the library
// follows the target's extension, which the same setting chose.
quint32 containerKind()
{
    switch (Service::getSettings()->recordType.value()) {
    case 0:
        return 1;
    case 1:
        return 2;
    case 2:
        return 4;
    default:
        return 0;
    }
}

DODivDownloadFile targetEntry(const QString &path)
{
    // The structure goes to a C-style interface, so it is zeroed first; fields not set here then
    // hold zero instead of stack garbage. The copy is given the buffer's size as its limit.
    DODivDownloadFile file;
    std::memset(&file, 0, sizeof file);
    copyStringToBuffer(file.path, path, int(sizeof file.path));
    file.container_kind = containerKind();
    return file;
}

// Counts up from 1, which leaves 0 free to mean "no download" in m_token. The counter is shared by
// all dialogs and has no lock, so call it from one thread.
qintptr nextToken()
{
    static qintptr serial = 0;
    return ++serial;
}

} // namespace

// The widgets must exist before they are connected, and the connections must exist before
// loadRecords(), whose first row selection fills the free space label through selectionChanged().
// m_devInfo starts zeroed, so downloading by time counts as not offered until the device has
// answered.
Widget_Playback_FileDownload::Widget_Playback_FileDownload(LUGroupChannel *channel,
                                                           const QDate &playDay,
                                                           RulerRecordList *records,
                                                           QWidget *parent)
    : Widget_DialogBase(parent), m_records(records), m_channel(channel), m_playDay(playDay),
      m_devInfo(DevInfo::Size, '\0')
{
    setFixedSize(641, 600);
    buildForm();

    connect(m_filesButton, &QPushButton::clicked, this, &Widget_Playback_FileDownload::slot);
    connect(m_dateButton, &QPushButton::clicked, this, &Widget_Playback_FileDownload::slot_1);
    connect(m_table, &QTableWidget::itemChanged, this, &Widget_Playback_FileDownload::changeTest);
    connect(m_table, &QTableWidget::itemSelectionChanged, this,
            &Widget_Playback_FileDownload::selectionChanged);
    connect(m_checkAllBox, &QCheckBox::clicked, this, &Widget_Playback_FileDownload::checkAllstate);
    connect(m_downloadButton, &QPushButton::clicked, this, &Widget_Playback_FileDownload::download);
    connect(m_stopButton, &QPushButton::clicked, this, &Widget_Playback_FileDownload::stopdownload);
    connect(m_cancelButton, &QPushButton::clicked, this, &Widget_Playback_FileDownload::cancel);
    connect(m_rows[0].box, &QCheckBox::clicked, this,
            &Widget_Playback_FileDownload::durationstatus1);
    connect(m_rows[1].box, &QCheckBox::clicked, this,
            &Widget_Playback_FileDownload::durationstatus2);
    connect(m_rows[2].box, &QCheckBox::clicked, this,
            &Widget_Playback_FileDownload::durationstatus3);
    connect(m_rows[3].box, &QCheckBox::clicked, this,
            &Widget_Playback_FileDownload::durationstatus4);
    connect(m_rows[0].end, &LuDateTimeEdit::dateChangeEvent, this,
            &Widget_Playback_FileDownload::GetFileNumAndSize);

    m_stack->setCurrentIndex(0);
    m_stopButton->setEnabled(false);
    m_downloadButton->setEnabled(true);

    m_pollTimer = new QTimer(this);
    // The interval is obtained from LUClock, the same clock that timeOut() reads for the stall
    // test, so polling and stall time are both based on it.
    m_pollTimer->setInterval(LUClock::instance()->timerInterval(PollIntervalMs));
    connect(m_pollTimer, &QTimer::timeout, this, &Widget_Playback_FileDownload::timeOut);

    loadRecords();
    applyLanguageTexts();
}

// An open transfer has this object as its receiver, so it must be stopped before the object goes
// away. The record list must still be alive here, since stopping writes statuses into it.
Widget_Playback_FileDownload::~Widget_Playback_FileDownload()
{
    if (m_handle)
        stopdownload();
}

// --- Form ------------------------------------------------------------------

void Widget_Playback_FileDownload::buildForm()
{
    auto *layout = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    m_filesButton = new QPushButton(this);
    m_filesButton->setObjectName(QStringLiteral("downfilesButton"));
    m_dateButton = new QPushButton(this);
    m_dateButton->setObjectName(QStringLiteral("downdateButton"));
    for (QPushButton *b : {m_filesButton, m_dateButton}) {
        // At least the form's width, wider where the words need it: at 121
        // pixels "Download By File" lost its first and last letters.
        b->setMinimumWidth(121);
        b->setFixedHeight(29);
        top->addWidget(b);
    }
    top->addStretch();
    layout->addLayout(top);

    m_stack = new QStackedWidget(this);
    m_stack->setObjectName(QStringLiteral("stackedWidget"));
    // The order of these two calls fixes the page numbers: 0 is the file page and 1 the time page,
    // as slot() and slot_1() expect.
    m_stack->addWidget(buildFilePage());
    m_stack->addWidget(buildTimePage());
    layout->addWidget(m_stack, 1);

    auto *sizes = new QGridLayout;
    m_sizeCaption = new QLabel(this);
    m_sizeCaption->setObjectName(QStringLiteral("sfsize"));
    m_sizeLabel = new QLabel(this);
    m_sizeLabel->setObjectName(QStringLiteral("sfsizedisplay"));
    m_spaceCaption = new QLabel(this);
    m_spaceCaption->setObjectName(QStringLiteral("dspacesize"));
    m_spaceLabel = new QLabel(this);
    m_spaceLabel->setObjectName(QStringLiteral("dspacesizedisplay"));
    sizes->addWidget(m_sizeCaption, 0, 0);
    sizes->addWidget(m_sizeLabel, 0, 1);
    sizes->addWidget(m_spaceCaption, 1, 0);
    sizes->addWidget(m_spaceLabel, 1, 1);
    sizes->setColumnStretch(1, 1);
    layout->addLayout(sizes);

    auto *bottom = new QHBoxLayout;
    bottom->addStretch();
    m_downloadButton = new QPushButton(this);
    m_downloadButton->setObjectName(QStringLiteral("downloadButton"));
    m_stopButton = new QPushButton(this);
    m_stopButton->setObjectName(QStringLiteral("stopButton"));
    m_cancelButton = new QPushButton(this);
    m_cancelButton->setObjectName(QStringLiteral("cancelButton"));
    for (QPushButton *b : {m_downloadButton, m_stopButton, m_cancelButton}) {
        b->setFixedSize(90, 25);
        bottom->addWidget(b);
    }
    layout->addLayout(bottom);
}

QWidget *Widget_Playback_FileDownload::buildFilePage()
{
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("page"));
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    m_table = new QTableWidget(0, ColumnCount, page);
    m_table->setObjectName(QStringLiteral("filetable"));
    m_table->setFocusPolicy(Qt::NoFocus);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->verticalHeader()->hide();
    m_table->setShowGrid(false);
    m_table->setAlternatingRowColors(false);
    m_table->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_table->horizontalHeader()->setFixedHeight(30);
    m_table->horizontalHeader()->setStretchLastSection(true);
    // Four widths for five columns: the status column is last and stretches over whatever space
    // remains.
    const int widths[] = {80, 140, 140, 110};
    for (int c = 0; c < 4; ++c)
        m_table->setColumnWidth(c, widths[c]);
    m_table->setItemDelegateForColumn(ColNumber, new LuCheckedItemDelegate(m_table));
    // The box is a child of the header's viewport, not of a layout, so it lies over the first
    // column's heading and needs a fixed position.
    m_checkAllBox = new QCheckBox(m_table->horizontalHeader()->viewport());
    m_checkAllBox->setObjectName(QStringLiteral("checkAllBox"));
    m_checkAllBox->setGeometry(6, 7, 16, 16);
    layout->addWidget(m_table);
    return page;
}

QWidget *Widget_Playback_FileDownload::buildTimePage()
{
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("page_2"));
    auto *grid = new QGridLayout(page);
    m_startCaption = new QLabel(page);
    m_startCaption->setObjectName(QStringLiteral("label"));
    m_endCaption = new QLabel(page);
    m_endCaption->setObjectName(QStringLiteral("label_2"));
    grid->addWidget(m_startCaption, 0, 1);
    grid->addWidget(m_endCaption, 0, 2);
    const QDateTime now = LUClock::instance()->now();
    for (int i = 0; i < 4; ++i) {
        // The first row has no suffix and the others count from 2, giving durationBox,
        // durationBox_2, durationBox_3 and durationBox_4.
        const QString suffix = i == 0 ? QString() : QStringLiteral("_%1").arg(i + 1);
        DurationRow &row = m_rows[i];
        row.box = new QCheckBox(page);
        row.box->setObjectName(QStringLiteral("durationBox") + suffix);
        row.start = new LuDateTimeEdit(page);
        row.start->setObjectName(QStringLiteral("m_pDateStart") + suffix);
        row.end = new LuDateTimeEdit(page);
        row.end->setObjectName(QStringLiteral("m_pDateEnd") + suffix);
        for (LuDateTimeEdit *edit : {row.start, row.end}) {
            edit->setDisplayFormat(QStringLiteral("yyyy-M-d H:mm:ss"));
            edit->setDateRange(QDate(2000, 1, 1), QDate(2036, 12, 31));
            edit->setDateTime(now);
            // The editors start disabled because their check box starts unticked;
            // enableDurationRow() keeps the two in step afterwards.
            edit->setEnabled(false);
        }
        row.bar = new QProgressBar(page);
        row.bar->setObjectName(QStringLiteral("durationBar") + suffix);
        row.bar->setRange(0, 100);
        row.bar->setValue(0);
        row.bar->setTextVisible(true);
        row.count = new QLabel(QStringLiteral("0/0"), page);
        row.count->setObjectName(QStringLiteral("label_downNo") + suffix);
        grid->addWidget(row.box, i + 1, 0);
        grid->addWidget(row.start, i + 1, 1);
        grid->addWidget(row.end, i + 1, 2);
        grid->addWidget(row.bar, i + 1, 3);
        grid->addWidget(row.count, i + 1, 4);
        // The device takes one range per request; only the first row is used.
        if (i > 0) {
            for (QWidget *w : std::initializer_list<QWidget *>{row.box, row.start, row.end,
                                                               row.bar, row.count})
                w->hide();
        }
    }
    // Grid row 0 holds the captions and rows 1 to 4 the ranges; the empty row 5 takes the spare
    // height and keeps the rest at the top.
    grid->setRowStretch(5, 1);
    return page;
}

void Widget_Playback_FileDownload::loadRecords()
{
    // Both ends start on the played day because downloadByTime() turns down an ordered range that
    // touches another day.
    for (LuDateTimeEdit *edit : {m_rows[0].start, m_rows[0].end})
        edit->setDate(m_playDay);
    if (!m_records)
        return;
    // Filling cells emits itemChanged. With the flag up, changeTest() ignores those signals, and
    // the sum is computed once at the end instead of again and again during loading.
    m_inRowUpdate = true;
    for (int i = 0; i < m_records->size(); ++i)
        addFileRow(i, m_records->at(i));
    m_inRowUpdate = false;
    if (m_table->rowCount() > 0)
        m_table->selectRow(0);
    updateSelectedSize();
}

// Row numbers shown to the user are one higher than the index, so list entry 0 appears as 1. A
// record left pending by an earlier dialog comes back ticked, since the status is kept in the
// list.
void Widget_Playback_FileDownload::addFileRow(int row, const RulerRecordEntry &entry)
{
    m_table->insertRow(row);
    auto *number = new QTableWidgetItem(QString::number(row + 1));
    number->setFlags(Qt::ItemIsSelectable | Qt::ItemIsUserCheckable | Qt::ItemIsEnabled);
    number->setTextAlignment(Qt::AlignVCenter);
    number->setCheckState(entry.downloadStatus == DownloadPending ? Qt::Checked : Qt::Unchecked);
    m_table->setItem(row, ColNumber, number);
    const QString start = DownloadRange::startText(entry.item);
    auto *startCell = new QTableWidgetItem(start);
    startCell->setData(Qt::UserRole, start);
    m_table->setItem(row, ColStart, startCell);
    m_table->setItem(row, ColEnd, new QTableWidgetItem(DownloadRange::endText(entry.item)));
    m_table->setItem(row, ColSize, new QTableWidgetItem(DownloadRange::sizeText(entry.item.file_size)));
    auto *status = new QTableWidgetItem;
    // The number under Qt::UserRole is the cell's real status, and the visible text is derived
    // from it. Progress percentages overwrite the text but not this number.
    status->setData(Qt::UserRole, entry.downloadStatus);
    showStatusText(status);
    m_table->setItem(row, ColStatus, status);
}

void Widget_Playback_FileDownload::applyLanguageTexts()
{
    m_filesButton->setText(languageText(1125));
    m_dateButton->setText(languageText(1126));
    m_table->setHorizontalHeaderLabels({languageText(1129), languageText(1119), languageText(1120),
                                        languageText(1130), languageText(1131)});
    // The four captions have consecutive text numbers, from 1115 for row 0 to 1118 for row 3.
    for (int i = 0; i < 4; ++i)
        m_rows[i].box->setText(languageText(1115 + i));
    m_startCaption->setText(languageText(1119));
    m_endCaption->setText(languageText(1120));
    m_sizeCaption->setText(languageText(1127));
    m_spaceCaption->setText(languageText(1128));
    m_downloadButton->setText(languageText(1123));
    m_stopButton->setText(languageText(1124));
    m_cancelButton->setText(languageText(1496));

    m_dateButton->hide();
    LUDevice *device = m_channel ? m_channel->realDevice.data() : nullptr;
    // The order of the tests matters: queryDevInfo() has to fill m_devInfo before byTimeOffered()
    // reads it. If there is no device or the query returns anything but 0, the button stays
    // hidden.
    if (device && device->queryDevInfo(session(), m_devInfo) == 0 && byTimeOffered())
        m_dateButton->show();
}

// Reads one byte of the device information; any value other than zero means the device takes
// requests by time.
bool Widget_Playback_FileDownload::byTimeOffered() const
{
    return DeviceBlocks::u8(m_devInfo, InfoDownloadPieces) != 0;
}

// --- Rows, sums and space ----------------------------------------------------

void Widget_Playback_FileDownload::showStatusText(QTableWidgetItem *cell)
{
    if (cell)
        cell->setText(statusText(cell->data(Qt::UserRole).toInt()));
}

// Changes the list entry and its table cell together, so use this rather than writing either one
// directly. A row outside the list is ignored, which covers m_currentRow while it is still -1.
void Widget_Playback_FileDownload::setRowStatus(int row, int status)
{
    if (!m_records || row < 0 || row >= m_records->size())
        return;
    (*m_records)[row].downloadStatus = status;
    if (QTableWidgetItem *cell = m_table->item(row, ColStatus)) {
        // The old flag value is put back instead of plain false, so a call made inside an already
        // guarded stretch does not lift that guard early.
        const bool was = m_inRowUpdate;
        m_inRowUpdate = true;
        cell->setData(Qt::UserRole, status);
        showStatusText(cell);
        m_inRowUpdate = was;
    }
}

// Reacts to ticks made by the user. Changes made by the code itself are wrapped in m_inRowUpdate
// and stop here.
void Widget_Playback_FileDownload::changeTest(QTableWidgetItem *item)
{
    Q_UNUSED(item)
    if (m_inRowUpdate)
        return;
    updateSelectedSize();
}

// Works out the sum and the state of the header box from the ticks. With 5 rows, 2 ticks give a
// partial mark and 5 a full one. The empty case is tested first, so a table without rows shows an
// unticked box although 0 of 0 rows are ticked.
void Widget_Playback_FileDownload::updateSelectedSize()
{
    QList<int> ticked;
    for (int r = 0; r < m_table->rowCount(); ++r)
        if (m_table->item(r, ColNumber)->checkState() == Qt::Checked)
            ticked << r;
    // Setting the state in code does not emit clicked(), so checkAllstate() is not called from
    // here and the rows keep their ticks.
    m_checkAllBox->setTristate(true);
    if (ticked.isEmpty())
        m_checkAllBox->setCheckState(Qt::Unchecked);
    else if (ticked.size() < m_table->rowCount())
        m_checkAllBox->setCheckState(Qt::PartiallyChecked);
    else
        m_checkAllBox->setCheckState(Qt::Checked);
    m_sizeLabel->setText(
        DownloadRange::sizeText(m_records ? DownloadRange::sizeSum(*m_records, ticked) : 0));
}

void Widget_Playback_FileDownload::checkAllstate()
{
    // Qt cycles a three-state box from unticked to partial to ticked. Turning the third state off
    // before reading makes partial read as ticked, so a click on an empty or partial box selects
    // all rows, and a click on a full one clears them.
    m_checkAllBox->setTristate(false);
    const bool all = m_checkAllBox->checkState() == Qt::Checked;
    QList<int> ticked;
    // Without the guard, the first changed row would run updateSelectedSize(), which resets the
    // header box in the middle of the loop.
    m_inRowUpdate = true;
    for (int r = 0; r < m_table->rowCount(); ++r) {
        m_table->item(r, ColNumber)->setCheckState(all ? Qt::Checked : Qt::Unchecked);
        if (all)
            ticked << r;
    }
    m_inRowUpdate = false;
    m_sizeLabel->setText(
        DownloadRange::sizeText(m_records ? DownloadRange::sizeSum(*m_records, ticked) : 0));
}

// Moving the selection refreshes the free space. startFileDownload() selects the row it begins, so
// the figure is also renewed as a run moves to another row.
void Widget_Playback_FileDownload::selectionChanged()
{
    showFreeSpace();
}

void Widget_Playback_FileDownload::showFreeSpace()
{
    // The folder the files go to, not its drive: on Linux a folder can be
    // its own mount.
    const QString folder = Service::getSettings()->videoFolder.value();
    const qint64 free = FreeDiskSpace::instance()->freeMegabytes(folder);
    m_spaceLabel->setText(QStringLiteral("%1M").arg(free));
}

// The folder is tested before the device, so when both are missing the user is told about the
// folder.
bool Widget_Playback_FileDownload::readyToStart()
{
    const QFileInfo folder(Service::getSettings()->videoFolder.value());
    if (!folder.isDir() || !folder.isWritable()) {
        toast(languageText(TextFolderNotWritable));
        return false;
    }
    if (!deviceReachable()) {
        toast(languageText(TextDeviceGone));
        return false;
    }
    return true;
}

// m_channel is a QPointer and turns null when the channel object is deleted; the result is then
// null, as it is without a device.
QLUFactory *Widget_Playback_FileDownload::session() const
{
    LUDevice *device = m_channel ? m_channel->realDevice.data() : nullptr;
    return device ? device->getSession() : nullptr;
}

// A session alone is not enough: the device must also report that it is logged in.
bool Widget_Playback_FileDownload::deviceReachable() const
{
    LUDevice *device = m_channel ? m_channel->realDevice.data() : nullptr;
    return device && device->getSession() && device->getLoginState() == LUDevice::Online;
}

void Widget_Playback_FileDownload::setBusy(bool on)
{
    // Download and Stop are enabled in turn, never together. The date editors are not locked here,
    // which is why GetFileNumAndSize() returns early while a run is on.
    m_busy = on;
    m_downloadButton->setEnabled(!on);
    for (DurationRow &row : m_rows)
        row.box->setEnabled(!on);
    m_stopButton->setEnabled(on);
}

// --- Pages -------------------------------------------------------------------

void Widget_Playback_FileDownload::slot()
{
    m_stack->setCurrentIndex(0);
    // The mode decides how reports and Stop are handled, so it must not change while a transfer is
    // open. In a run by files, download() disables the date button to keep it fixed.
    m_mode = ByFiles;
}

void Widget_Playback_FileDownload::slot_1()
{
    // The check is repeated here because the slot is public and can be reached without the button.
    if (!byTimeOffered())
        return;
    m_stack->setCurrentIndex(1);
    m_mode = ByTime;
}

void Widget_Playback_FileDownload::enableDurationRow(int row)
{
    const bool on = m_rows[row].box->isChecked();
    m_rows[row].start->setEnabled(on);
    m_rows[row].end->setEnabled(on);
}

void Widget_Playback_FileDownload::durationstatus1()
{
    enableDurationRow(0);
}

void Widget_Playback_FileDownload::durationstatus2()
{
    enableDurationRow(1);
}

void Widget_Playback_FileDownload::durationstatus3()
{
    enableDurationRow(2);
}

void Widget_Playback_FileDownload::durationstatus4()
{
    enableDurationRow(3);
}

// --- Download, stop, cancel ----------------------------------------------------

void Widget_Playback_FileDownload::download()
{
    if (m_mode == ByTime) {
        downloadByTime();
        return;
    }
    if (!m_records || m_records->isEmpty() || m_started)
        return;
    // Refused before any row changes, so a refusal leaves the table as it was.
    if (!readyToStart())
        return;
    // m_started covers the whole run, while m_downloading covers a single file transfer within it.
    m_started = true;
    m_failedCount = 0;
    setBusy(true);
    for (int r = 0; r < m_table->rowCount(); ++r) {
        const bool ticked = m_table->item(r, ColNumber)->checkState() == Qt::Checked;
        const int status = m_records->at(r).downloadStatus;
        // Finished rows are left out even when ticked. For example, a ticked unchosen row, a
        // ticked finished row and an unticked pending row end as pending, finished and not chosen,
        // and m_totalCount grows by 1. The count is added to, so it must be 0 on entry; endRun()
        // sees to that.
        if (ticked && (status == DownloadNotChosen || status == DownloadPending)) {
            setRowStatus(r, DownloadPending);
            ++m_totalCount;
            m_dateButton->setEnabled(false);
        } else if (!ticked && status == DownloadPending) {
            setRowStatus(r, DownloadNotChosen);
        }
    }
    // No file is started here; timeOut() does that at its next tick. If no row was marked, that
    // tick finds nothing to do and ends the run.
    m_pollTimer->start();
}

void Widget_Playback_FileDownload::timeOut()
{
    // The stall test serves both modes and needs a valid m_lastProgress. With a limit of 30 s and
    // a last report at 12:00:00, the first tick at or after 12:00:30 counts the download as
    // failed. The next file then waits for a later tick.
    if (m_handle && m_lastProgress.isValid() &&
        m_lastProgress.secsTo(LUClock::instance()->now()) >= stallSetting.value()) {
        qCDebug(lcPlayback, "download: no report for %d s; counted as failed",
                stallSetting.value());
        onFailure();
        return;
    }
    if (m_mode != ByFiles || !m_started || m_downloading)
        return;
    // The search begins at the top on every tick, so a row must leave the pending state when it is
    // started or refused; otherwise it would be picked again without end.
    for (int r = 0; m_records && r < m_records->size(); ++r) {
        if (m_records->at(r).downloadStatus == DownloadPending) {
            m_currentRow = r;
            // Counts files begun, not files completed; a refused file is included.
            ++m_doneCount;
            startFileDownload(r);
            return;
        }
    }
    endFileRun();
}

void Widget_Playback_FileDownload::startFileDownload(int row)
{
    // The device can drop out between two files. The remaining rows then stay pending and ticked,
    // ready for the next Download.
    if (!deviceReachable()) {
        endRun();
        toast(languageText(TextDeviceGone));
        return;
    }
    m_table->selectRow(row);
    const DODivRecordItem item = m_records->at(row).item;
    const QString path = FileSearch::recordFilePath(DownloadRange::itemStart(item), m_channel,
                                                    FileSearch::DownloadRecord);
    const DODivDownloadFile file = targetEntry(path);
    // The token must be set before the request is built, because the reports carry it back and
    // customEvent() compares it with m_token.
    m_token = nextToken();
    const DownloadRequest request{quint32(m_channel->NO), &item, &file, m_token, this};
    m_handle = DevStartDownloadRecord(session(), &request);
    if (!m_handle) {
        qCDebug(lcPlayback, "download: the device refused record %d", row + 1);
        // A refusal ends this file but not the run: it adds to the failure count, and the next
        // tick moves on to the next pending row.
        setRowStatus(row, DownloadNotChosen);
        m_downloading = false;
        ++m_failedCount;
        return;
    }
    setRowStatus(row, DownloadRunning);
    // The path is held from the moment the device accepts the request until closeHandle() releases
    // it.
    m_writing.hold(path);
    m_downloading = true;
    // The stall time runs from the start of the transfer, so a device that accepts but never
    // reports is caught too.
    m_lastProgress = LUClock::instance()->now();
}

void Widget_Playback_FileDownload::finishFile(bool ok)
{
    if (m_currentRow >= 0 && m_currentRow < m_table->rowCount()) {
        if (ok) {
            // A finished row loses its tick. The tick is cleared under the guard, so it does not
            // pass for a user's change.
            setRowStatus(m_currentRow, DownloadDone);
            m_inRowUpdate = true;
            m_table->item(m_currentRow, ColNumber)->setCheckState(Qt::Unchecked);
            m_inRowUpdate = false;
        } else {
            // The check mark stays, so the next Download tries it again.
            setRowStatus(m_currentRow, DownloadNotChosen);
            ++m_failedCount;
        }
    }
    // The handle is closed after success as well as after failure. This also clears m_downloading,
    // which lets the timer start the next file.
    closeHandle();
    // With 3 files this is true once the third has ended. The run itself lasts until the next tick
    // finds no pending row.
    if (m_doneCount == m_totalCount) {
        m_dateButton->setEnabled(true);
        m_doneCount = m_totalCount = 0;
    }
}

void Widget_Playback_FileDownload::endFileRun()
{
    // The count is saved first because endRun() sets it to zero.
    const int failed = m_failedCount;
    endRun();
    if (failed > 0)
        toast(languageText(TextSomeFailed).arg(failed));
}

// Common end of both modes, returning buttons and counters to idle. It does not touch m_handle, so
// a caller with an open transfer must call closeHandle() first.
void Widget_Playback_FileDownload::endRun()
{
    m_pollTimer->stop();
    m_started = false;
    m_failedCount = 0;
    m_doneCount = m_totalCount = 0;
    m_dateButton->setEnabled(true);
    m_filesButton->setEnabled(true);
    setBusy(false);
}

void Widget_Playback_FileDownload::closeHandle()
{
    // The transfer is stopped before its files are released, so they remain held for as long as it
    // may be writing.
    if (m_handle)
        DevStopDownloadRecord(session(), m_handle);
    m_handle = nullptr;
    m_writing.release();
    // Tokens start at 1, so no report can match 0. Clearing m_lastProgress below likewise switches
    // off the stall test.
    m_token = 0;
    m_downloading = false;
    m_lastProgress = QDateTime();
}

// Puts the interrupted work back to pending, so the next Download takes it up again; a failure
// would set it to not chosen instead. Between two files there is no handle, and just the run is
// ended.
void Widget_Playback_FileDownload::stopdownload()
{
    if (m_handle) {
        if (m_mode == ByFiles) {
            setRowStatus(m_currentRow, DownloadPending);
            if (m_currentRow >= 0 && m_currentRow < m_table->rowCount()) {
                m_inRowUpdate = true;
                m_table->item(m_currentRow, ColNumber)->setCheckState(Qt::Checked);
                m_inRowUpdate = false;
            }
        } else {
            // A request by time is stopped as a whole, so the rows of all its pieces go back,
            // whatever their progress.
            for (int row : std::as_const(m_requestRows))
                setRowStatus(row, DownloadPending);
            m_rows[0].bar->setValue(0);
            m_rows[0].count->setText(QStringLiteral("0/0"));
        }
        closeHandle();
    }
    endRun();
}

void Widget_Playback_FileDownload::cancel()
{
    // The transfer is closed before the signal goes out, so a receiver that closes the dialog does
    // not meet an open one.
    if (m_handle)
        stopdownload();
    emit doneRequest(RESULT_CANCEL, nullptr);
}

// --- Reports -------------------------------------------------------------------

void Widget_Playback_FileDownload::customEvent(QEvent *event)
{
    if (event->type() != QEvent::Type(DownloadProgressEventType)) {
        Widget_DialogBase::customEvent(event);
        return;
    }
    // The cast relies on the event type alone, so events of this type must be QFileEvent objects.
    const auto *report = static_cast<QFileEvent *>(event);
    // A report after Stop, or of a download stopped before this one,
    // changes nothing.
    if (!m_handle || report->userValue() != m_token)
        return;
    switch (report->code()) {
    case DODIV_PROGRESS_PERCENT:
        onProgress(report->value(), report->extra());
        return;
    case DODIV_PROGRESS_DONE:
        if (m_mode == ByFiles)
            finishFile(true);
        else
            finishRequest(true);
        return;
    case DODIV_PROGRESS_RECORD:
        // This report changes nothing on screen but proves that the device is still working, so it
        // restarts the stall time.
        m_lastProgress = LUClock::instance()->now();
        return;
    case DODIV_PROGRESS_FAILED:
    case 293: // the second family's failure
        onFailure();
        return;
    default:
        return;
    }
}

// In file mode the percentage replaces the status text until setRowStatus() writes the next one.
// In time mode the piece index counts from 0, so piece 1 of a request with 4 pieces is shown as "2
// / 4".
void Widget_Playback_FileDownload::onProgress(int value, int piece)
{
    m_lastProgress = LUClock::instance()->now();
    const int percent = DownloadRange::clampPercent(value);
    if (m_mode == ByFiles) {
        if (QTableWidgetItem *cell = m_table->item(m_currentRow, ColStatus)) {
            m_inRowUpdate = true;
            cell->setText(QString::asprintf("%d%%", percent));
            m_inRowUpdate = false;
        }
        return;
    }
    m_rows[0].bar->setValue(percent);
    m_rows[0].count->setText(QStringLiteral("%1 / %2").arg(piece + 1).arg(m_totalCount));
}

// Reached from a failure report and from the stall test. Reachability is tested first: with the
// device gone, going on would fail the remaining files one by one.
void Widget_Playback_FileDownload::onFailure()
{
    if (!deviceReachable()) {
        // The device went away: what was chosen stays chosen for a later run.
        stopdownload();
        toast(languageText(TextDeviceGone));
        return;
    }
    if (m_mode == ByFiles) {
        finishFile(false);
        return;
    }
    finishRequest(false);
}

// --- By time -------------------------------------------------------------------

void Widget_Playback_FileDownload::GetFileNumAndSize(const QDateTime &end)
{
    // A request in flight keeps its marks.
    if (m_started)
        return;
    // The end comes from the signal, but the start is read from its editor, so both belong to the
    // first row.
    const QDateTime begin = m_rows[0].start->dateTime();
    if (!checkTimeRange(begin, end)) {
        m_filesButton->setEnabled(true);
        setBusy(false);
        m_started = false;
        return;
    }
    if (markRecordsInRange(begin, end)) {
        // A preview for the chosen range: 3 pending records show "0 / 3". The total is then
        // cleared because download() adds to it and would otherwise count these records twice.
        m_rows[0].count->setText(QStringLiteral("0 / %1").arg(m_totalCount));
        m_totalCount = 0;
    }
}

bool Widget_Playback_FileDownload::checkTimeRange(const QDateTime &begin, const QDateTime &end)
{
    // A missing record list is checked as an empty one, so this method accepts null although
    // markRecordsInRange() does not.
    switch (DownloadRange::checkRange(m_records ? *m_records : RulerRecordList(), begin, end)) {
    case DownloadRange::RangeCheck::NotOrdered:
        toast(languageText(1136));
        return false;
    case DownloadRange::RangeCheck::NoRecords:
        toast(languageText(1137));
        return false;
    case DownloadRange::RangeCheck::Ok:
        return true;
    }
    return false;
}

// Needs a record list that is not null. It marks the list first and then copies statuses and ticks
// to the table, so the list is the source and the table follows.
bool Widget_Playback_FileDownload::markRecordsInRange(const QDateTime &begin, const QDateTime &end)
{
    const DownloadRange::RangeMarks marks = DownloadRange::markRange(*m_records, begin, end);
    m_totalCount = marks.pending;
    if (marks.pending > 0)
        m_filesButton->setEnabled(false);
    // The file page shows the same list; keep its rows in step.
    for (int r = 0; r < m_table->rowCount() && r < m_records->size(); ++r) {
        setRowStatus(r, m_records->at(r).downloadStatus);
        m_inRowUpdate = true;
        m_table->item(r, ColNumber)->setCheckState(
            m_records->at(r).downloadStatus == DownloadPending ? Qt::Checked : Qt::Unchecked);
        m_inRowUpdate = false;
    }
    m_sizeLabel->setText(DownloadRange::sizeText(marks.sizeBytes));
    // Returns false just when the range holds nothing but finished records: 0 pending and 2 done
    // gives false, 1 pending and 2 done gives true.
    if (marks.pending == 0 && marks.alreadyDone > 0) {
        toast(languageText(1138));
        m_filesButton->setEnabled(true);
        return false;
    }
    return true;
}

void Widget_Playback_FileDownload::downloadByTime()
{
    if (m_started || !m_records || m_records->isEmpty())
        return;
    const QDateTime begin = m_rows[0].start->dateTime();
    const QDateTime end = m_rows[0].end->dateTime();
    // The day is checked before anything is marked, so a range on another
    // day leaves the statuses alone.
    if (begin < end && (begin.date() != m_playDay || end.date() != m_playDay)) {
        toast(languageText(1763));
        return;
    }
    m_totalCount = 0;
    m_rows[0].end->currentDateTimeChanged(end);
    // This check returns without a message of its own, and nothing has been started by then.
    if (DownloadRange::checkRange(*m_records, begin, end) != DownloadRange::RangeCheck::Ok)
        return;
    const QList<DownloadRange::Piece> pieces = DownloadRange::cutPieces(*m_records, begin, end);
    // The folder and the device are tested last, so their messages appear only when there is
    // something to fetch.
    if (pieces.isEmpty() || !readyToStart())
        return;
    m_requestItems.clear();
    m_requestRows.clear();
    QList<QDateTime> nameTimes;
    // Items, rows and names are filled in the same order. Entry i of each list belongs to the same
    // piece, and the target files below keep that order.
    for (const DownloadRange::Piece &p : pieces) {
        m_requestItems.push_back(p.item);
        m_requestRows << p.entryIndex;
        nameTimes << p.nameTime;
    }
    // All pieces go out in one request, so they count as begun together. With 4 pieces both
    // counters are 4, and the total feeds the progress label.
    m_totalCount = m_doneCount = int(pieces.size());
    m_currentRow = pieces.first().entryIndex;
    m_started = true;
    m_failedCount = 0;
    setBusy(true);
    m_requestFiles.clear();
    for (const QDateTime &t : std::as_const(nameTimes))
        m_requestFiles.push_back(
            targetEntry(FileSearch::recordFilePath(t, m_channel, FileSearch::DownloadRecord)));
    // The message is built before endRun(), which clears m_totalCount.
    if (!startRequestDownload()) {
        toast(languageText(TextSomeFailed).arg(m_totalCount));
        endRun();
        return;
    }
    // In this mode the timer serves the stall test alone; timeOut() starts no files here.
    m_pollTimer->start();
}

bool Widget_Playback_FileDownload::startRequestDownload()
{
    if (!m_channel || m_requestItems.empty())
        return false;
    m_token = nextToken();
    DownloadTimeRequest request;
    std::memset(&request, 0, sizeof request);
    request.channel = m_channel->NO;
    // The request points into the member vectors, which outlive this call. They are refilled only
    // by a later downloadByTime(), which m_started holds back during a run.
    request.items = m_requestItems.data();
    request.files = m_requestFiles.data();
    request.count = qint32(m_requestItems.size());
    request.flag = 1;
    request.userValue = m_token;
    request.receiver = this;
    m_handle = DevStartDownloadRecordEx(session(), &request);
    if (!m_handle) {
        m_token = 0;
        return false;
    }
    QStringList paths;
    // The paths are read back from the entries handed to the device, so the held names match them.
    // qstrnlen() stops at the end of the buffer even if a path fills it without a terminator.
    for (const DODivDownloadFile &file : m_requestFiles)
        paths << QString::fromUtf8(file.path, qstrnlen(file.path, sizeof file.path));
    m_writing.hold(paths);
    m_lastProgress = LUClock::instance()->now();
    return true;
}

// The request succeeds or fails as one: a failure sets the rows of all pieces to not chosen, and
// with 4 pieces the message says 4. After a failure the ticks stay, so the records can be tried
// again.
void Widget_Playback_FileDownload::finishRequest(bool ok)
{
    // Taken now because the list is cleared before the message is shown.
    const int pieces = int(m_requestRows.size());
    for (int row : std::as_const(m_requestRows))
        setRowStatus(row, ok ? DownloadDone : DownloadNotChosen);
    if (ok) {
        m_inRowUpdate = true;
        for (int row : std::as_const(m_requestRows))
            if (QTableWidgetItem *cell = m_table->item(row, ColNumber))
                cell->setCheckState(Qt::Unchecked);
        m_inRowUpdate = false;
    }
    m_rows[0].bar->setValue(ok ? 100 : 0);
    m_rows[0].count->setText(ok ? languageText(1135) : QStringLiteral("0/0"));
    m_requestRows.clear();
    closeHandle();
    endRun();
    if (!ok)
        toast(languageText(TextSomeFailed).arg(pieces));
}
