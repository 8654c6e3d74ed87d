// The log page over a real database and the running log writer: the filter
// cascades, the search that waits for its own entry, and the backup files
// written and shown again, also when they are hostile.
#include "accountsfixture.h"
#include "support/testhome.h"
#include "support/scriptedprompt.h"
#include "support/toasts.h"
#include "support/usersfixture.h"

#include "accounts/widget_log.h"
#include "core/inputbounds.h"
#include "core/languagetable.h"
#include "data/dataservices.h"
#include "data/logbackupfile.h"
#include "data/logtypecatalogue.h"
#include "data/lulog.h"
#include "data/lulogsmodel.h"
#include "data/lulogstruct.h"
#include "data/lulogwriter.h"
#include "data/luuser.h"
#include "data/luusersmodel.h"
#include "data/luusertable.h"
#include "widgets/dialog_base.h"
#include "widgets/lucombobox.h"
#include "widgets/ludatetimeedit.h"
#include "widgets/lutableview.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QHelpEvent>
#include <QPushButton>
#include <QTemporaryDir>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QToolTip>

#include <memory>

namespace {

// Password of the users that init adds, kept here because a test logs op in with it later.
const QString LogPassword = QStringLiteral("secret1");

// Puts index and state into one short text, so that three boxes can be compared at once: index 1
// and enabled gives "1e", index 0 and disabled gives "0d".
QString comboState(const LuComboBox *box)
{
    return QString::number(box->currentIndex()) + (box->isEnabled() ? "e" : "d");
}

// Makes a record on the heap. The tests hand it to the page's model and do not delete it
// themselves.
LULogStruct *record(const QString &time, const QString &content, const QString &user,
                    const QString &group = {}, const QString &device = {},
                    const QString &channel = {})
{
    auto *log = new LULogStruct;
    log->happenTime = time;
    log->contentText = content;
    log->userName = user;
    log->groupName = group;
    log->groupDeviceName = device;
    log->groupChannelName = channel;
    return log;
}

// Reads the cells through the model's display data, so two results compare by what the table shows
// and not by the records behind it. A row becomes one text with its cells joined by a bar.
QStringList shownRows(const LULogsModel *model)
{
    QStringList rows;
    for (int r = 0; r < model->rowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < model->columnCount(); ++c)
            cells << model->index(r, c).data().toString();
        rows << cells.join(QLatin1Char('|'));
    }
    return rows;
}

// A failed QVERIFY returns from this helper alone: the test is marked as failed but its caller
// goes on. The file is closed on return, so its content is complete when the page opens it.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

QByteArray logsDocument(const QByteArray &inside)
{
    return "<?xml version='1.0' encoding='UTF-8'?>\n<Logs>" + inside + "</Logs>\n";
}

} // namespace

// Runs the page against real tables, models and the writer thread. File dialogs are answered by a
// hook that chooseFile installs, so the tests call the page's slots directly and look at the model
// once they return.
class TestLogPage : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void cascades_data();
    void cascades();
    void allGroupsResetsTheLists();
    void searchWaitsForItsOwnEntry();
    void startAfterEndFindsNothing();
    void enterSearchesOnlyWithTheLogRight_data();
    void enterSearchesOnlyWithTheLogRight();
    void listsFollowUsersAndGroups();

    void backupNames_data();
    void backupNames();
    void backupRoundTrip();
    void backupThatCannotBeWritten();
    void viewReadsWhatItCan_data();
    void viewReadsWhatItCan();
    void viewOfHostileFiles_data();
    void viewOfHostileFiles();
    void readingCanBeCancelled();
    void pageStaysResponsiveWhileReading();
    void cutCellTipsItsWholeText_data();
    void cutCellTipsItsWholeText();

private:
    // Answers the next file dialog with this path (empty: cancel); the
    // dialog shown again after that is cancelled.
    void chooseFile(const QString &path);
    void search(Widget_Log &page);
    void showRecords(Widget_Log &page, const QList<LULogStruct *> &logs);

    // One folder for the whole run; the tests keep apart by their file names.
    QTemporaryDir m_dir;
    // Number of file dialogs the hook of chooseFile has seen since its last call; it tells whether
    // the page asked again after a refusal.
    int m_choosersShown = 0;
    qint64 m_group = 0;
    std::unique_ptr<AccountsFixture::Models> m_models;
};

