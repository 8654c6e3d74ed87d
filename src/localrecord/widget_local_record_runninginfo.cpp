/*
 * Runs the page where loop recording, the save roots and the running state of scheduled channels
 * are managed. The upper table is a working copy of LUSavePathList: ticks and paths are edited in
 * the table alone and reach the list and the settings in OnSave, which then emits
 * StopOrStartRecord to LULocalRecordFileMng. A table row number doubles as an index into the list,
 * so both must keep the same order. The lower table shows the shared
 * LULocalRecordRunningInfoModel, which the header click and the start and stop buttons act on. The
 * controls are filled before the signals are connected, so that filling them triggers no slot.
 */
#include "widget_local_record_runninginfo.h"

#include "core/iconpath.h"
#include "core/languagetable.h"
#include "core/settings.h"
#include "core/userprompt.h"
#include "data/dataservices.h"
#include "data/lucuruserright.h"
#include "lulocalrecordfilemng.h"
#include "lulocalrecordrunninginfomodel.h"
#include "lusavepathlist.h"
#include "qtablediskdelegate.h"
#include "widgets/lufilecombobox.h"
#include "widgets/lutableview.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QToolTip>
#include <QVBoxLayout>

namespace {
// Column 0 holds the tick and the row number, columns 2 and 3 the sizes; an edit in this column is
// what can replace a save root.
constexpr int PathColumn = 1;

// A function-local static is built at its first use, whatever the start-up order. It stays empty
// until setPlaybackRunningQuery is called, so test it before calling: an empty std::function
// throws.
std::function<bool()> &playbackRunning()
{
    static std::function<bool()> query;
    return query;
}

// Takes megabytes, not bytes: 1536 becomes 1536 / 1024.0 = "1.50". Dividing by a whole 1024 would
// drop the fraction.
QString sizeText(qint64 megabytes)
{
    // Gigabytes with two decimals: a remainder of megabytes after a dot
    // would read as a fraction it is not.
    return QString::number(megabytes / 1024.0, 'f', 2);
}
} // namespace

void Widget_local_record_RunningInfo::setPlaybackRunningQuery(std::function<bool()> query)
{
    // The query is shared by all instances of the page and replaces the one set before.
    playbackRunning() = std::move(query);
}

Widget_local_record_RunningInfo::Widget_local_record_RunningInfo(QWidget *parent)
    : QFrame(parent)
{
    buildForm();
    initControls();
    connectSignals();
    setLanguageTexts();
}

Widget_local_record_RunningInfo::~Widget_local_record_RunningInfo()
{
    // OnSave hands ticks and new roots to the list row by row; this page asks the list to save
    // itself here, when the page is destroyed.
    LUSavePathList::instance()->saveSavePaths();
}

