/*
 * Builds a search tab: a form with two times, a paged thumbnail grid and the actions on its
 * selected files. A click in the tree leaves a group, or a device with or without a channel,
 * behind in member pointers, and searchFiles reads these to fill the grid. Saving and deleting
 * then work on what is selected in the grid, and thumbnails leave it through the
 * removePictrueRequest signal. The base class runs these sequences, while the video and picture
 * tabs supply the folders, the name patterns, and the ways to open and remove a file. The save
 * chooser and the video opener are static, so one setting serves all tabs.
 */
#include "filesearchwidget.h"

#include "core/filesinwriting.h"
#include "core/languagetable.h"
#include "core/settings.h"
#include "core/userprompt.h"
#include "data/dataservices.h"
#include "data/lugroup.h"
#include "data/lugroupchannel.h"
#include "data/lugroupdevice.h"
#include "data/lugroupsmodel.h"
#include "localrecord/filesearch.h"
#include "localrecord/lulocalrecordfileinfo.h"
#include "localrecord/lulocalrecordfileinfosmng.h"
#include "localrecord/lusavepathlist.h"
#include "lupictureview.h"
#include "localrecord/lutreemodel.h"
#include "pagebuttonbox.h"
#include "progressdialog.h"
#include "widget_menu_openpicture.h"
#include "widgets/dialog_base.h"
#include "widgets/lucombobox.h"
#include "widgets/ludatetimeedit.h"
#include "widgets/luitemdelegate.h"
#include "widgets/widget_confirmbox.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// Returns a reference to a static that is built on first use, so the setter can replace the
// chooser and saveSelectedAs reads the same one. It stays empty until something is set.
FileSearchWidget::SaveChooser &saveChooser()
{
    static FileSearchWidget::SaveChooser chooser;
    return chooser;
}

// Works like saveChooser. While it is empty, opening a video does nothing beyond the check that
// the file exists.
VideoSearchWidget::VideoOpener &videoOpener()
{
    static VideoSearchWidget::VideoOpener opener;
    return opener;
}

// The file dialog inside the client's dialog frame.
FileSearchWidget::SaveChoice askWithFileDialog(QWidget *parent, bool single,
                                               const QString &startFolder,
                                               const QStringList &filters)
{
    auto *dialog = new QFileDialog(nullptr, QString(), startFolder);
    // The native dialog is a window of the system: it could not be placed inside the frame and
    // would ignore the item delegate.
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setItemDelegate(new LuItemDelegate(dialog));
    if (single) {
        dialog->setFileMode(QFileDialog::AnyFile);
        dialog->setNameFilters(filters);
    } else {
        // Several files keep their own names, so only a folder is asked for and no name filter is
        // set.
        dialog->setFileMode(QFileDialog::Directory);
        dialog->setOption(QFileDialog::ShowDirsOnly);
    }
    Dialog_Base frame(dialog, languageText(single ? 100 : 102), parent);
    // The file dialog ends only itself, so its two outcomes are passed on to the frame, whose exec
    // would otherwise not return. Only 1 counts as accepted.
    QObject::connect(dialog, &QFileDialog::accepted, &frame, [&frame] { frame.done(1); });
    QObject::connect(dialog, &QFileDialog::rejected, &frame, [&frame] { frame.done(-1); });
    FileSearchWidget::SaveChoice choice;
    choice.accepted = frame.exec() == 1;
    if (choice.accepted) {
        const QStringList chosen = dialog->selectedFiles();
        // The target may be empty although the dialog was accepted; saveSelectedAs checks for that
        // before it copies.
        choice.target = chosen.isEmpty() ? QString() : chosen.first();
        choice.filter = dialog->selectedNameFilter();
    }
    return choice;
}

// Turns "avi" into "*.avi". The search and the save dialog both take this form, and
// targetWithSuffix cuts the star off again to get the suffix.
QStringList withStars(const QStringList &suffixes)
{
    QStringList patterns;
    for (const QString &suffix : suffixes)
        patterns << QStringLiteral("*.") + suffix;
    return patterns;
}
} // namespace

// Asks two sources, because either may know of a writer the other does not: first the list of
// files in writing, then the record index.
bool isFileBeingWritten(const QString &path)
{
    if (FilesInWriting::instance()->contains(path))
        return true;
    // Both sides are made absolute, so a relative and an absolute spelling of one file match.
    // Symbolic links are not resolved.
    const QString canonical = QFileInfo(path).absoluteFilePath();
    if (LULocalRecordFileInfosMng *index = Service::getLocalRecordFileInfosMng()) {
        for (const LocalRecordFileEntry &entry : index->fileInfos()) {
            // A closed entry is a finished record and does not block. Without an index only the
            // first source decides.
            if (!entry.closed && QFileInfo(entry.filePath).absoluteFilePath() == canonical)
                return true;
        }
    }
    return false;
}

