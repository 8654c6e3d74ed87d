// Users and the log in the composed client: the super user adds an
// operator who may watch one channel and read the log; logged in as him,
// the live view opens that channel and refuses the next, the users page
// offers no Add, and the log shows his own search first and keeps it in a
// backup that reads back the same.
#include "support/scenario/scenarioclient.h"
#include "support/toasts.h"

#include "accounts/lurightlistwidget.h"
#include "accounts/widget_account_add.h"
#include "accounts/widget_accountmanagement.h"
#include "accounts/widget_log.h"
#include "core/inputbounds.h"
#include "core/languagetable.h"
#include "data/lugroupchannel.h"
#include "data/lugroupsmodel.h"
#include "livepreview/previewvideoframe.h"
#include "liveview/luvideoscreen.h"
#include "liveview/mainviewtree.h"
#include "liveview/widget_mainview.h"
#include "mainwindow/window_main.h"
#include "widgets/dialog_base.h"
#include "widgets/lucombobox.h"
#include "widgets/lutableview.h"
#include "widgets/tabpage.h"
#include "widgets/widget_playback_grouptree.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressDialog>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

namespace {

// The account spans three steps: addOperator types it into the editor, logInAsOperator signs in
// with it, and the users table and the log's user column are compared with the name.
const QString Operator = QStringLiteral("op1");
const QString OperatorPassword = QStringLiteral("op1pass1");
// Bounds the waits for live video and the log search; the plain QTRY checks keep Qt Test's default
// of five seconds.
constexpr int TimeoutMs = 20000;

// Descends one level per text of PATH, taking the first item whose column 0 matches exactly. For
// {"Demo", "Demo DVR", "Channel 1"} it looks among the top-level items, then among Demo's
// children, then among Demo DVR's. A text without a match gives null, and so does an empty path.
QTreeWidgetItem *treeItem(QTreeWidget *tree, const QStringList &path)
{
    QTreeWidgetItem *item = nullptr;
    for (const QString &text : path) {
        QTreeWidgetItem *next = nullptr;
        // A null item stands for the root, whose children a QTreeWidget hands out through its
        // topLevel calls.
        const int count = item ? item->childCount() : tree->topLevelItemCount();
        for (int i = 0; i < count && !next; ++i) {
            QTreeWidgetItem *child = item ? item->child(i) : tree->topLevelItem(i);
            if (child->text(0) == text)
                next = child;
        }
        if (!next)
            return nullptr;
        item = next;
    }
    return item;
}

// A click on the tick box at the left of a row of the rights list.
void clickTick(QListWidget *list, int row)
{
    // visualItemRect answers in viewport coordinates, so the click must go to the viewport and not
    // to the list itself. Ten pixels in from the left edge is meant to land on the tick box and
    // not on the text.
    const QRect rect = list->visualItemRect(list->item(row));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      QPoint(rect.left() + 10, rect.center().y()));
}

// The editor as the operator fills it: an operator named op1 with live
// view on the DVR's first channel only, the log right, nothing else.
int addOperator(Dialog_Base *dialog)
{
    auto *editor = qobject_cast<Widget_Account_Add *>(dialog->contentWidget());
    if (!editor)
        return RESULT_CANCEL;
    // The type is found by its text in the client's language, so the test does not depend on the
    // order of the entries.
    editor->typeCombo()->setCurrentIndex(editor->typeCombo()->findText(languageText(790)));
    QTest::keyClicks(editor->nameEdit(), Operator);
    QTest::keyClicks(editor->passwordEdit(), OperatorPassword);
    QTest::keyClicks(editor->confirmEdit(), OperatorPassword);
    LuRightListWidget *rights = editor->rightList();
    // The loop just clears ticks: it remembers the row of text 793 (live view), leaves that of
    // text 791 (the log) as it stands, and clicks every other ticked row off. The operator
    // therefore has the log right because the editor offers it ticked.
    int liveRow = -1;
    for (int row = 0; row < rights->count(); ++row) {
        const QString text = rights->item(row)->text();
        if (text == languageText(793))
            liveRow = row;
        else if (text != languageText(791) && rights->item(row)->checkState() != Qt::Unchecked)
            clickTick(rights, row);
    }
    // A cancel here does not fail the test at once; it shows up in the caller, whose wait for op1
    // in the users table runs out.
    if (liveRow < 0)
        return RESULT_CANCEL;
    // Live view is made the current right before the tree is touched, so the channel ticks below
    // are set with that row selected.
    rights->setCurrentRow(liveRow);
    QTreeWidgetItem *group = treeItem(editor->rightTree(), {"Demo"});
    QTreeWidgetItem *first = treeItem(editor->rightTree(), {"Demo", "Demo DVR", "Channel 1"});
    if (!group || !first)
        return RESULT_CANCEL;
    // The group is cleared before the channel is ticked. In the other order, a group tick that
    // spreads to its children would take the channel's tick away again.
    group->setCheckState(0, Qt::Unchecked);
    first->setCheckState(0, Qt::Checked);
    QTest::mouseClick(editor->saveButton(), Qt::LeftButton);
    // mouseClick delivers its events before it returns, so the result read here is the one the
    // save button left behind.
    return dialog->result();
}