void TestLogPage::initTestCase()
{
    UsersFixture::setUp();
    // Set before init starts the first writer. Searches wait for the writer to store their entry,
    // so a long interval would slow the tests down.
    LULogWriter::setFlushInterval(50);
    QVERIFY(m_dir.isValid());
}

// Sets up in the order the parts need: empty tables, then rows, then the models that read them,
// then the current user, and the writer at the end. Index 1 in the group, device and channel boxes
// stands for G1, Demo DVR and DVR-1.
void TestLogPage::init()
{
    using namespace AccountsFixture;
    m_models.reset();
    AccountsFixture::reset();
    // The pointers own the loaded objects alone; the rows stay in the table when they go.
    std::unique_ptr<LUUser> root(UsersFixture::addUser("root", LogPassword, 0));
    std::unique_ptr<LUUser> op(UsersFixture::addUser("op", LogPassword, 2, root->ID));
    const qint64 dvr = addDevice("Demo DVR", 2);
    m_group = addGroup("G1", 0);
    const qint64 node = addGroupDevice(m_group, dvr, "Demo DVR");
    addChannel(node, "DVR-1", 0);
    addChannel(node, "DVR-2", 1);
    m_models = std::make_unique<Models>();
    // Comes after the models, because loginAs reloads the users model and skips that step when
    // there is none.
    loginAs("root");
    LULogWriter::startThread();
}

// Undoes init from the end: the writer stops before the models are destroyed.
void TestLogPage::cleanup()
{
    // The hook holds a pointer to this object and the path of the finished test, so it must not
    // answer dialogs of the next one.
    Dialog_Base::setExecHook({});
    testsupport::closeToasts();
    LULogWriter::stopThread();
    m_models.reset();
}

void TestLogPage::cleanupTestCase()
{
    // After a normal cleanup the writer has already stopped and this does nothing.
    if (LULogWriter::isThreadRunning())
        LULogWriter::stopThread();
}

// The hook takes the place of running the dialog, so no test waits for a user. It returns 1 for
// accepted and 0 for cancelled.
void TestLogPage::chooseFile(const QString &path)
{
    m_choosersShown = 0;
    Dialog_Base::setExecHook([this, path](Dialog_Base *dialog) {
        auto *files = qobject_cast<QFileDialog *>(dialog->contentWidget());
        // The order of the conditions matters: a dialog that is no file dialog is cancelled
        // without being counted. The first file dialog compares 0 > 0 and gets the path; the
        // second compares 1 > 0 and is cancelled, which ends a page that asks again after a
        // refused file. The counter is then 2.
        if (!files || path.isEmpty() || m_choosersShown++ > 0)
            return 0;
        files->selectFile(path);
        return 1;
    });
}

void TestLogPage::search(Widget_Log &page)
{
    // The spy exists before the click, so a signal sent during the click is not missed.
    QSignalSpy searched(&page, &Widget_Log::searched);
    page.searchButton()->click();
    QTRY_COMPARE_WITH_TIMEOUT(searched.count(), 1, 10000);
}

// Fills the table directly, without a search and its log entry.
void TestLogPage::showRecords(Widget_Log &page, const QList<LULogStruct *> &logs)
{
    page.model()->setLogs(logs);
}

// The mask in the row names has 1 for the group, 2 for the device and 4 for the channel. Mask 3
// therefore keeps group and device at index 1 and enabled, and puts the channel back to index 0
// and disabled: "1e1e0d".
void TestLogPage::cascades_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("minor");
    QTest::addColumn<int>("kindAfter"); // -1: the kind stays
    QTest::addColumn<QString>("filters"); // group, device, channel: index, enabled

    // Every filter is chosen under a type that allows all three, then the
    // type (or the kind) changes.
    QTest::newRow("alarm log, all types: mask 1") << 0 << 0 << -1 << "1e0d0d";
    QTest::newRow("operation log, mask 3") << 1 << 1 << -1 << "1e1e0d";
    // Type 2 is also the one chosen first, so this row picks it again and expects the three
    // choices to survive.
    QTest::newRow("alarm log, mask 7") << 0 << 2 << -1 << "1e1e1e";
    QTest::newRow("operation log, mask 0") << 1 << 13 << -1 << "0d0d0d";
    QTest::newRow("to the system log") << 0 << 2 << 2 << "0d0d0d";
    // A change of kind drops the choice of the group too: it is enabled but back at index 0, where
    // a change of type with mask 1 keeps it at 1.
    QTest::newRow("back to the operation log") << 0 << 2 << 1 << "0e0d0d";
}

