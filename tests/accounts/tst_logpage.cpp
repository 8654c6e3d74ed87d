// The log page over a real database and the running log writer: the filter
// cascades, the search that waits for its own entry, and the backup files
// written and shown again, also when they are hostile.
#include "accountsfixture.h"
#include "support/testhome.h"
#include "support/toasts.h"
#include "support/usersfixture.h"

#include "accounts/widget_log.h"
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

#include <QFileDialog>
#include <QPushButton>
#include <QTemporaryDir>
#include <QSignalSpy>
#include <QTest>

#include <memory>

namespace {

const QString LogPassword = QStringLiteral("secret1");

QString comboState(const LuComboBox *box)
{
    return QString::number(box->currentIndex()) + (box->isEnabled() ? "e" : "d");
}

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

private:
    // Answers the next file dialog with this path (empty: cancel).
    void chooseFile(const QString &path);
    void search(Widget_Log &page);
    void showRecords(Widget_Log &page, const QList<LULogStruct *> &logs);

    QTemporaryDir m_dir;
    qint64 m_group = 0;
    std::unique_ptr<AccountsFixture::Models> m_models;
};

void TestLogPage::initTestCase()
{
    UsersFixture::setUp();
    LULogWriter::setFlushInterval(50);
    QVERIFY(m_dir.isValid());
}

void TestLogPage::init()
{
    using namespace AccountsFixture;
    m_models.reset();
    AccountsFixture::reset();
    std::unique_ptr<LUUser> root(UsersFixture::addUser("root", LogPassword, 0));
    std::unique_ptr<LUUser> op(UsersFixture::addUser("op", LogPassword, 2, root->ID));
    const qint64 dvr = addDevice("Demo DVR", 2);
    m_group = addGroup("G1", 0);
    const qint64 node = addGroupDevice(m_group, dvr, "Demo DVR");
    addChannel(node, "DVR-1", 0);
    addChannel(node, "DVR-2", 1);
    m_models = std::make_unique<Models>();
    loginAs("root");
    LULogWriter::startThread();
}

void TestLogPage::cleanup()
{
    Dialog_Base::setExecHook({});
    testsupport::closeToasts();
    LULogWriter::stopThread();
    m_models.reset();
}

void TestLogPage::cleanupTestCase()
{
    if (LULogWriter::isThreadRunning())
        LULogWriter::stopThread();
}

void TestLogPage::chooseFile(const QString &path)
{
    Dialog_Base::setExecHook([path](Dialog_Base *dialog) {
        auto *files = qobject_cast<QFileDialog *>(dialog->contentWidget());
        if (!files || path.isEmpty())
            return 0;
        files->selectFile(path);
        return 1;
    });
}

void TestLogPage::search(Widget_Log &page)
{
    QSignalSpy searched(&page, &Widget_Log::searched);
    page.searchButton()->click();
    QTRY_COMPARE_WITH_TIMEOUT(searched.count(), 1, 10000);
}

void TestLogPage::showRecords(Widget_Log &page, const QList<LULogStruct *> &logs)
{
    page.model()->setLogs(logs);
}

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
    QTest::newRow("alarm log, mask 7") << 0 << 2 << -1 << "1e1e1e";
    QTest::newRow("operation log, mask 0") << 1 << 13 << -1 << "0d0d0d";
    QTest::newRow("to the system log") << 0 << 2 << 2 << "0d0d0d";
    QTest::newRow("back to the operation log") << 0 << 2 << 1 << "0e0d0d";
}

void TestLogPage::cascades()
{
    QFETCH(int, kind);
    QFETCH(int, minor);
    QFETCH(int, kindAfter);
    QFETCH(QString, filters);
    Widget_Log page;
    auto choose = [](LuComboBox *box, int index, auto handler) {
        box->setCurrentIndex(index);
        handler(index);
    };
    choose(page.logTypeCombo(), kind, [&](int i) { page.logTypeCurrentIndexChangedRes(i); });
    QCOMPARE(page.minorTypeCombo()->count(),
             int(LogTypeCatalogue::instance()->logTypeNames(kind).size()));
    const int allFilters = kind == 0 ? 2 : 3;
    choose(page.minorTypeCombo(), allFilters,
           [&](int i) { page.logSubTypeCurrentIndexChangedRes(i); });
    choose(page.groupCombo(), 1, [&](int i) { page.groupCurrentIndexChangedRes(i); });
    choose(page.groupDeviceCombo(), 1, [&](int i) { page.groupDeviceCurrentIndexChangedRes(i); });
    page.groupChannelCombo()->setCurrentIndex(1);
    QCOMPARE(comboState(page.groupCombo()) + comboState(page.groupDeviceCombo()) +
                 comboState(page.groupChannelCombo()),
             QStringLiteral("1e1e1e"));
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
    QCOMPARE(page.groupDeviceCombo()->count(), 2);
    page.groupDeviceCombo()->setCurrentIndex(1);
    page.groupDeviceCurrentIndexChangedRes(1);
    QCOMPARE(page.groupChannelCombo()->count(), 3);
    page.groupCombo()->setCurrentIndex(0);
    page.groupCurrentIndexChangedRes(0);
    QCOMPARE(page.groupDeviceCombo()->count(), 1);
    QCOMPARE(page.groupDeviceCombo()->itemText(0), languageText(1026));
    QCOMPARE(page.groupChannelCombo()->count(), 1);
    QCOMPARE(page.groupChannelCombo()->itemText(0), languageText(1027));
}