void Widget_local_record_RunningInfo::buildForm()
{
    setObjectName(QStringLiteral("Widget_local_record_manger"));
    m_groupBoxDisk = new QGroupBox(this);
    m_groupBoxDisk->setObjectName(QStringLiteral("m_pGroupBoxDisk"));
    m_checkLoop = new QCheckBox(m_groupBoxDisk);
    m_checkLoop->setObjectName(QStringLiteral("m_pCheckLoop"));
    m_label = new QLabel(m_groupBoxDisk);
    m_label->setObjectName(QStringLiteral("label"));
    m_editDurationDay = new QLineEdit(m_groupBoxDisk);
    m_editDurationDay->setObjectName(QStringLiteral("m_pEditDurationDay"));
    m_editDurationDay->setMaximumWidth(60);
    m_label2 = new QLabel(m_groupBoxDisk);
    m_label2->setObjectName(QStringLiteral("label_2"));
    m_chkAutoDel = new QCheckBox(m_groupBoxDisk);
    m_chkAutoDel->setObjectName(QStringLiteral("m_pChkAutoDel"));
    m_tableDisk = new QTableWidget(m_groupBoxDisk);
    m_tableDisk->setObjectName(QStringLiteral("m_pTableDisk"));
    m_btnSave = new QPushButton(m_groupBoxDisk);
    m_btnSave->setObjectName(QStringLiteral("m_pBtnSave"));

    auto *settingsRow = new QHBoxLayout;
    settingsRow->addWidget(m_checkLoop);
    settingsRow->addWidget(m_label);
    settingsRow->addWidget(m_editDurationDay);
    settingsRow->addWidget(m_label2);
    settingsRow->addSpacing(20);
    settingsRow->addWidget(m_chkAutoDel);
    settingsRow->addStretch();
    settingsRow->addWidget(m_btnSave);
    auto *diskLayout = new QVBoxLayout(m_groupBoxDisk);
    diskLayout->addLayout(settingsRow);
    diskLayout->addWidget(m_tableDisk);

    // The button is a child of the page and not of the disk box, so it stays reachable while that
    // box is hidden.
    m_btnShowOrHide = new QPushButton(this);
    m_btnShowOrHide->setFixedHeight(12);

    m_groupBoxInfo = new QGroupBox(this);
    m_groupBoxInfo->setObjectName(QStringLiteral("m_pGroupBoxInfo"));
    m_tableInfo = new LuTableView(m_groupBoxInfo);
    m_tableInfo->setObjectName(QStringLiteral("m_pTableInfo"));
    m_btnStart = new QPushButton(m_groupBoxInfo);
    m_btnStart->setObjectName(QStringLiteral("m_pBtnStart"));
    m_btnStop = new QPushButton(m_groupBoxInfo);
    m_btnStop->setObjectName(QStringLiteral("m_pBtnStop"));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_btnStart);
    buttons->addWidget(m_btnStop);
    auto *infoLayout = new QVBoxLayout(m_groupBoxInfo);
    infoLayout->addWidget(m_tableInfo);
    infoLayout->addLayout(buttons);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_groupBoxDisk, 2);
    layout->addWidget(m_btnShowOrHide);
    layout->addWidget(m_groupBoxInfo, 3);
}

void Widget_local_record_RunningInfo::initControls()
{
    m_btnShowOrHide->setIcon(QIcon(iconPath(QStringLiteral("hide-down"))));
    m_btnShowOrHide->setObjectName(QStringLiteral("showorhide"));

    Settings *settings = Service::getSettings();
    m_checkLoop->setChecked(settings->localRecordCover.value());
    m_chkAutoDel->setChecked(settings->localRecordAutoCover.value());
    // connectSignals has not run yet, so OnLoopStateChanged did not follow the loop box; the edit
    // is matched to it by hand.
    m_editDurationDay->setEnabled(m_checkLoop->isChecked());
    m_editDurationDay->setValidator(new QIntValidator(1, 999, m_editDurationDay));
    m_editDurationDay->setText(QString::number(settings->localRecordDays.value()));

    // The fill comes before the header setup because setSectionResizeMode for PathColumn needs
    // that section to exist, and the fill creates the columns.
    fillDiskTable();
    m_tableDisk->verticalHeader()->hide();
    m_tableDisk->setShowGrid(false);
    m_tableDisk->setFocusPolicy(Qt::NoFocus);
    m_tableDisk->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_tableDisk->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_tableDisk->setSelectionMode(QAbstractItemView::SingleSelection);
    m_tableDisk->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    // The path takes the room: stretched last, the free size got most of the
    // width while a long path wrapped in its narrow column.
    m_tableDisk->horizontalHeader()->setStretchLastSection(false);
    m_tableDisk->horizontalHeader()->setSectionResizeMode(PathColumn, QHeaderView::Stretch);

    m_tableInfo->verticalHeader()->hide();
    m_tableInfo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_tableInfo->setShowGrid(true);
    m_tableInfo->setFocusPolicy(Qt::NoFocus);
    m_tableInfo->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_tableInfo->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_tableInfo->setSelectionMode(QAbstractItemView::SingleSelection);
    m_tableInfo->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    m_tableInfo->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    // The model and the delegate are shared instances; the view takes ownership of neither.
    m_model = LULocalRecordRunningInfoModel::instance();
    m_tableInfo->setModel(m_model);
    m_tableInfo->setItemDelegate(QTableDiskDelegate::instance());

    // The box is laid over the first header section by pixel position. Both corners belong to the
    // rectangle, so it is 21 - 6 + 1 = 16 pixels wide, and 16 high.
    m_diskHeaderCheck = new QCheckBox(m_tableDisk->horizontalHeader());
    m_diskHeaderCheck->setGeometry(QRect(QPoint(6, 7), QPoint(21, 22)));
    // Works out the first header state by hand, since fillDiskTable blocks the table's signals.
    // The slot uses only the column, so the row passed here does not matter.
    OnDiskItemCheckeChanged(0, 0);
}