void TestLogPage::cascades()
{
    QFETCH(int, kind);
    QFETCH(int, minor);
    QFETCH(int, kindAfter);
    QFETCH(QString, filters);
    Widget_Log page;
    // Sets the box and then calls the page's handler by hand, so the cascade runs as if a user had
    // picked the entry.
    auto choose = [](LuComboBox *box, int index, auto handler) {
        box->setCurrentIndex(index);
        handler(index);
    };
    choose(page.logTypeCombo(), kind, [&](int i) { page.logTypeCurrentIndexChangedRes(i); });
    QCOMPARE(page.minorTypeCombo()->count(),
             int(LogTypeCatalogue::instance()->logTypeNames(kind).size()));
    // Position of a type with mask 7: 2 in the alarm log and 3 in the operation log.
    const int allFilters = kind == 0 ? 2 : 3;
    choose(page.minorTypeCombo(), allFilters,
           [&](int i) { page.logSubTypeCurrentIndexChangedRes(i); });
    choose(page.groupCombo(), 1, [&](int i) { page.groupCurrentIndexChangedRes(i); });
    choose(page.groupDeviceCombo(), 1, [&](int i) { page.groupDeviceCurrentIndexChangedRes(i); });
    // No handler is called for the channel, since no other list depends on it.
    page.groupChannelCombo()->setCurrentIndex(1);
    // Makes sure that there is something to lose: without it, a row that expects index 0 could
    // pass because nothing had been chosen.
    QCOMPARE(comboState(page.groupCombo()) + comboState(page.groupDeviceCombo()) +
                 comboState(page.groupChannelCombo()),
             QStringLiteral("1e1e1e"));
    // A row changes either the kind or the type. When the kind changes, the minor column is not
    // used.
    if (kindAfter >= 0)
        choose(page.logTypeCombo(), kindAfter,
               [&](int i) { page.logTypeCurrentIndexChangedRes(i); });
    else
        choose(page.minorTypeCombo(), minor,
               [&](int i) { page.logSubTypeCurrentIndexChangedRes(i); });
    QCOMPARE(comboState(page.groupCombo()) + comboState(page.groupDeviceCombo()) +
                 comboState(page.groupChannelCombo()),
             filters);
}

void TestLogPage::allGroupsResetsTheLists()
{
    Widget_Log page;
    page.groupCombo()->setCurrentIndex(1);
    page.groupCurrentIndexChangedRes(1);
    // The group has one device, and the entry for all devices comes on top.
    QCOMPARE(page.groupDeviceCombo()->count(), 2);
    page.groupDeviceCombo()->setCurrentIndex(1);
    page.groupDeviceCurrentIndexChangedRes(1);
    // Two channels and the entry for all channels.
    QCOMPARE(page.groupChannelCombo()->count(), 3);
    page.groupCombo()->setCurrentIndex(0);
    // Going back to all groups has to clear two levels at once: the channels hang on the device,
    // which goes with its group.
    page.groupCurrentIndexChangedRes(0);
    QCOMPARE(page.groupDeviceCombo()->count(), 1);
    QCOMPARE(page.groupDeviceCombo()->itemText(0), languageText(1026));
    QCOMPARE(page.groupChannelCombo()->count(), 1);
    QCOMPARE(page.groupChannelCombo()->itemText(0), languageText(1027));
}

void TestLogPage::searchWaitsForItsOwnEntry()
{
    Widget_Log page;
    // Kind 1 is the operation log, where the search's own entry is stored and can be found again.
    page.logTypeCombo()->setCurrentIndex(1);
    page.logTypeCurrentIndexChangedRes(1);
    QSignalSpy searched(&page, &Widget_Log::searched);
    page.searchButton()->click();
    // Nothing is read before the writer has stored the query's entry.
    QCOMPARE(searched.count(), 0);
    QTRY_COMPARE_WITH_TIMEOUT(searched.count(), 1, 10000);
    QVERIFY(page.model()->rowCount() >= 1);
    // The query finds its own entry, and finds it in the first row.
    QCOMPARE(page.model()->logAt(0)->contentText, languageText(operationLogTextId(14, 5)));
    QCOMPARE(page.model()->logAt(0)->userName, QStringLiteral("root"));
    QVERIFY(page.backupButton()->isEnabled());
}