// Fills in the login dialog by widget type: the first combo box takes the name, the first line
// edit the password, and the first button is pressed. It thus relies on the order of the dialog's
// children.
int logInAsOperator(Dialog_Base *dialog)
{
    auto *name = dialog->contentWidget()->findChild<LuComboBox *>();
    auto *password = dialog->contentWidget()->findChild<QLineEdit *>();
    const QList<QPushButton *> buttons = dialog->contentWidget()->findChildren<QPushButton *>();
    if (!name || !password || buttons.isEmpty())
        return RESULT_CANCEL;
    name->setCurrentText(Operator);
    QTest::keyClicks(password, OperatorPassword);
    QTest::mouseClick(buttons.first(), Qt::LeftButton);
    return dialog->result();
}

// The display texts of one column, top to bottom, as a snapshot that later changes to the model do
// not touch. An empty model gives an empty list.
QStringList column(const QAbstractItemModel *model, int column)
{
    QStringList texts;
    for (int row = 0; row < model->rowCount(); ++row)
        texts << model->index(row, column).data().toString();
    return texts;
}

} // namespace

// Qt Test runs the slots in the order they are declared, and these build on one another: the
// operator must exist before he logs in, his live view leaves the entry the log test looks for,
// and the last test uses the log page and rows the third one left open.
class TestScenarioAccounts : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup() { m_client.saveShotsIfFailed(); }
    void cleanupTestCase() { m_client.finish(); }

    void superUserAddsAnOperator();
    void operatorWatchesOnlyHisChannel();
    void operatorSearchesAndBacksUpTheLog();
    void hostileBackupShowsProgressAndEnds();

private:
    ScenarioClient m_client;
};

void TestScenarioAccounts::initTestCase()
{
    QVERIFY2(m_client.startFleet(), qPrintable(m_client.error()));
    QVERIFY2(m_client.start(), qPrintable(m_client.error()));
}

void TestScenarioAccounts::superUserAddsAnOperator()
{
    QVERIFY(m_client.clickTile(Widget_ControlPanel::Tile::Account));
    QTRY_VERIFY(m_client.page(ViewType::Account));
    auto *users = qobject_cast<Widget_AccountManagement *>(m_client.page(ViewType::Account));
    QVERIFY(users);
    // The answer is registered before the click, because a dialog that runs its own event loop
    // keeps the click from returning until it is answered.
    m_client.answerNext(QStringLiteral("Widget_Account_Add"), addOperator);
    QTest::mouseClick(users->addButton(), Qt::LeftButton);
    QTRY_VERIFY(column(users->table()->model(), 1).contains(Operator));
}