void TestLogPage::searchWaitsForItsOwnEntry()
{
    Widget_Log page;
    page.logTypeCombo()->setCurrentIndex(1);
    page.logTypeCurrentIndexChangedRes(1);
    QSignalSpy searched(&page, &Widget_Log::searched);
    page.searchButton()->click();
    // Nothing is read before the writer has stored the query's entry.
    QCOMPARE(searched.count(), 0);
    QTRY_COMPARE_WITH_TIMEOUT(searched.count(), 1, 10000);
    QVERIFY(page.model()->rowCount() >= 1);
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
    QVERIFY(page.backupButton()->isEnabled());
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
    AccountsFixture::exec("UPDATE TUser SET LogOP = ? WHERE Name = 'op'", {int(logRight)});
    QVERIFY(Service::getUsersModel()->login("op", LogPassword));
    Widget_Log page;
    page.show();
    QCOMPARE(page.searchButton()->isEnabled(), logRight);
    QCOMPARE(page.importButton()->isEnabled(), logRight);
    QVERIFY(!page.backupButton()->isEnabled());
    QSignalSpy logged(LULog::instance(), &LULog::writeLog);
    QTest::keyClick(&page, Qt::Key_Return);
    QCOMPARE(logged.count(), logRight ? 1 : 0);
    // The slot checks the right itself.
    page.searchBtnOnClicked();
    QCOMPARE(logged.count(), logRight ? 2 : 0);
}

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
    QCOMPARE(page.userCombo()->currentText(), QStringLiteral("op"));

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
    QTest::newRow("suffix in capitals") << "b.XML" << "b.XML";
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
    const QList<LULogStruct *> logs{
        record("2026-12-14 08:00:02", "Log In", "root"),
        record("2026-12-14 08:00:01", "<&> \"quoted\" 100%", "op", "G1", "Demo DVR", "DVR-1"),
        record("2026-12-14 08:00:00", QString::fromUtf8("Überwachung 監視"), QString::fromUtf8("José")),
    };
    showRecords(page, logs);
    const QStringList shown = shownRows(page.model());
    page.backupButton()->setEnabled(true);
    const QString path = m_dir.filePath("round");
    chooseFile(path);
    page.backupBtnOnClicked();
    QFile file(path + ".xml");
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    file.close();
    QVERIFY(text.startsWith("<?xml version = '1.0' encoding='UTF-8'?>\n"));
    QCOMPARE(text.count("<Log>"), 3);
    QVERIFY(text.contains("\n        <HappenTime>2026-12-14 08:00:02</HappenTime>\n"
                          "        <Content>Log In</Content>\n"
                          "        <UserName>root</UserName>\n"
                          "        <GroupName></GroupName>\n"
                          "        <GroupDeviceName></GroupDeviceName>\n"
                          "        <GroupChannelName></GroupChannelName>\n"));
    QVERIFY(text.contains("&lt;&amp;&gt;"));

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

    QTest::newRow("fields in another order, extras")
        << logsDocument("<Log><Extra>e</Extra><Content>b</Content><UserName>u</UserName>"
                        "<HappenTime>t</HappenTime><Content>c</Content></Log>")
        << QStringList{"c"};
    QTest::newRow("stops at another element")
        << logsDocument("<Log><Content>1</Content></Log>text<Other/><Log><Content>2</Content></Log>")
        << QStringList{"1"};
    QTest::newRow("another root") << QByteArray("<Log><Content>1</Content></Log>") << QStringList{};
    QTest::newRow("malformed") << QByteArray("<Logs><Log><Content>1</Content></Logs>")
                               << QStringList{"kept"};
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
    QCOMPARE(shown, contents == QStringList{"kept"} ? QStringList{"before"} : contents);
}

void TestLogPage::viewOfHostileFiles_data()
{
    QTest::addColumn<QByteArray>("document");
    QTest::addColumn<int>("rows"); // -1: table kept

    QByteArray nested = "<Logs><Log><Content>";
    for (int i = 0; i < 100000; ++i)
        nested += "<a>";
    nested += "deep";
    for (int i = 0; i < 100000; ++i)
        nested += "</a>";
    nested += "</Content></Log></Logs>";
    QTest::newRow("deeply nested") << nested << 1;

    QByteArray big = "<Logs><Log><Content>";
    big += QByteArray(50 * 1024 * 1024, 'x');
    big += "</Content></Log></Logs>";
    QTest::newRow("50 MB") << big << 1;

    QTest::newRow("entity expansion")
        << QByteArray("<?xml version='1.0'?><!DOCTYPE Logs [<!ENTITY a \"aaaaaaaaaa\">"
                      "<!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">"
                      "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\">"
                      "<!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;\">"
                      "<!ENTITY e \"&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;\">"
                      "<!ENTITY f \"&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;\">]>"
                      "<Logs><Log><Content>&f;&f;&f;&f;</Content></Log></Logs>")
        << -1;
}

void TestLogPage::viewOfHostileFiles()
{
    QFETCH(QByteArray, document);
    QFETCH(int, rows);
    Widget_Log page;
    showRecords(page, {record("t", "before", "root"), record("t", "before", "root")});
    const QString path = m_dir.filePath("hostile.xml");
    writeFile(path, document);
    document.clear();
    chooseFile(path);
    page.importBtnOnClicked();
    QCOMPARE(page.model()->rowCount(), rows < 0 ? 2 : rows);
    QFile::remove(path);
}

OCELLUS_TEST_MAIN(TestLogPage)
#include "tst_logpage.moc"