void TestLogPage::startAfterEndFindsNothing()
{
    Widget_Log page;
    page.logTypeCombo()->setCurrentIndex(1);
    page.logTypeCurrentIndexChangedRes(1);
    search(page);
    // The first search has to find something, so that the second can show the table being emptied
    // and the button being disabled again.
    QVERIFY(page.backupButton()->isEnabled());
    // One second past the end makes a range that no entry can lie in.
    page.startEdit()->setDateTime(page.endEdit()->dateTime().addSecs(1));
    search(page);
    QCOMPARE(page.model()->rowCount(), 0);
    QVERIFY(!page.backupButton()->isEnabled());
}

void TestLogPage::enterSearchesOnlyWithTheLogRight_data()
{
    QTest::addColumn<bool>("logRight");
    QTest::newRow("with the right") << true;
    QTest::newRow("without") << false;
}

void TestLogPage::enterSearchesOnlyWithTheLogRight()
{
    QFETCH(bool, logRight);
    // Changed in the table before op logs in, so that the login picks the right up.
    AccountsFixture::exec("UPDATE TUser SET LogOP = ? WHERE Name = 'op'", {int(logRight)});
    QVERIFY(Service::getUsersModel()->login("op", LogPassword));
    Widget_Log page;
    page.show();
    QCOMPARE(page.searchButton()->isEnabled(), logRight);
    QCOMPARE(page.importButton()->isEnabled(), logRight);
    QVERIFY(!page.backupButton()->isEnabled());
    // A search begins by logging itself, so counting writeLog counts the searches that were
    // started, without waiting for their results.
    QSignalSpy logged(LULog::instance(), &LULog::writeLog);
    QTest::keyClick(&page, Qt::Key_Return);
    QCOMPARE(logged.count(), logRight ? 1 : 0);
    // The slot checks the right itself.
    page.searchBtnOnClicked();
    // The count goes on from the key press: one for Return and one for the direct call. Without
    // the right both add nothing.
    QCOMPARE(logged.count(), logRight ? 2 : 0);
}

// The page is open while a user and a group are added through the models, and its lists have to
// follow without being reopened.
void TestLogPage::listsFollowUsersAndGroups()
{
    Widget_Log page;
    page.userCombo()->setCurrentIndex(2);
    QCOMPARE(page.userCombo()->currentText(), QStringLiteral("op"));
    auto *user = new LUUser;
    user->Name = "op2";
    user->setPassword(LogPassword);
    user->Type = LUUser::Operator;
    user->ParentUserID = Service::getCurUser()->ID;
    QCOMPARE(Service::getUsersModel()->addUser(user), 0);
    QCOMPARE(page.userCombo()->count(), 4);
    // The list was filled anew with four entries, and the choice must still be op and not fall
    // back to the first one.
    QCOMPARE(page.userCombo()->currentText(), QStringLiteral("op"));

    // G1 and the entry for all groups; G2 makes it three.
    QCOMPARE(page.groupCombo()->count(), 2);
    LUGroupsModel *groups = Service::getGroupsModel();
    QVERIFY(groups->addGroup("G2"));
    QCOMPARE(page.groupCombo()->count(), 3);
}

void TestLogPage::backupNames_data()
{
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("written");
    QTest::newRow("bare") << "backup" << "backup.xml";
    QTest::newRow("with suffix") << "backup.xml" << "backup.xml";
    // The suffix is recognised whatever its case, and the name keeps its spelling.
    QTest::newRow("suffix in capitals") << "b.XML" << "b.XML";
    // Just the end of the name counts, so an .xml in the middle does not spare the suffix.
    QTest::newRow("suffix inside") << "b.xml.old" << "b.xml.old.xml";
}

void TestLogPage::backupNames()
{
    QFETCH(QString, chosen);
    QFETCH(QString, written);
    QCOMPARE(LogBackupFile::withXmlSuffix(chosen), written);
}