// Rebuilds the rows from the list, at construction and after OnSave has replaced a root. Whatever
// in the table has not reached the list by then is lost.
void Widget_local_record_RunningInfo::fillDiskTable()
{
    // Without the blocker, each item set below would emit cellChanged and, once connected, count
    // ticks on a half-filled table.
    const QSignalBlocker blocker(m_tableDisk);
    LUSavePathList *paths = LUSavePathList::instance();
    paths->refreshSavePaths();
    const QList<SavePathInfo> infos = paths->savePathInfos();
    // clear() drops the header labels along with the items, so the labels are set again on each
    // fill.
    m_tableDisk->clear();
    m_tableDisk->setColumnCount(4);
    m_tableDisk->setHorizontalHeaderLabels(
        {languageText(537), languageText(538), languageText(539), languageText(540)});
    m_tableDisk->setRowCount(int(infos.size()));
    for (int row = 0; row < infos.size(); ++row) {
        const SavePathInfo &info = infos.at(row);
        auto *tick = new QTableWidgetItem(QString::number(row + 1));
        tick->setFlags(Qt::ItemIsSelectable | Qt::ItemIsUserCheckable | Qt::ItemIsEnabled);
        // Any flag other than Excluded shows as ticked.
        tick->setCheckState(info.flag == SavePathInfo::Excluded ? Qt::Unchecked : Qt::Checked);
        m_tableDisk->setItem(row, 0, tick);
        m_tableDisk->setItem(row, PathColumn, new QTableWidgetItem(info.path));
        m_tableDisk->setItem(row, 2, new QTableWidgetItem(sizeText(info.total)));
        // The reserve is added in megabytes before the conversion, so the column reads higher than
        // usable alone: 1024 usable with a reserve of 512 would show "1.50".
        m_tableDisk->setItem(row, 3,
                             new QTableWidgetItem(sizeText(info.usable +
                                                           LUSavePathList::reserveMegabytes())));
    }
}

void Widget_local_record_RunningInfo::connectSignals()
{
    connect(m_btnShowOrHide, &QPushButton::clicked, this,
            &Widget_local_record_RunningInfo::OnShowOrHideDisk);
    connect(m_btnSave, &QPushButton::clicked, this, &Widget_local_record_RunningInfo::OnSave);
    connect(m_btnStart, &QPushButton::clicked, this,
            &Widget_local_record_RunningInfo::OnStartCheckedRecord);
    connect(m_btnStop, &QPushButton::clicked, this,
            &Widget_local_record_RunningInfo::OnStopCheckedRecord);
    // cellChanged also arrives when a path text is set; the slot drops all columns but 0.
    connect(m_tableDisk, &QTableWidget::cellChanged, this,
            &Widget_local_record_RunningInfo::OnDiskItemCheckeChanged);
    connect(m_tableDisk, &QTableWidget::itemDoubleClicked, this,
            &Widget_local_record_RunningInfo::OnDiskItemDoubleClick);
    // clicked follows a person's click and not setCheckState, so the header state that
    // OnDiskItemCheckeChanged sets does not come back as a command to all rows.
    connect(m_diskHeaderCheck, &QCheckBox::clicked, this,
            &Widget_local_record_RunningInfo::OnCheckDisk);
    connect(m_tableDisk, &QTableWidget::currentItemChanged, this,
            &Widget_local_record_RunningInfo::currentItemChangedRes);
    connect(m_checkLoop, &QCheckBox::stateChanged, this,
            &Widget_local_record_RunningInfo::OnLoopStateChanged);
    connect(m_tableInfo->horizontalHeader(), &QHeaderView::sectionClicked, this,
            &Widget_local_record_RunningInfo::onHeaderClicked);
    connect(this, &Widget_local_record_RunningInfo::StopOrStartRecord,
            LULocalRecordFileMng::instance(), &LULocalRecordFileMng::dirFullNoRecordChanege);
}

