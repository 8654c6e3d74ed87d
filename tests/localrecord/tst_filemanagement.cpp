// The file page over files named as the client's recorders name them:
// search by channel, group and time, the search option and the tree, the
// save-as target, and deletion with its question and its refusals.

#include "core/filesinwriting.h"
#include "core/languagetable.h"
#include "core/settings.h"
#include "data/dataservices.h"
#include "data/lugroup.h"
#include "data/lugroupchannel.h"
#include "data/lugroupdevice.h"
#include "data/lugroupsmodel.h"
#include "localplayback/filesearchwidget.h"
#include "localplayback/lupictureview.h"
#include "localplayback/widget_filemanagement.h"
#include "localplayback/widget_menu_openpicture.h"
#include "localrecord/filesearch.h"
#include "localrecord/lulocalrecordfileinfosmng.h"
#include "localrecord/lutreemodel.h"
#include "support/groupsfixture.h"
#include "support/recordfixture.h"
#include "support/scriptedprompt.h"
#include "support/testhome.h"
#include "widgets/dialog_base.h"
#include "widgets/lucombobox.h"
#include "widgets/ludatetimeedit.h"
#include "widgets/widget_confirmbox.h"

#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeView>
#include <QTest>

using namespace GroupsFixture;

namespace {
// The cast is unchecked, so the path has to name a channel: group, device, channel, as in {"G",
// "Cam", "c1"}. The node belongs to the running models, which init() starts anew, so it must not
// be kept from one test to the next.
LUGroupChannel *channel(const QStringList &path)
{
    return static_cast<LUGroupChannel *>(Service::getGroupsModel()->itemFromIndex(indexOf(path)));
}

// Leaves the folders out of the comparison, so that only the file names and their order count.
QStringList names(const QStringList &paths)
{
    QStringList found;
    for (const QString &path : paths)
        found << QFileInfo(path).fileName();
    return found;
}
} // namespace

// init() builds the tree G, Cam, c1 and c2 in the database, makes the files and shows a real page;
// the tests then drive the page by mouse clicks and read the grid, the toasts and the disk. Modal
// dialogs are answered by the exec hook of Dialog_Base, since nobody is there to click them; a
// test sets it before the click that opens one.
class TstFileManagement : public QObject
{
    Q_OBJECT

private:
    // Yesterday at 08:00, so the evening file at 20:00 falls on the same day and is never in the
    // future.
    QDateTime m_morning;
    // Captures and videos of c1 and c2 in the morning, one c1 video in the evening.
    QStringList m_captures;
    // The order counts, as tests pick by position: 0 is c1 at 08:01, 1 is c2 at 08:01, 2 is c1 at
    // 20:00.
    QStringList m_videos;
    std::unique_ptr<Widget_FileManagement> m_page;

    void clickTree(const QStringList &path)
    {
        QTreeView *tree = m_page->groupTree();
        // A row under a closed parent has an empty rectangle, and the click would miss it.
        tree->expandAll();
        const QRect rect = tree->visualRect(indexOf(path));
        // An item view takes its mouse events on the viewport, and visualRect is in the viewport's
        // coordinates.
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, rect.center());
    }

    // Each tab has time edits of its own, so the range has to be set for every search widget that
    // a test uses.
    void setDay(FileSearchWidget *search, const QTime &from, const QTime &to)
    {
        search->startEdit()->setDateTime(QDateTime(m_morning.date(), from));
        search->endEdit()->setDateTime(QDateTime(m_morning.date(), to));
    }