void TestLogPage::backupRoundTrip()
{
    Widget_Log page;
    // The records cover empty optional fields, characters that XML has to escape, and text outside
    // ASCII.
    const QList<LULogStruct *> logs{
        record("2026-12-14 08:00:02", "Log In", "root"),
        record("2026-12-14 08:00:01", "<&> \"quoted\" 100%", "op", "G1", "Demo DVR", "DVR-1"),
        record("2026-12-14 08:00:00", QString::fromUtf8("Überwachung 監視"), QString::fromUtf8("José")),
    };
    showRecords(page, logs);
    const QStringList shown = shownRows(page.model());
    // The records did not come from a search, so the button is enabled by hand.
    page.backupButton()->setEnabled(true);
    // Chosen without a suffix: the page has to add it, and the file is then opened as round.xml.
    const QString path = m_dir.filePath("round");
    chooseFile(path);
    page.backupBtnOnClicked();
    QFile file(path + ".xml");
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    file.close();
    QVERIFY(text.startsWith("<?xml version = '1.0' encoding='UTF-8'?>\n"));
    QCOMPARE(text.count("<Log>"), 3);
    // Pins the layout of an entry: the order of the six fields, their indent, and empty fields
    // written as empty elements instead of being left out.
    QVERIFY(text.contains("\n        <HappenTime>2026-12-14 08:00:02</HappenTime>\n"
                          "        <Content>Log In</Content>\n"
                          "        <UserName>root</UserName>\n"
                          "        <GroupName></GroupName>\n"
                          "        <GroupDeviceName></GroupDeviceName>\n"
                          "        <GroupChannelName></GroupChannelName>\n"));
    QVERIFY(text.contains("&lt;&amp;&gt;"));

    // Empties the table, so the rows compared below can come from the file alone.
    showRecords(page, {});
    chooseFile(path + ".xml");
    page.importBtnOnClicked();
    QCOMPARE(shownRows(page.model()), shown);
    QVERIFY(page.backupButton()->isEnabled());
}

void TestLogPage::backupThatCannotBeWritten()
{
    Widget_Log page;
    showRecords(page, {record("2026-12-14 08:00:00", "x", "root")});
    // The folders do not exist and are not created, so opening the file fails and the page tells
    // it with a toast.
    const QString path = m_dir.filePath("missing/folder/backup");
    chooseFile(path);
    page.backupBtnOnClicked();
    QVERIFY(testsupport::toasted(1029));
    QVERIFY(!QFile::exists(path + ".xml"));
}

void TestLogPage::viewReadsWhatItCan_data()
{
    QTest::addColumn<QByteArray>("document");
    QTest::addColumn<QStringList>("contents"); // shown Content cells; "kept": table unchanged

    // Fields are taken by name in whatever order they come, unknown ones are skipped, and of two
    // Content elements the last one counts: "c", not "b".
    QTest::newRow("fields in another order, extras")
        << logsDocument("<Log><Extra>e</Extra><Content>b</Content><UserName>u</UserName>"
                        "<HappenTime>t</HappenTime><Content>c</Content></Log>")
        << QStringList{"c"};
    // The first element that is no Log ends the reading without an error: the entry before it is
    // shown, the one after it is not.
    QTest::newRow("stops at another element")
        << logsDocument("<Log><Content>1</Content></Log>text<Other/><Log><Content>2</Content></Log>")
        << QStringList{"1"};
    // Well-formed but with another root: the empty list means that the table is emptied, in
    // contrast to "kept".
    QTest::newRow("another root") << QByteArray("<Log><Content>1</Content></Log>") << QStringList{};
    QTest::newRow("malformed") << QByteArray("<Logs><Log><Content>1</Content></Logs>")
                               << QStringList{"kept"};
    // The length is given because the bytes begin with a zero, at which a plain literal would end:
    // four bytes and the six of "<Logs>" make 10.
    QTest::newRow("binary") << QByteArray("\x00\x01\xff\xfe<Logs>", 10) << QStringList{"kept"};
    QTest::newRow("empty file") << QByteArray() << QStringList{"kept"};
}