void Widget_local_record_RunningInfo::setLanguageTexts()
{
    m_groupBoxDisk->setTitle(languageText(1261));
    m_checkLoop->setText(languageText(1262));
    m_label->setText(languageText(1263));
    m_label2->setText(languageText(1264));
    m_chkAutoDel->setText(languageText(2125));
    m_btnSave->setText(languageText(1265));
    m_groupBoxInfo->setTitle(languageText(1266));
    m_btnStart->setText(languageText(1267));
    m_btnStop->setText(languageText(1268));
}

bool Widget_local_record_RunningInfo::hasScheduleRight() const
{
    const LUCurUserRight *rights = Service::getCurUserRight();
    // A missing rights object counts as having no right.
    return rights && rights->hasLocalRecordScheduleRight();
}

void Widget_local_record_RunningInfo::OnShowOrHideDisk()
{
    const bool hide = m_groupBoxDisk->isVisible();
    m_groupBoxDisk->setVisible(!hide);
    m_btnShowOrHide->setIcon(
        QIcon(iconPath(hide ? QStringLiteral("show-up") : QStringLiteral("hide-down"))));
}

void Widget_local_record_RunningInfo::OnLoopStateChanged()
{
    // Only the edit is locked: OnSave still reads and stores the days when the loop is off.
    m_editDurationDay->setEnabled(m_checkLoop->isChecked());
}

void Widget_local_record_RunningInfo::OnCheckDisk()
{
    // The click has already moved the three-state box one step: unchecked to partly checked,
    // partly checked to checked, checked to unchecked. With the third state switched off, partly
    // checked reads as checked, so a click on a clear or mixed header ticks all rows and a click
    // on a ticked one clears them.
    m_diskHeaderCheck->setTristate(false);
    const Qt::CheckState state = m_diskHeaderCheck->checkState();
    // Each changed tick emits cellChanged and recomputes the header box on the way, so the loop
    // works from the state read above and not from the box.
    for (int row = 0; row < m_tableDisk->rowCount(); ++row) {
        if (QTableWidgetItem *tick = m_tableDisk->item(row, 0))
            tick->setCheckState(state);
    }
}

void Widget_local_record_RunningInfo::OnDiskItemCheckeChanged(int row, int column)
{
    Q_UNUSED(row)
    if (column != 0)
        return;
    int ticked = 0;
    for (int i = 0; i < m_tableDisk->rowCount(); ++i) {
        const QTableWidgetItem *tick = m_tableDisk->item(i, 0);
        ticked += tick && tick->checkState() == Qt::Checked ? 1 : 0;
    }
    // OnCheckDisk switches the third state off; it is needed again for a mixed table.
    m_diskHeaderCheck->setTristate(true);
    const int rows = m_tableDisk->rowCount();
    // Zero is tested first, so an empty table shows unchecked although ticked equals rows there.
    // With 3 roots, 0 ticks give unchecked, 2 partly checked and 3 checked.
    m_diskHeaderCheck->setCheckState(ticked == 0       ? Qt::Unchecked
                                     : ticked == rows ? Qt::Checked
                                                      : Qt::PartiallyChecked);
}

void Widget_local_record_RunningInfo::onHeaderClicked(int section)
{
    if (section != 0)
        return;
    // A header state of 1 clears all ticks; any other value sets them all.
    m_model->setAllChecked(m_model->headerCheckState() != 1);
}

void Widget_local_record_RunningInfo::OnStartCheckedRecord()
{
    m_model->startCheckedRecords();
}

void Widget_local_record_RunningInfo::OnStopCheckedRecord()
{
    m_model->stopCheckedRecords();
}

void Widget_local_record_RunningInfo::OnDiskItemDoubleClick(QTableWidgetItem *item)
{
    if (!item || item->column() != PathColumn || !hasScheduleRight())
        return;
    if (playbackRunning() && playbackRunning()()) {
        UserPrompt::tell(languageText(1257));
        return;
    }
    // The current root keeps its path. OnSave makes the same test with the index read anew,
    // because the choice is stored only there.
    if (item->row() == LUSavePathList::instance()->currentSavePathIndex()) {
        UserPrompt::tell(languageText(1258));
        return;
    }
    // Created without a parent; setCellWidget below makes the table its owner. The present path is
    // added before the connect, so that filling the box does not count as a choice.
    auto *chooser = new LuFileComboBox;
    chooser->addItem(item->text());
    chooser->setDialogTitle(languageText(1259));
    chooser->setFileMode(QFileDialog::Directory);
    chooser->setOption(QFileDialog::ShowDirsOnly);
    chooser->setDefaultDirectory(item->text());
    connect(chooser, &QComboBox::currentTextChanged, this,
            &Widget_local_record_RunningInfo::currentIndexChangedRes);
    m_tableDisk->setCellWidget(item->row(), PathColumn, chooser);
}