void TestScenarioAccounts::operatorWatchesOnlyHisChannel()
{
    m_client.answerNext(QStringLiteral("Widget_Account_Login"), logInAsOperator);
    m_client.mainWindow()->menuAction(1329)->trigger();
    // The users page now lists him alone and offers no Add.
    auto *users = qobject_cast<Widget_AccountManagement *>(m_client.page(ViewType::Account));
    QVERIFY(users);
    // The whole column is compared, so any other user still listed fails it. Waiting for it also
    // makes sure the login has taken effect before the Add button is checked.
    QTRY_COMPARE(column(users->table()->model(), 1), QStringList{Operator});
    QVERIFY(!users->addButton()->isEnabled());

    QVERIFY(m_client.clickTile(Widget_ControlPanel::Tile::MainView));
    QTRY_VERIFY(m_client.page(ViewType::MainView));
    auto *live = qobject_cast<Widget_MainView *>(m_client.page(ViewType::MainView));
    QTRY_VERIFY_WITH_TIMEOUT(ScenarioClient::channelOnline(live, {"Demo", "Demo DVR", "Channel 1"}),
                             TimeoutMs);
    QVERIFY(ScenarioClient::doubleClickRow(live->tree(), {"Demo", "Demo DVR", "Channel 1"}));
    QTRY_VERIFY_WITH_TIMEOUT(
        ScenarioClient::frameShowing(*live->screen(), QStringLiteral("Channel 1")), TimeoutMs);
    // A frame with the channel's title could still hold a frozen picture, so movement is checked
    // separately.
    QVERIFY(ScenarioClient::pictureMoves(
        ScenarioClient::frameShowing(*live->screen(), QStringLiteral("Channel 1")), TimeoutMs));
    // His channel shown: Record and Capture stay off, and their tips name
    // the rights he lacks.
    const auto namesRight = [](const QToolButton *tool, int rightText) {
        // Text 93700 is a pattern whose placeholder takes the right's name; the tool must be off
        // and its tip must contain the filled-in sentence.
        return !tool->isEnabled() &&
               tool->toolTip().contains(languageText(93700).arg(languageText(rightText)));
    };
    QTRY_VERIFY2(namesRight(live->captureButton(), 801),
                 qPrintable(live->captureButton()->toolTip()));
    QVERIFY2(namesRight(live->recordButton(), 784), qPrintable(live->recordButton()->toolTip()));
    // A refused channel is refused at the double click: nothing opens, and
    // he is told which channel lacks which right.
    testsupport::closeToasts();
    QVERIFY(ScenarioClient::doubleClickRow(live->tree(), {"Demo", "Demo DVR", "Channel 2"}));
    // Assembled from the same language texts as the client's message, so the test must match its
    // wording and spacing exactly: prefix, channel, refusal, then the missing right (793, live
    // view).
    const QString refused = languageText(576) + QStringLiteral("Channel 2 ") + languageText(1482) +
                            QLatin1Char(' ') + languageText(93700).arg(languageText(793));
    QTRY_VERIFY2(testsupport::toasts().contains(refused),
                 qPrintable(testsupport::toasts().join(u'|')));
    // Checked after the toast has appeared, when the refusal is known to have been handled;
    // earlier, a missing frame would prove nothing.
    QVERIFY(!ScenarioClient::frameShowing(*live->screen(), QStringLiteral("Channel 2")));
    QVERIFY(ScenarioClient::doubleClickRow(live->tree(), {"Demo", "Demo NVR", "Channel 1"}));
    // The NVR's channel is also called "Channel 1", so a search by title could not tell it from
    // the DVR's. Counting the frames that hold a channel does: one is his, a second would be the
    // NVR's.
    int open = 0;
    for (PreviewVideoFrame *frame : live->screen()->frames())
        open += frame->channel() ? 1 : 0;
    QCOMPARE(open, 1);
}

void TestScenarioAccounts::operatorSearchesAndBacksUpTheLog()
{
    QVERIFY(m_client.clickTile(Widget_ControlPanel::Tile::Log));
    QTRY_VERIFY(m_client.page(ViewType::Log));
    auto *log = qobject_cast<Widget_Log *>(m_client.page(ViewType::Log));
    QVERIFY(log);
    // The operation log of today.
    log->logTypeCombo()->setCurrentIndex(1);
    QTest::mouseClick(log->searchButton(), Qt::LeftButton);
    const QAbstractItemModel *rows = log->table()->model();
    // Two rows are the least that can hold both entries checked below, the search itself and the
    // start of live view.
    QTRY_VERIFY_WITH_TIMEOUT(rows->rowCount() >= 2, TimeoutMs);
    const int eventColumn = 2;
    const QStringList events = column(rows, eventColumn);
    QVERIFY2(events.first().contains(QStringLiteral("Log Query")), qPrintable(events.join(u',')));
    QVERIFY2(events.contains(QStringLiteral("Start Live View")), qPrintable(events.join(u',')));
    const QStringList users = column(rows, 3);
    // Every row must be his; the wait above rules out an empty list, for which this would hold as
    // well.
    QVERIFY2(users.count(Operator) == users.size(), qPrintable(users.join(u',')));

    // Given without an extension; the page is expected to add ".xml", which the check after the
    // backup looks for.
    const QString backup = QDir::home().absoluteFilePath(QStringLiteral("today"));
    m_client.answerNext(QStringLiteral("QFileDialog"), [backup](Dialog_Base *dialog) {
        qobject_cast<QFileDialog *>(dialog->contentWidget())->selectFile(backup);
        return 1;
    });
    QTest::mouseClick(log->backupButton(), Qt::LeftButton);
    QTRY_VERIFY(QFileInfo::exists(backup + QStringLiteral(".xml")));

    const QStringList searched = column(rows, eventColumn);
    m_client.answerNext(QStringLiteral("QFileDialog"), [backup](Dialog_Base *dialog) {
        qobject_cast<QFileDialog *>(dialog->contentWidget())
            ->selectFile(backup + QStringLiteral(".xml"));
        return 1;
    });
    QTest::mouseClick(log->importButton(), Qt::LeftButton);
    QTRY_COMPARE(column(rows, eventColumn), searched);
}