void TestLogPage::viewReadsWhatItCan()
{
    QFETCH(QByteArray, document);
    QFETCH(QStringList, contents);
    Widget_Log page;
    showRecords(page, {record("t", "before", "root")});
    const QString path = m_dir.filePath("view.xml");
    writeFile(path, document);
    chooseFile(path);
    page.importBtnOnClicked();
    QStringList shown;
    for (int r = 0; r < page.model()->rowCount(); ++r)
        shown << page.model()->logAt(r)->contentText;
    // "kept" stands for the one record put in before the import.
    QCOMPARE(shown, contents == QStringList{"kept"} ? QStringList{"before"} : contents);
}

// Each file is refused at the bound it passes, with a message naming the
// bound, and the chooser is shown again; a file at a bound is shown. A
// document that is no backup is named as such.
void TestLogPage::viewOfHostileFiles_data()
{
    using namespace InputBounds;
    QTest::addColumn<QByteArray>("document");
    QTest::addColumn<qint64>("size");  // the file is grown to it with zeros; 0: as written
    QTest::addColumn<int>("rows");     // -1: table kept
    QTest::addColumn<QString>("told"); // the message, its start or a part of it

    // Puts the given number of nested elements into the Content of a single entry.
    const auto nested = [](int levels) {
        QByteArray doc = "<Logs><Log><Content>";
        for (int i = 0; i < levels; ++i)
            doc += "<a>";
        doc += "deep";
        for (int i = 0; i < levels; ++i)
            doc += "</a>";
        return doc + "</Content></Log></Logs>";
    };
    // Root, entry and field are three levels.
    QTest::newRow("deeply nested")
        << nested(100000) << qint64(0) << -1
        << QStringLiteral("nests elements deeper than 32 levels (line 1)");
    // With a bound of 32 this makes 29 elements inside the field, and 29 + 3 = 32 is still
    // allowed. The next row has 30, which makes 33 and is refused.
    QTest::newRow("nested to the bound")
        << nested(LogBackup::MaxDepth - 3) << qint64(0) << 1 << QString();
    QTest::newRow("nested past the bound")
        << nested(LogBackup::MaxDepth - 2) << qint64(0) << -1
        << QStringLiteral("nests elements deeper than 32 levels");

    const auto field = [](qint64 length) {
        return logsDocument("<Log><Content>" + QByteArray(length, 'x') + "</Content></Log>");
    };
    // 50 MB stays below the 64 MB allowed for a file, so it is the length of the field that
    // refuses it.
    QTest::newRow("50 MB field") << field(50 * 1024 * 1024) << qint64(0) << -1
                                 << QStringLiteral("has a field longer than 4096 characters");
    QTest::newRow("field at the bound") << field(LogBackup::MaxFieldLength) << qint64(0) << 1
                                        << QString();
    QTest::newRow("field past the bound")
        << field(LogBackup::MaxFieldLength + 1) << qint64(0) << -1
        << QStringLiteral("has a field longer than 4096 characters (line 2)");

    // The attributes are numbered a0, a1 and so on, because a repeated name would make the
    // document malformed before the bound is reached.
    const auto attributes = [](int count) {
        QByteArray tag = "<Log";
        for (int i = 0; i < count; ++i)
            tag += " a" + QByteArray::number(i) + "=\"v\"";
        return logsDocument(tag + "><Content>c</Content></Log>");
    };
    QTest::newRow("200,000 attributes")
        << attributes(200000) << qint64(0) << -1
        << QStringLiteral("has an element with more than 300 attributes");
    QTest::newRow("attributes at the bound") << attributes(MaxAttributes) << qint64(0) << 1
                                             << QString();
    QTest::newRow("attributes past the bound")
        << attributes(MaxAttributes + 1) << qint64(0) << -1
        << QStringLiteral("has an element with more than 300 attributes");

    // An empty Log element counts as an entry and gives a row.
    const auto entries = [](qint64 count) {
        QByteArray inside;
        for (qint64 i = 0; i < count; ++i)
            inside += "<Log/>";
        return logsDocument(inside);
    };
    QTest::newRow("entries at the bound")
        << entries(LogBackup::MaxEntries) << qint64(0) << int(LogBackup::MaxEntries) << QString();
    QTest::newRow("entries past the bound")
        << entries(LogBackup::MaxEntries + 1) << qint64(0) << -1
        << QStringLiteral("holds more than 250000 entries");

    // Zeros after the document: refused for its size before it is read.
    QTest::newRow("200 MB") << logsDocument("<Log/>") << qint64(200) * 1024 * 1024 << -1
                            << QStringLiteral("is larger than 64 MB");

    // a has 10 characters and each further entity holds ten of the one before, so f stands for
    // 1,000,000 and the field for 4,000,000. The document is refused as malformed, not for the
    // length of its field.
    QTest::newRow("entity expansion")
        << QByteArray("<?xml version='1.0'?><!DOCTYPE Logs [<!ENTITY a \"aaaaaaaaaa\">"
                      "<!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">"
                      "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\">"
                      "<!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;\">"
                      "<!ENTITY e \"&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;\">"
                      "<!ENTITY f \"&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;\">]>"
                      "<Logs><Log><Content>&f;&f;&f;&f;</Content></Log></Logs>")
        << qint64(0) << -1 << QStringLiteral("is not well-formed XML (line 1, column");
    // Another kind of document empties the table, and says why.
    QTest::newRow("another root: a web page")
        << QByteArray("<html><body><p>Logs</p></body></html>") << qint64(0) << 0
        << QStringLiteral("is not a log backup: its outermost element is \"html\", where a "
                          "log backup has \"Logs\"");
    QTest::newRow("another root: one entry alone")
        << QByteArray("<Log><Content>1</Content></Log>") << qint64(0) << 0
        << QStringLiteral("its outermost element is \"Log\",");
    // The name has 100 letters; the message quotes the first 40 and an ellipsis, so a file cannot
    // fill the message with its own text.
    QTest::newRow("another root: a long name quoted in part")
        << QByteArray("<" + QByteArray(100, 'n') + "/>") << qint64(0) << 0
        << QStringLiteral("is \"") + QString(40, u'n') + QChar(0x2026) + QStringLiteral("\",");
    QTest::newRow("malformed: where it breaks")
        << QByteArray("<Logs>\n<Log><Content>1</Content>\n</Logs>") << qint64(0) << -1
        << QStringLiteral("is not well-formed XML (line 3, column 7):");
}