void Widget_local_record_RunningInfo::currentIndexChangedRes(const QString &text)
{
    // Relies on the chooser's row being the current one. removeCellChooser copies the text once
    // more, from the chooser itself into its own row.
    if (QTableWidgetItem *item = m_tableDisk->currentItem())
        m_tableDisk->item(item->row(), PathColumn)->setText(text);
}

void Widget_local_record_RunningInfo::removeCellChooser(int row)
{
    QWidget *chooser = m_tableDisk->cellWidget(row, PathColumn);
    if (!chooser)
        return;
    // The text is copied before the widget is removed, because the removal destroys the box and
    // the choice with it.
    if (auto *box = qobject_cast<QComboBox *>(chooser); box && m_tableDisk->item(row, PathColumn))
        m_tableDisk->item(row, PathColumn)->setText(box->currentText());
    m_tableDisk->removeCellWidget(row, PathColumn);
}

void Widget_local_record_RunningInfo::currentItemChangedRes(QTableWidgetItem *current,
                                                            QTableWidgetItem *previous)
{
    // Acts when the person arrives at a path cell whose chooser is still open, and closes that
    // one. Choosers in other rows stay open until they are visited or OnSave closes them.
    if (!current || current == previous || current->column() != PathColumn)
        return;
    QWidget *chooser = m_tableDisk->cellWidget(current->row(), PathColumn);
    if (chooser && chooser->isVisible())
        removeCellChooser(current->row());
}

void Widget_local_record_RunningInfo::OnSave()
{
    if (!hasScheduleRight()) {
        UserPrompt::tell(languageText(1482));
        return;
    }
    // The number is checked before anything is stored, so a refused save leaves settings and roots
    // as they were. Empty text fails the conversion as well.
    bool number = false;
    const int days = m_editDurationDay->text().toInt(&number, 10);
    if (!number) {
        m_editDurationDay->setFocus();
        QToolTip::showText(m_editDurationDay->mapToGlobal(QPoint(0, 0)), languageText(1260),
                           m_editDurationDay);
        return;
    }
    // Open choosers are closed first, so that the items hold the chosen paths when they are
    // compared with the list.
    for (int row = 0; row < m_tableDisk->rowCount(); ++row)
        removeCellChooser(row);

    Settings *settings = Service::getSettings();
    settings->localRecordCover.setValue(m_checkLoop->isChecked());
    settings->localRecordAutoCover.setValue(m_chkAutoDel->isChecked());
    settings->localRecordDays.setValue(days);

    LUSavePathList *paths = LUSavePathList::instance();
    // Copied before any root is replaced: these are the old paths to compare with and to put back.
    const QList<SavePathInfo> infos = paths->savePathInfos();
    bool rootsChanged = false;
    for (int row = 0; row < m_tableDisk->rowCount() && row < infos.size(); ++row) {
        QTableWidgetItem *path = m_tableDisk->item(row, PathColumn);
        if (path && path->text() != infos.at(row).path) {
            // A refused folder is told by the list; the row keeps its root.
            if (row == paths->currentSavePathIndex()) {
                UserPrompt::tell(languageText(1258));
                path->setText(infos.at(row).path);
            } else if (!paths->replaceRoot(row, path->text())) {
                path->setText(infos.at(row).path);
            } else {
                rootsChanged = true;
            }
        }
        const QTableWidgetItem *tick = m_tableDisk->item(row, 0);
        // Runs for unchanged and refused rows too, so a tick is stored whatever became of the
        // path. A row without a tick item counts as unchecked.
        paths->setSavePathChecked(row, tick ? tick->checkState() : Qt::Unchecked);
    }
    // Refilled after the loop, because a refill replaces the very items the loop walks. A new root
    // also brings its own sizes.
    if (rootsChanged)
        fillDiskTable();
    // Sent after the settings and roots have been updated, so the receiver is called with the new
    // values in place.
    emit StopOrStartRecord(m_checkLoop->isChecked());
    UserPrompt::tell(languageText(844));
}