private slots:
    void initTestCase()
    {
        setUp();
        m_morning = QDateTime(QDate::currentDate().addDays(-1), QTime(8, 0, 0));
    }

    void init()
    {
        reset();
        login(0);
        // The rows go in before startModels(), and the file paths are made after it, because they
        // are built from the channel nodes of the started model.
        const qint64 device = addDevice(QStringLiteral("D"), QStringLiteral("127.0.0.1"), 9000, 2);
        const qint64 node =
            addGroupDevice(addGroup(QStringLiteral("G"), 0), device, QStringLiteral("Cam"), 0);
        addChannel(node, QStringLiteral("c1"), 0, 0);
        addChannel(node, QStringLiteral("c2"), 1, 1);
        startModels();
        prompt().answer = nullptr;
        // Drops toasts left by an earlier test, as most tests compare the full list.
        takeToasts();
        m_captures.clear();
        m_videos.clear();
        for (const char *name : {"c1", "c2"}) {
            LUGroupChannel *ch = channel({"G", "Cam", QLatin1String(name)});
            m_captures << FileSearch::capturePath(m_morning, ch, 2);
            m_videos << FileSearch::recordFilePath(m_morning.addSecs(60), ch, 5);
        }
        m_videos << FileSearch::recordFilePath(m_morning.addSecs(12 * 3600),
                                               channel({"G", "Cam", "c1"}), 5);
        // The files are made now but carry yesterday's time in their names. The searches ask for
        // yesterday and find them, so it is the time in the name that counts, not the date of the
        // file.
        for (const QString &path : m_captures + m_videos)
            QVERIFY2(RecordFixture::touch(path), qPrintable(path));
        m_page = std::make_unique<Widget_FileManagement>();
        m_page->resize(1100, 700);
        m_page->show();
        // The clicks aim at places taken from the layout, so the window has to be laid out and
        // shown first.
        QVERIFY(QTest::qWaitForWindowExposed(m_page.get()));
    }

    void cleanup()
    {
        // The page goes before the models, since its tree shows them.
        m_page.reset();
        for (const QString &path : m_captures + m_videos)
            QFile::remove(path);
        // The hooks capture locals of the test by reference and must not outlive it.
        Dialog_Base::setExecHook({});
        stopModels();
    }

    void searchByChannelKindAndTime()
    {
        FileSearchWidget *videos = m_page->videoSearch();
        m_page->tabs()->setCurrentWidget(videos);
        setDay(videos, QTime(0, 0), QTime(23, 59, 59));
        // Nothing chosen in the tree: the search does nothing.
        QTest::mouseClick(videos->searchButton(), Qt::LeftButton);
        QVERIFY(videos->view()->files().isEmpty());

        clickTree({"G", "Cam", "c1"});
        // The three labels show the path of the choice, one level each.
        QCOMPARE(videos->labelTexts(), (QStringList{"G", "Cam", "c1"}));
        QTest::mouseClick(videos->searchButton(), Qt::LeftButton);
        // c1 has two videos that day, morning and evening; the one of c2 stays out.
        QCOMPARE(names(videos->view()->files()), names({m_videos.at(0), m_videos.at(2)}));

        // The time range cuts off the evening file.
        setDay(videos, QTime(7, 0), QTime(12, 0));
        QTest::mouseClick(videos->searchButton(), Qt::LeftButton);
        QCOMPARE(names(videos->view()->files()), names({m_videos.at(0)}));

        // The whole group; the capture tab finds pictures only.
        clickTree({"G"});
        QTest::mouseClick(videos->searchButton(), Qt::LeftButton);
        // The range is still 07:00 to 12:00, so this finds the morning files of c1 and c2 and not
        // the evening one.
        QCOMPARE(videos->view()->files().size(), 2);
        FileSearchWidget *captures = m_page->captureSearch();
        // The group chosen in the tree serves this tab as well; only the time range has to be set
        // again.
        setDay(captures, QTime(0, 0), QTime(23, 59, 59));
        QTest::mouseClick(captures->searchButton(), Qt::LeftButton);
        QCOMPARE(names(captures->view()->files()), names(m_captures));
    }

    void controlsShowWhatTheyAreFor()
    {
        // The buttons have pictures (none ships under their names) and the
        // time edits hold the whole time, seconds included.
        QVERIFY(!m_page->deleteButton()->icon().isNull());
        QVERIFY(!m_page->saveAsButton()->icon().isNull());
        for (FileSearchWidget *search :
             {static_cast<FileSearchWidget *>(m_page->captureSearch()),
              static_cast<FileSearchWidget *>(m_page->videoSearch())}) {
            // The page of a tab that was never current may not have its final size, so each is
            // brought to the front before its fields are measured.
            m_page->tabs()->setCurrentWidget(search);
            for (LuDateTimeEdit *edit : {search->startEdit(), search->endEdit()}) {
                // The field the text sits in, beside the pop-up button.
                const QLineEdit *field = edit->findChild<QLineEdit *>();
                QVERIFY(field);
                const int text = field->fontMetrics().horizontalAdvance(edit->text());
                // Six pixels more than the text itself leave room for the margins of the field.
                QVERIFY2(field->width() >= text + 6, qPrintable(edit->text()));
            }
        }
    }

    void optionOneDisablesTheTreeForItsTabOnly()
    {
        FileSearchWidget *captures = m_page->captureSearch();
        clickTree({"G", "Cam", "c2"});
        captures->optionBox()->setCurrentIndex(1);
        // With option 1 the tree's choice does not apply, so all three labels show the same text.
        QCOMPARE(captures->labelTexts(), QStringList(3, languageText(93)));
        QVERIFY(!m_page->groupTree()->isEnabled());
        m_page->tabs()->setCurrentWidget(m_page->videoSearch());
        // The tree is shared by both tabs, so its state has to follow the option of the current
        // tab at every change of tab.
        QVERIFY(m_page->groupTree()->isEnabled());
        m_page->tabs()->setCurrentWidget(captures);
        QVERIFY(!m_page->groupTree()->isEnabled());
        captures->optionBox()->setCurrentIndex(0);
        // The choice made before the option was changed is still there.
        QCOMPARE(captures->labelTexts(), (QStringList{"G", "Cam", "c2"}));
        QVERIFY(m_page->groupTree()->isEnabled());
    }

    // The filter's suffix is added unless the typed name already ends in it, compared without
    // regard to case. A different suffix is taken as part of the name: "/t/clip.rf" under "*.mp4"
    // becomes "/t/clip.rf.mp4".
    void saveAsTargets_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QString>("target");
        QTest::newRow("name without suffix") << "/t/clip" << "*.avi" << "/t/clip.avi";
        QTest::newRow("name with the filter's suffix") << "/t/clip.avi" << "*.avi" << "/t/clip.avi";
        QTest::newRow("suffix in other case") << "/t/CLIP.AVI" << "*.avi" << "/t/CLIP.AVI";
        QTest::newRow("another suffix is kept before it") << "/t/clip.rf" << "*.mp4"
                                                          << "/t/clip.rf.mp4";
    }

    void saveAsTargets()
    {
        QFETCH(QString, typed);
        QFETCH(QString, filter);
        QFETCH(QString, target);
        QCOMPARE(FileSearchWidget::targetWithSuffix(typed, filter), target);
    }

    void savingOntoItselfCopiesNothing()
    {
        bool dialogRan = false;
        // Any dialog that opened would come through here, so the flag staying false shows that no
        // copy was begun, and the test cannot hang on a modal dialog.
        Dialog_Base::setExecHook([&](Dialog_Base *) {
            dialogRan = true;
            return -1;
        });
        QVERIFY(!m_page->videoSearch()->copyFiles({m_videos.at(0)}, m_videos.at(0)));
        QVERIFY(!dialogRan);
    }

    void fileRemovedAfterTheSearch_data()
    {
        QTest::addColumn<bool>("video");
        QTest::newRow("picture") << false;
        QTest::newRow("video") << true;
    }

    void fileRemovedAfterTheSearch()
    {
        QFETCH(bool, video);
        QStringList opened;
        // Takes the place of the real opening of a video and only notes which path was asked for.
        VideoSearchWidget::setVideoOpener([&](const QString &path, qint64) { opened << path; });
        // The opener refers to a local list, so it is taken out again on every way out of the
        // test, including a failed check.
        const auto noOpener = qScopeGuard([] { VideoSearchWidget::setVideoOpener({}); });
        FileSearchWidget *search = video ? static_cast<FileSearchWidget *>(m_page->videoSearch())
                                         : m_page->captureSearch();
        m_page->tabs()->setCurrentWidget(search);
        setDay(search, QTime(0, 0), QTime(23, 59, 59));
        // Both channels of the device: two captures or three videos, so at least one file is left
        // once the first is gone.
        clickTree({"G", "Cam"});
        QTest::mouseClick(search->searchButton(), Qt::LeftButton);
        const QStringList found = search->view()->files();
        QVERIFY(found.size() >= 2);

        // Another program takes the first file away; the grid still shows it.
        const QString gone = found.at(0);
        QVERIFY(QFile::remove(gone));
        QTest::mouseDClick(search->view(), Qt::LeftButton, Qt::NoModifier,
                           search->view()->cellRect(0).center());
        // Exactly one toast, although a double click also brings an ordinary press and release.
        QCOMPARE(takeToasts(), QStringList{languageText(1082)});
        QVERIFY(opened.isEmpty());
        // A missing picture must not bring up the viewer at all.
        if (!video)
            QVERIFY(!m_page->captureSearch()->pictureViewer());
        // Waits for the entry to go, as the grid may be updated only after the click has been
        // handled.
        QTRY_VERIFY(!search->view()->files().contains(gone));
        QCOMPARE(search->view()->files().size(), found.size() - 1);

        // The next one opens; then it too goes while its picture is shown,
        // and a click on it says so rather than showing a stale picture.
        const QString next = search->view()->files().at(0);
        QTest::mouseDClick(search->view(), Qt::LeftButton, Qt::NoModifier,
                           search->view()->cellRect(0).center());
        QVERIFY(takeToasts().isEmpty());
        if (video) {
            QCOMPARE(opened, QStringList{next});
        } else {
            Widget_Menu_OpenPicture *viewer = m_page->captureSearch()->pictureViewer();
            QVERIFY(viewer && viewer->isVisible());
            QCOMPARE(viewer->pictureFile(), next);
            QVERIFY(QFile::remove(next));
            // A single click suffices while the viewer is open, since it then follows the
            // selection.
            QTest::mouseClick(search->view(), Qt::LeftButton, Qt::NoModifier,
                              search->view()->cellRect(0).center());
            QCOMPARE(takeToasts(), QStringList{languageText(1082)});
            QCOMPARE(viewer->pictureFile(), next);
            QTRY_VERIFY(!search->view()->files().contains(next));
            viewer->window()->hide();
            // The picture's second file is already gone from the disk and the grid, so the
            // deletion below is run for the video alone.
            return;
        }

        // Deleting a file that is already gone is no failure: it leaves the
        // grid without a word.
        QVERIFY(QFile::remove(next));
        // 0 answers the question with yes; the -1 used in other tests is no.
        Dialog_Base::setExecHook([](Dialog_Base *) { return 0; });
        QTest::mouseClick(search->view(), Qt::LeftButton, Qt::NoModifier,
                          search->view()->cellRect(0).center());
        QTest::mouseClick(m_page->deleteButton(), Qt::LeftButton);
        QVERIFY(takeToasts().isEmpty());
        QVERIFY(!search->view()->files().contains(next));
    }

    void deleteQuestionNamesFilesOpenInLocalPlayback_data()
    {
        // Of the videos, c1's morning and evening files are open in local
        // playback, c2's is not.
        QTest::addColumn<QList<int>>("selected");
        // The number of the text put in front of the question, or 0 for none. The numbers in
        // "selected" are positions in m_videos.
        QTest::addColumn<int>("start");
        QTest::newRow("one open file: 106") << QList<int>{0} << 106;
        QTest::newRow("one file not open: no start") << QList<int>{1} << 0;
        QTest::newRow("all of several open: 104") << QList<int>{0, 2} << 104;
        QTest::newRow("some of several open: 105") << QList<int>{0, 1, 2} << 105;
    }

    void deleteQuestionNamesFilesOpenInLocalPlayback()
    {
        QFETCH(QList<int>, selected);
        QFETCH(int, start);
        LULocalRecordFileInfosMng *index = Service::getLocalRecordFileInfosMng();
        QList<LocalRecordFileEntry> rows;
        // The index and the tree outlive the test, so its slots and rows are taken out on every
        // way out, and the tree is reloaded to forget the files.
        const auto forget = qScopeGuard([&] {
            LUTreeModel::instance()->clearSlots();
            for (const LocalRecordFileEntry &entry : index->fileInfos()) {
                if (m_videos.contains(entry.filePath))
                    index->removeFileInfo(entry);
            }
            LUTreeModel::instance()->reload();
        });
        for (const QString &path : std::as_const(m_videos)) {
            FileSearch::NameFields fields;
            // The IDs and the time come from the file's own name, so each row agrees with the file
            // it stands for.
            QVERIFY(FileSearch::parseName(QFileInfo(path).fileName(), &fields));
            LocalRecordFileEntry row;
            row.GroupDevId = fields.groupDeviceId;
            row.ChannelId = fields.channelId;
            row.filePath = path;
            row.SaveTime = row.StartTime =
                QDateTime::fromString(fields.time, QStringLiteral("yyyyMMddhhmmss"));
            row.EndTime = row.StartTime.addSecs(60);
            row.closed = true;
            QVERIFY(index->addFileInfo(row));
            rows << row;
        }
        LUTreeModel *tree = LUTreeModel::instance();
        // The rows were added behind the tree's back; it has to read them before the channel's day
        // can be loaded.
        tree->reload();
        LUGroupChannel *c1 = nullptr;
        for (LUGroup *root : tree->roots())
            for (LUGroupDevice *device : root->groupDevices())
                for (LUGroupChannel *node : device->channels())
                    if (node->ID == rows.first().ChannelId)
                        c1 = node;
        // The playback tree has nodes of its own, so the channel is found by its ID rather than
        // taken from the groups model. The first row belongs to c1.
        QVERIFY(c1);
        QVERIFY(tree->addChosenChannel(c1));
        tree->loadChannelDay(c1, m_morning.date(), 0);
        // Loading the day of c1 opens its morning and evening files; c2 was not chosen, so its
        // file does not count.
        QCOMPARE(tree->countOpenedFiles(m_videos), 2);

        FileSearchWidget *videos = m_page->videoSearch();
        m_page->tabs()->setCurrentWidget(videos);
        setDay(videos, QTime(0, 0), QTime(23, 59, 59));
        clickTree({"G", "Cam"});
        QTest::mouseClick(videos->searchButton(), Qt::LeftButton);
        // The first click selects one file alone; the later ones hold Ctrl and add to it.
        Qt::KeyboardModifiers modifier = Qt::NoModifier;
        for (int n : std::as_const(selected)) {
            // The grid has its own order, so the cell is looked up by path.
            const QRect cell = videos->view()->cellRect(videos->view()->files().indexOf(m_videos.at(n)));
            QTest::mouseClick(videos->view(), Qt::LeftButton, modifier, cell.center());
            modifier = Qt::ControlModifier;
        }
        QCOMPARE(videos->view()->selectedFiles().size(), selected.size());

        QString question;
        Dialog_Base::setExecHook([&](Dialog_Base *dialog) {
            if (auto *box = dialog->findChild<Widget_ConfirmBox *>())
                question = box->messageLabel()->text();
            return -1;
        });
        QTest::mouseClick(m_page->deleteButton(), Qt::LeftButton);
        // For the row {0, 2} this is text 104 followed by text 107 with the number 2; for {1} it
        // is text 107 alone.
        const QString expected = (start ? languageText(start) : QString()) +
                                 languageText(107).arg(selected.size());
        QCOMPARE(question, expected);
        // "No" keeps every file, open or not.
        for (const QString &path : std::as_const(m_videos))
            QVERIFY(QFile::exists(path));
        QCOMPARE(videos->view()->files().size(), 3);
    }

    void deleteAsksAndRefusesFilesInWriting_data()
    {
        QTest::addColumn<bool>("scheduled");
        QTest::newRow("scheduled record open in the index") << true;
        // A live or alarm record, a clip or a download: its writer holds it.
        QTest::newRow("file held by its writer") << false;
    }

    // A file counts as being written either through an open entry in the record index or through a
    // Hold of its writer. Both have to lead to the same refusal, while the other selected file is
    // still deleted.
    void deleteAsksAndRefusesFilesInWriting()
    {
        QFETCH(bool, scheduled);
        FileSearchWidget *videos = m_page->videoSearch();
        m_page->tabs()->setCurrentWidget(videos);
        setDay(videos, QTime(0, 0), QTime(23, 59, 59));
        clickTree({"G", "Cam"});
        QTest::mouseClick(videos->searchButton(), Qt::LeftButton);
        QCOMPARE(videos->view()->files().size(), 3);

        // The first file is still being recorded.
        const QString writing = videos->view()->files().at(0);
        FilesInWriting::Hold writer;
        LULocalRecordFileInfosMng *index = Service::getLocalRecordFileInfosMng();
        QVERIFY(index);
        LocalRecordFileEntry open;
        // In the unscheduled case "open" stays an empty entry with key 0, which the index refuses
        // to remove, so the guard does no harm there.
        const auto forget = qScopeGuard([&] { index->removeFileInfo(open); });
        if (scheduled) {
            // The entry is never closed, and that is what marks the file as still being recorded.
            open = index->createFileInfo(channel({"G", "Cam", "c1"}), writing);
            QVERIFY(open.key != 0);
        } else {
            // Spelled as a writer may spell it.
            writer.hold(QFileInfo(writing).absolutePath() + QStringLiteral("/../") +
                        QFileInfo(writing).dir().dirName() + QLatin1Char('/') +
                        QFileInfo(writing).fileName());
        }

        QStringList questions;
        int answer = -1;
        Dialog_Base::setExecHook([&](Dialog_Base *dialog) {
            for (const QLabel *label : dialog->findChildren<QLabel *>())
                questions << label->text();
            // Read through a reference at each call, so the test turns the no into a yes below
            // without setting a new hook.
            return answer;
        });
        const QRect first = videos->view()->cellRect(0);
        const QRect second = videos->view()->cellRect(1);
        QTest::mouseClick(videos->view(), Qt::LeftButton, Qt::NoModifier, first.center());
        QTest::mouseClick(videos->view(), Qt::LeftButton, Qt::ControlModifier, second.center());
        QTest::mouseClick(m_page->deleteButton(), Qt::LeftButton);
        // The question counts both files, including the one that will be refused: the refusal
        // comes only after the yes.
        QVERIFY(questions.join('\n').contains(languageText(107).arg(2)));
        QCOMPARE(videos->view()->files().size(), 3);

        answer = 0;
        const QString removable = videos->view()->files().at(1);
        // The "no" left both files selected, so the same button now acts on the same two.
        QTest::mouseClick(m_page->deleteButton(), Qt::LeftButton);
        // One toast for the refused file, and none for the deleted one.
        QCOMPARE(takeToasts(), QStringList{languageText(765)});
        QVERIFY(QFile::exists(writing));
        QVERIFY(!QFile::exists(removable));
        QCOMPARE(videos->view()->files().size(), 2);
        QVERIFY(videos->view()->files().contains(writing));

        if (scheduled)
            return;
        // Once its writer lets go, the file goes like any other.
        writer.release();
        // The grid has lost a file since, so the place of this one is looked up again.
        QTest::mouseClick(videos->view(), Qt::LeftButton, Qt::NoModifier,
                          videos->view()->cellRect(videos->view()->files().indexOf(writing)).center());
        QTest::mouseClick(m_page->deleteButton(), Qt::LeftButton);
        // The same file under the same question: only the released hold makes the difference.
        QVERIFY(takeToasts().isEmpty());
        QVERIFY(!QFile::exists(writing));
    }
};

OCELLUS_TEST_MAIN(TstFileManagement)

#include "tst_filemanagement.moc"