void TestLogPage::viewOfHostileFiles()
{
    QFETCH(QByteArray, document);
    QFETCH(qint64, size);
    QFETCH(int, rows);
    QFETCH(QString, told);
    // Collects the messages the page tells, for takeTold below.
    ScriptedPrompt prompt;
    Widget_Log page;
    // Two records, so that a kept table with 2 rows differs from an emptied one with 0 and from a
    // file with a single entry.
    showRecords(page, {record("t", "before", "root"), record("t", "before", "root")});
    const QString path = m_dir.filePath("hostile.xml");
    writeFile(path, document);
    document.clear();
    if (size > 0)
        QVERIFY(QFile::resize(path, size));
    chooseFile(path);
    page.importBtnOnClicked();
    QFile::remove(path);
    QCOMPARE(page.model()->rowCount(), rows < 0 ? 2 : rows);
    const QStringList messages = prompt.takeTold();
    // No message expected means that the file was shown: the chooser came up once and was not
    // needed again.
    if (told.isEmpty()) {
        QCOMPARE(messages, QStringList());
        QCOMPARE(m_choosersShown, 1);
        return;
    }
    QCOMPARE(messages.size(), 1);
    QVERIFY2(messages.first().startsWith(QDir::toNativeSeparators(path)), qPrintable(messages.first()));
    QVERIFY2(messages.first().contains(told), qPrintable(messages.first()));
    // The chooser stays open for another file.
    QCOMPARE(m_choosersShown, 2);
}

// A reading told to stop ends with nothing, however far it got.
void TestLogPage::readingCanBeCancelled()
{
    QByteArray inside;
    for (int i = 0; i < 20000; ++i)
        inside += "<Log><Content>entry</Content></Log>";
    const QString path = m_dir.filePath("long.xml");
    writeFile(path, logsDocument(inside));
    QList<int> seen;
    // The reader passes its progress to the callback and goes on while that returns true. The list
    // grows to 1, 2 and 3, and 3 < 3 is false, so the third report stops it.
    const LogBackupFile::Contents contents = LogBackupFile::read(path, [&seen](int percent) {
        seen << percent;
        return seen.size() < 3;
    });
    QFile::remove(path);
    QCOMPARE(contents.status, LogBackupFile::Status::Cancelled);
    // The entries read before the stop are not handed out either.
    QVERIFY(contents.logs.isEmpty());
    // No report may follow the one that said stop.
    QCOMPARE(seen.size(), 3);
    // The progress does not go backwards, and being below 100 shows that the reading was stopped
    // on its way and not at its end.
    QVERIFY2(seen[0] <= seen[1] && seen[1] <= seen[2] && seen[2] < 100,
             qPrintable(QString::number(seen[2])));
}