void FileSearchWidget::setSaveChooser(SaveChooser chooser)
{
    // Setting an empty chooser brings the file dialog back, since saveSelectedAs falls back to it.
    saveChooser() = std::move(chooser);
}

FileSearchWidget::FileSearchWidget(QWidget *parent) : QWidget(parent)
{
    Settings *settings = Service::getSettings();
    // mkpath also succeeds when the folder exists already, so each tab can run this when it is
    // built.
    QDir().mkpath(settings->videoFolder.value());
    QDir().mkpath(settings->pictureFolder.value());

    m_option = new LuComboBox(this);
    m_option->setFixedSize(155, 20);
    // The order matters: searchOption returns the index, and index 1 means a search without the
    // tree's selection. The items are added before the signal is connected below, because the
    // first one changes the current index while the labels and the grid do not exist yet.
    m_option->addItem(languageText(90));
    m_option->addItem(languageText(91));
    const QDate today = QDate::currentDate();
    m_start = new LuDateTimeEdit(this);
    m_end = new LuDateTimeEdit(this);
    for (LuDateTimeEdit *edit : {m_start, m_end}) {
        edit->setFixedHeight(20);
        edit->setDisplayFormat(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
        edit->setCalendarPopup(true);
        // Wide enough for the whole time beside the pop-up button; the seconds
        // were cut off.
        edit->setMinimumWidth(edit->fontMetrics().horizontalAdvance(
                                  QStringLiteral("0000-00-00 00:00:00")) +
                              60);
    }
    // The default range is the whole of today, from 00:00:00 to 23:59:59.
    m_start->setDateTime(QDateTime(today, QTime(0, 0, 0)));
    m_end->setDateTime(QDateTime(today, QTime(23, 59, 59)));
    m_search = new QPushButton(languageText(92), this);
    m_search->setObjectName(QStringLiteral("pushbutton"));
    m_search->setFixedHeight(20);
    m_groupLabel = new QLabel(languageText(93), this);
    m_deviceLabel = new QLabel(languageText(93), this);
    m_channelLabel = new QLabel(languageText(93), this);
    m_title = new QLabel(this);
    m_view = new LUPictureView(this);
    // Without this the widget would not paint the grey window colour set in the palette below.
    m_view->setAutoFillBackground(true);
    QPalette palette = m_view->palette();
    palette.setColor(QPalette::Window, QColor(230, 230, 230));
    m_view->setPalette(palette);
    m_pager = new PageButtonBox(this);

    auto *form = new QHBoxLayout;
    form->addSpacing(30);
    form->addWidget(new QLabel(languageText(94), this));
    form->addWidget(m_option);
    form->addSpacing(80);
    auto *times = new QGridLayout;
    times->setVerticalSpacing(5);
    times->addWidget(new QLabel(languageText(95), this), 0, 0);
    times->addWidget(m_start, 0, 1);
    times->addWidget(new QLabel(languageText(96), this), 1, 0);
    times->addWidget(m_end, 1, 1);
    form->addLayout(times);
    form->addSpacing(60);
    form->addWidget(m_search);
    form->addStretch();
    auto *labels = new QHBoxLayout;
    labels->addSpacing(30);
    labels->addWidget(m_title);
    labels->addSpacing(40);
    labels->addWidget(new QLabel(languageText(97), this));
    labels->addWidget(m_groupLabel);
    labels->addSpacing(30);
    labels->addWidget(new QLabel(languageText(98), this));
    labels->addWidget(m_deviceLabel);
    labels->addSpacing(30);
    labels->addWidget(new QLabel(languageText(99), this));
    labels->addWidget(m_channelLabel);
    labels->addStretch();
    auto *pagerRow = new QHBoxLayout;
    pagerRow->addStretch();
    pagerRow->addWidget(m_pager);
    pagerRow->addSpacing(10);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(5, 10, 8, 5);
    layout->addLayout(form);
    layout->addLayout(labels);
    layout->addWidget(m_view, 1);
    layout->addLayout(pagerRow);

    // The pager tells the grid which page to show, and the grid reports its page count and current
    // page back, so the buttons also follow changes that start in the grid.
    connect(m_pager, &PageButtonBox::pageIndexChanged, m_view, &LUPictureView::setCurPage);
    connect(m_view, &LUPictureView::pageCountChanged, m_pager, &PageButtonBox::setPageCount);
    connect(m_view, &LUPictureView::curPageChanged, m_pager, &PageButtonBox::setCurrentPage);
    connect(m_view, &LUPictureView::mouseClicked, this, &FileSearchWidget::doMouseClicked);
    connect(m_view, &LUPictureView::mouseDoubleClicked, this, &FileSearchWidget::openSelectedFile);
    connect(this, &FileSearchWidget::removePictrueRequest, m_view, &LUPictureView::removePictures);
    connect(m_search, &QPushButton::clicked, this, &FileSearchWidget::searchFiles);
    connect(m_option, &QComboBox::currentIndexChanged, this,
            &FileSearchWidget::doSearchOptionChanged);
}

void FileSearchWidget::setTitle(const QString &title)
{
    m_title->setText(title);
}

int FileSearchWidget::searchOption() const
{
    return m_option->currentIndex();
}

QStringList FileSearchWidget::labelTexts() const
{
    return {m_groupLabel->text(), m_deviceLabel->text(), m_channelLabel->text()};
}

void FileSearchWidget::doTreeItemClicked(const QModelIndex &index)
{
    // Remembered before any check, so that doSearchOptionChanged can replay the click. The
    // persistent index follows its item when rows move and becomes invalid when the item is
    // removed.
    m_lastClicked = index;
    const auto *groups = qobject_cast<const LUGroupsModel *>(index.model());
    // An invalid index has no model, and an index of another model fails the cast. Both leave the
    // earlier selection and labels as they were.
    if (index.row() < 0 || index.column() < 0 || !groups)
        return;
    // itemType decides which class the node is cast to, and the static casts do not check it, so
    // the model's types and pointers must agree.
    QObject *node = static_cast<QObject *>(index.internalPointer());
    switch (groups->itemType(index)) {
    case LUGroupsModel::ItemGroup: {
        // Each case sets its own pointer and clears those that no longer apply, because
        // searchFiles tests m_group first: a group left over from an earlier click would win over
        // a device.
        m_group = static_cast<LUGroup *>(node);
        m_groupDevice = nullptr;
        m_channel = nullptr;
        m_groupLabel->setText(m_group->Name);
        m_deviceLabel->setText(languageText(109));
        m_channelLabel->setText(languageText(110));
        break;
    }
    case LUGroupsModel::ItemGroupDevice: {
        m_groupDevice = static_cast<LUGroupDevice *>(node);
        m_group = nullptr;
        m_channel = nullptr;
        // The group is found as the QObject parent of the device; the label stays empty if there
        // is none.
        const auto *group = qobject_cast<LUGroup *>(m_groupDevice->parent());
        m_groupLabel->setText(group ? group->Name : QString());
        m_deviceLabel->setText(m_groupDevice->Name);
        m_channelLabel->setText(languageText(110));
        break;
    }
    case LUGroupsModel::ItemChannel: {
        m_channel = static_cast<LUGroupChannel *>(node);
        // A channel keeps its device as well, since searchFiles passes the two together. If the
        // device is missing, the search has nothing to go on and returns.
        m_groupDevice = m_channel->groupDevice();
        m_group = nullptr;
        const auto *group =
            m_groupDevice ? qobject_cast<LUGroup *>(m_groupDevice->parent()) : nullptr;
        m_groupLabel->setText(group ? group->Name : QString());
        m_deviceLabel->setText(m_groupDevice ? m_groupDevice->Name : QString());
        m_channelLabel->setText(m_channel->Name);
        break;
    }
    default:
        break;
    }
}

void FileSearchWidget::doSearchOptionChanged(int index)
{
    if (index == 1) {
        // This option ignores the tree, so the labels go back to their initial text. The
        // remembered nodes stay.
        for (QLabel *label : {m_groupLabel, m_deviceLabel, m_channelLabel})
            label->setText(languageText(93));
    } else {
        // Restores the labels and nodes from the last click. If nothing was clicked yet, the index
        // is invalid and nothing changes.
        doTreeItemClicked(m_lastClicked);
    }
    // The files shown were found under the other option.
    m_view->clear();
    emit checkStatusRequest();
}

void FileSearchWidget::searchFiles()
{
    // The subclass decides where to look and for which patterns; the rest of the search is the
    // same for both tabs.
    const QStringList roots = searchRoots();
    const QStringList filters = nameFilters();
    const QDateTime start = m_start->dateTime();
    const QDateTime end = m_end->dateTime();
    QStringList found;
    if (searchOption() == 1) {
        FileSearch::searchFiles(found, roots, start, end, filters);
    } else if (m_group) {
        // A group is searched device by device, with no channel given, and all the calls share one
        // result list.
        for (LUGroupDevice *node : m_group->groupDevices())
            FileSearch::searchFilesByKind(found, node, nullptr, 0, roots, start, end, filters);
    } else if (m_groupDevice) {
        // After a click on a device m_channel is null; after a click on a channel it names the one
        // wanted.
        FileSearch::searchFilesByKind(found, m_groupDevice, m_channel, 0, roots, start, end,
                                      filters);
    } else {
        // Nothing is selected, or the selected node was deleted and its QPointer became null. The
        // grid keeps its old files.
        return;
    }
    m_view->clear();
    m_view->addFiles(found);
}

// With the filter "*.avi", "clip" becomes "clip.avi", while "clip.AVI" stays as it is.
QString FileSearchWidget::targetWithSuffix(const QString &name, const QString &filter)
{
    // "*.avi" gives ".avi"; a name that ends with it keeps it once.
    const QString suffix = filter.mid(1).trimmed();
    // An empty filter or a lone "*" leaves no suffix, and the name is returned unchanged.
    if (suffix.isEmpty() || name.endsWith(suffix, Qt::CaseInsensitive))
        return name;
    return name + suffix;
}

void FileSearchWidget::saveSelectedAs()
{
    const QStringList files = m_view->selectedFiles();
    if (files.isEmpty())
        return;
    const bool single = files.size() == 1;
    const QString startFolder = QFileInfo(files.first()).absolutePath();
    // The conditional yields a temporary, which the reference keeps alive to the end of the
    // method, so the chooser stays valid while its dialog is open.
    const SaveChooser &chooser = saveChooser() ? saveChooser() : SaveChooser(askWithFileDialog);
    const SaveChoice choice = chooser(this, single, startFolder, nameFilters());
    if (!choice.accepted)
        return;
    if (choice.target.isEmpty()) {
        UserPrompt::tell(languageText(single ? 101 : 103));
        return;
    }
    // For several files the target is a folder and must not get a suffix.
    copyFiles(files, single ? targetWithSuffix(choice.target, choice.filter) : choice.target);
}

bool FileSearchWidget::copyFiles(const QStringList &files, QString target)
{
    // QFileInfo compares the locations, not the strings, so another spelling of the same path is
    // caught too.
    if (files.size() == 1 && QFileInfo(files.first()) == QFileInfo(target))
        return false;
    // A name without a suffix takes that of the source: "clip.avi" saved as "copy" becomes
    // "copy.avi".
    if (files.size() == 1 && QFileInfo(target).suffix().isEmpty())
        target += QLatin1Char('.') + QFileInfo(files.first()).suffix();
    auto *progress = new ProgressDialog(files, target);
    progress->setObjectName(QStringLiteral("fileCopyDialog"));
    Dialog_Base dialog(progress, languageText(111), this);
    // Takes away the close button, so the dialog cannot be dismissed with it while the work runs.
    dialog.setCloseButtonVisible(false);
    progress->start();
    // The work may have ended before the dialog runs (a conversion that
    // could not start); the dialog then closes at once.
    if (!progress->isFinished())
        dialog.exec();
    // True means that the work was started, not that each file arrived.
    return true;
}

bool FileSearchWidget::stillThere(const QString &path)
{
    if (QFileInfo::exists(path))
        return true;
    // In the call below the path is captured by value, because it runs after this method has
    // returned. With this object as the context, Qt drops the call if the tab is destroyed first.
    UserPrompt::tell(languageText(1082));
    // Queued: the grid is still in its own mouse handler and must not lose
    // the cell under it there.
    QMetaObject::invokeMethod(
        this, [this, path] { emit removePictrueRequest({path}); }, Qt::QueuedConnection);
    return false;
}

void FileSearchWidget::deleteSelected()
{
    const QStringList files = m_view->selectedFiles();
    if (files.isEmpty())
        return;
    // Open files do not stop the deletion; they only put a warning before the question. With three
    // files selected, three open ones give text 104, one or two give text 105, and none gives the
    // question alone.
    const int opened = LUTreeModel::instance()->countOpenedFiles(files);
    QString message;
    if (files.size() == 1 && opened == 1)
        message = languageText(106);
    else if (files.size() > 1 && opened == files.size())
        message = languageText(104);
    else if (files.size() > 1 && opened > 0)
        message = languageText(105);
    message += languageText(107).arg(files.size());
    Dialog_Base dialog(new Widget_ConfirmBox(message), languageText(108), this);
    // Here 0 is the answer that goes ahead, unlike the 1 of the save dialog.
    if (dialog.exec() != 0)
        return;
    // removeFiles runs first and returns the files that are gone, so a refused file keeps its
    // thumbnail.
    emit removePictrueRequest(removeFiles(files));
}

// ---------------------------------------------------------------------------

void VideoSearchWidget::setVideoOpener(VideoOpener opener)
{
    videoOpener() = std::move(opener);
}

VideoSearchWidget::VideoSearchWidget(QWidget *parent) : FileSearchWidget(parent)
{
    setTitle(languageText(764));
}

QStringList VideoSearchWidget::searchRoots() const
{
    // Scheduled records lie under the save roots, not in the video folder;
    // an excluded or full root still holds what was recorded there.
    QStringList roots{Service::getSettings()->videoFolder.value()};
    for (const SavePathInfo &root : LUSavePathList::instance()->savePathInfos()) {
        // Skips a root that is the video folder itself, or its files would be searched twice.
        if (!roots.contains(root.path))
            roots << root.path;
    }
    return roots;
}

QStringList VideoSearchWidget::nameFilters() const
{
    return withStars(FileSearch::videoSuffixes());
}

void VideoSearchWidget::openSelectedFile(const QString &path)
{
    // The existence check comes first, so a missing file is reported even when no opener is
    // installed.
    if (stillThere(path) && videoOpener())
        videoOpener()(path, 0);
}

// A single click does nothing for videos; only the picture tab reacts to it.
void VideoSearchWidget::doMouseClicked(const QString &path)
{
    Q_UNUSED(path)
}

QStringList VideoSearchWidget::removeFiles(const QStringList &files)
{
    QStringList deleted;
    // In the condition below the test for a writer comes first, so remove is not even tried on
    // such a file. A refusal gives a notice and the loop goes on with the rest.
    for (const QString &file : files) {
        // On this system the unlink of a file in writing succeeds and the
        // recording would be lost; such a file is refused like one that
        // cannot be removed. One already gone is as good as deleted.
        if (isFileBeingWritten(file) || (!QFile::remove(file) && QFileInfo::exists(file))) {
            UserPrompt::tell(languageText(765));
            continue;
        }
        // The snapshot goes only after its record is gone, so a refused record keeps its picture.
        // The result of removing the snapshot is not checked.
        const QString snapshot = FileSearch::findSnapshotOfRecord(file, false);
        if (!snapshot.isEmpty())
            QFile::remove(snapshot);
        deleted << file;
    }
    return deleted;
}

// ---------------------------------------------------------------------------

CaptureSearchWidget::CaptureSearchWidget(QWidget *parent) : FileSearchWidget(parent)
{
    setTitle(languageText(11));
}

CaptureSearchWidget::~CaptureSearchWidget()
{
    // The dialog is created without a parent, so the tab has to delete it. It is null if no
    // picture was opened, which delete accepts.
    delete m_pictureDialog;
}

QStringList CaptureSearchWidget::searchRoots() const
{
    return {Service::getSettings()->pictureFolder.value()};
}

QStringList CaptureSearchWidget::nameFilters() const
{
    return withStars(FileSearch::pictureSuffixes());
}

void CaptureSearchWidget::openSelectedFile(const QString &path)
{
    if (!stillThere(path))
        return;
    // Viewer and dialog are made together on the first use and then kept, so a dialog that is not
    // null implies a viewer that is not null.
    if (!m_pictureDialog) {
        m_picture = new Widget_Menu_OpenPicture;
        m_pictureDialog = new Dialog_Base(m_picture, languageText(12));
        m_pictureDialog->setFixedSize(800, 600);
    }
    m_picture->setPictureFile(path);
    // show returns at once, unlike exec, so later clicks in the grid can change the picture
    // through doMouseClicked.
    m_pictureDialog->show();
}

void CaptureSearchWidget::doMouseClicked(const QString &path)
{
    // The file is checked last, so a click while the viewer is closed brings no notice about a
    // missing file.
    if (m_pictureDialog && m_pictureDialog->isVisible() && stillThere(path))
        m_picture->setPictureFile(path);
}

QStringList CaptureSearchWidget::removeFiles(const QStringList &files)
{
    QStringList deleted;
    for (const QString &file : files) {
        // A file that is already gone counts as deleted, so its thumbnail leaves the grid; one
        // that cannot be removed is left out and stays.
        if (QFile::remove(file) || !QFileInfo::exists(file))
            deleted << file;
    }
    return deleted;
}