// A backup past the bound of entries, large enough that its reading
// shows the progress dialog: cancelled, the chooser comes back and the
// table stays; read to its end, a message names the bound. The client's
// thread serves its events throughout.
void TestScenarioAccounts::hostileBackupShowsProgressAndEnds()
{
    auto *log = qobject_cast<Widget_Log *>(m_client.page(ViewType::Log));
    QVERIFY(log);
    const QAbstractItemModel *rows = log->table()->model();
    const QStringList shown = column(rows, 2);
    const QString path = QDir::home().absoluteFilePath(QStringLiteral("hostile.xml"));
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("<Logs>");
        // Each entry is 255 bytes: 58 up to the content, 180 of filler and 17 to close it. With a
        // bound of 250000, the loop's <= writes 250001 entries, about 64 MB, one more than is
        // allowed.
        const QByteArray entry = "<Log><HappenTime>2026-12-14 08:00:00</HappenTime><Content>" +
                                 QByteArray(180, 'c') + "</Content></Log>\n";
        for (qint64 i = 0; i <= InputBounds::LogBackup::MaxEntries; ++i)
            file.write(entry);
        file.write("</Logs>");
    }
    const auto choose = [this, path] {
        m_client.answerNext(QStringLiteral("QFileDialog"), [path](Dialog_Base *dialog) {
            qobject_cast<QFileDialog *>(dialog->contentWidget())->selectFile(path);
            return 1;
        });
    };
    // Counts choosers over the client's whole run, so the checks compare differences and not
    // totals.
    const auto choosers = [this] {
        return int(m_client.dialogsSeen().count(QStringLiteral("QFileDialog")));
    };

    // The click runs the reading in a loop of its own; the watcher runs in it.
    int beats = 0;
    // Counts timer ticks that found a visible progress dialog, not dialogs. Cancel is pressed on
    // the third, so the dialog has stayed up for at least two intervals of 20 ms.
    int progressShown = 0;
    bool cancelPressed = false;
    QTimer watcher;
    connect(&watcher, &QTimer::timeout, this, [&] {
        ++beats;
        for (QWidget *window : QApplication::topLevelWidgets()) {
            auto *progress = qobject_cast<QProgressDialog *>(window);
            if (!progress || !progress->isVisible())
                continue;
            ++progressShown;
            if (cancelPressed || progressShown < 3)
                continue;
            // Set before the click, so that a tick arriving while the click is handled does not
            // press Cancel again.
            cancelPressed = true;
            if (auto *cancel = progress->findChild<QPushButton *>())
                QTest::mouseClick(cancel, Qt::LeftButton);
        }
    });
    watcher.start(20);
    // Two more choosers are expected: the one choose() answers with the file, and the one that
    // comes back after the reading ends.
    int before = choosers();
    choose();
    QTest::mouseClick(log->importButton(), Qt::LeftButton);
    QVERIFY(progressShown > 0);
    QVERIFY(cancelPressed);
    // Cancelled: the chooser came back (and was cancelled), nothing changed.
    QCOMPARE(choosers(), before + 2);
    QCOMPARE(column(rows, 2), shown);

    cancelPressed = true; // read to the end this time
    beats = 0;
    before = choosers();
    choose();
    QTest::mouseClick(log->importButton(), Qt::LeftButton);
    watcher.stop();
    // The ticks were counted from zero for this reading and the timer stopped right after it, so
    // more than one means the event loop kept running while the file was read.
    QVERIFY(beats > 1);
    QTRY_VERIFY2(testsupport::toasts().join(u'|').contains(
                     QStringLiteral("holds more than 250000 entries")),
                 qPrintable(testsupport::toasts().join(u'|')));
    QCOMPARE(choosers(), before + 2);
    QCOMPARE(column(rows, 2), shown);
    QFile::remove(path);
}

OCELLUS_SCENARIO_MAIN(TestScenarioAccounts)

#include "tst_scenario_accounts.moc"