// A file at the bounds takes a while; the page's thread keeps serving its
// events the whole time: a heartbeat on it ticks while the file is read.
void TestLogPage::pageStaysResponsiveWhileReading()
{
    using namespace InputBounds;
    const QString path = m_dir.filePath("large.xml");
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("<Logs>");
        const QByteArray content(160, 'c');
        // An entry takes at most 262 bytes, so 250,000 of them make about 65.5 million, just under
        // the 67,108,864 of 64 MB. Longer content would have the file refused for its size.
        for (qint64 i = 0; i < LogBackup::MaxEntries; ++i) {
            file.write("<Log><HappenTime>2026-12-14 08:00:00</HappenTime><Content>" + content +
                       "</Content><UserName>" + QByteArray::number(i) + "</UserName></Log>\n");
        }
        file.write("</Logs>");
        QVERIFY(file.size() < LogBackup::MaxFileSize);
    }
    Widget_Log page;
    showRecords(page, {});
    int beats = 0;
    QTimer heartbeat;
    connect(&heartbeat, &QTimer::timeout, &page, [&beats] { ++beats; });
    heartbeat.start(5);
    chooseFile(path);
    // Returns when the reading is over, so the beats counted by then come from events served
    // during the call.
    page.importBtnOnClicked();
    heartbeat.stop();
    QFile::remove(path);
    QCOMPARE(page.model()->rowCount(), int(LogBackup::MaxEntries));
    // The user names are the running numbers, so the last row shows that the file was read to its
    // end and in order.
    QCOMPARE(page.model()->logAt(int(LogBackup::MaxEntries) - 1)->userName,
             QString::number(LogBackup::MaxEntries - 1));
    QVERIFY2(beats > 1, qPrintable(QString::number(beats)));
}

void TestLogPage::cutCellTipsItsWholeText_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("tipped");
    const QString fingerprint = QString(64, QLatin1Char('a'));
    // The 64 letters make the text too long for its column at the page width set in the test.
    QTest::newRow("trust entry cut in the event column")
        << 2 << languageText(95062).arg(fingerprint) << true;
    QTest::newRow("device name cut in its column") << 5 << QString(60, QLatin1Char('D')) << true;
    QTest::newRow("event that fits has no tip") << 2 << languageText(1723) << false;
}

// A cell too narrow for its text shows it shortened; hovering it tells the
// whole text, and only then.
void TestLogPage::cutCellTipsItsWholeText()
{
    QFETCH(int, column);
    QFETCH(QString, text);
    QFETCH(bool, tipped);
    Widget_Log page;
    // A fixed size, as the width of the columns decides which texts are cut.
    page.resize(1000, 400);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    QStringList cells{QStringLiteral("2026-12-14 08:00:00"), QString(), QStringLiteral("root"),
                      QStringLiteral("G1"), QStringLiteral("Demo DVR")};
    // Table column 0 is none of these fields, hence the shift by one: column 2 is cells[1], the
    // content, and column 5 is cells[4], the device.
    cells[column - 1] = text;
    showRecords(page, {record(cells[0], cells[1], cells[2], cells[3], cells[4])});
    QToolTip::hideText();
    // hideText() can take effect with a delay, so the test waits until the old tip is gone and
    // cannot be mistaken for the new one.
    QTRY_VERIFY(QToolTip::text().isEmpty());

    LuTableView *table = page.table();
    const QRect cell = table->visualRect(page.model()->index(0, column));
    QVERIFY(cell.isValid());
    // Sent to the viewport with a position in its own coordinates, the way a real hover over the
    // cell arrives.
    QHelpEvent hover(QEvent::ToolTip, cell.center(), table->viewport()->mapToGlobal(cell.center()));
    QApplication::sendEvent(table->viewport(), &hover);
    QCOMPARE(QToolTip::text(), tipped ? text : QString());
}

OCELLUS_TEST_MAIN(TestLogPage)
#include "tst_logpage.moc"
