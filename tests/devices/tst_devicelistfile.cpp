// The device list file: what an export writes (entries per group device,
// enciphered passwords against a cipher text computed outside this code),
// what an import reads into a fresh database, and how both refuse: no
// right, unreadable or malformed files, passwords the file cannot carry,
// ports no device can have, entries that repeat or are no devices, and a
// store that fails as a whole.
#include "core/languagetable.h"
#include "data/dataservices.h"
#include "data/ludevicesmodel.h"
#include "data/lugroupsmodel.h"
#include "data/luuser.h"
#include "device/ludevice.h"
#include "devices/addresskinds.h"
#include "devices/devicelistfile.h"
#include "support/groupsfixture.h"
#include "support/scriptedprompt.h"
#include "support/testhome.h"
#include "widgets/dialog_base.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QTemporaryDir>
#include <QScopeGuard>
#include <QXmlStreamReader>
#include <QTest>

#include <sys/stat.h>

using namespace GroupsFixture;

namespace {

// 32 and 33 bytes in UTF-8.
const QString Pw32 = QStringLiteral("0123456789abcdef0123456789ABCDEF");
const QString Pw33 = Pw32 + QLatin1Char('x');
const QString PwUnicode = QStringLiteral("p\u00e4ssw\u00f6rd-\u5bc6\u7801");

struct Entry
{
    QMap<QString, QString> attributes;
    QString value(const char *name) const { return attributes.value(QLatin1String(name)); }
};

QList<Entry> entriesOf(const QByteArray &xml)
{
    QList<Entry> entries;
    QXmlStreamReader reader(xml);
    while (!reader.atEnd()) {
        if (reader.readNext() != QXmlStreamReader::StartElement || reader.name() != u"NO")
            continue;
        Entry entry;
        for (const QXmlStreamAttribute &a : reader.attributes())
            entry.attributes.insert(a.name().toString(), a.value().toString());
        entries << entry;
    }
    return entries;
}

// One device in one group, the models started.
LUDevice *groupedDevice(const QString &name, const QString &address, int port)
{
    const qint64 group = addGroup(QStringLiteral("g"), 1);
    addGroupDevice(group, addDevice(name, address, port, 4), name, 1);
    startModels();
    return named(name);
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

QByteArray entryXml(const QByteArray &attributes)
{
    return "<tree><NO " + attributes + "/></tree>";
}

int toastWindows()
{
    const QWidgetList windows = QApplication::topLevelWidgets();
    return int(std::count_if(windows.cbegin(), windows.cend(), [](const QWidget *w) {
        return QByteArray(w->metaObject()->className()) == "Widget_Popup";
    }));
}

QString refusedText(int refused, int entries, const QString &first)
{
    return languageText(91408).arg(refused).arg(entries).arg(first);
}

bool toldContains(const QStringList &told, const QString &part)
{
    for (const QString &text : told) {
        if (text.contains(part))
            return true;
    }
    return false;
}

} // namespace

class TestDeviceListFile : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void knownCipherText_data();
    void knownCipherText();
    void entriesFollowTheGroups();
    void roundTripIntoAFreshDatabase_data();
    void roundTripIntoAFreshDatabase();
    void readingEntries_data();
    void readingEntries();
    void unreadableFiles_data();
    void unreadableFiles();
    void sameFileTwiceAddsOnce();
    void refusedEntries_data();
    void refusedEntries();
    void failedStoreAddsNothing();
    void cancelledReadingGivesNothing();
    void withoutTheDeviceRight();
    void unwritablePath();
    void askedFile();

private:
    QString path(const QString &name) const { return m_dir.filePath(name); }
    QTemporaryDir m_dir;
};

void TestDeviceListFile::initTestCase()
{
    setUp();
    QVERIFY(m_dir.isValid());
}

void TestDeviceListFile::init()
{
    reset();
    login(LUUser::SuperUser);
}

void TestDeviceListFile::cleanup()
{
    Dialog_Base::setExecHook({});
    reset();
}

// Cipher texts computed once with the openssl command-line tool from the
// shipped key: the password's UTF-8 bytes zero-padded to 32,
// "openssl enc -aes-128-ecb -nopad -K <key>", then Base64.
void TestDeviceListFile::knownCipherText_data()
{
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("expected");
    QTest::newRow("ascii") << QStringLiteral("admin123")
                           << QStringLiteral("m8h24lmNTDB5F/Ktr/Rz0RaY5qAhpdW5X5pSBpJDviw=");
    QTest::newRow("utf-8") << QStringLiteral("p\u00e4ssw\u00f6rd")
                           << QStringLiteral("bf9y8eZvEpbN41pWU77gaxaY5qAhpdW5X5pSBpJDviw=");
    QTest::newRow("empty") << QString() << QString();
    QTest::newRow("33 bytes") << Pw33 << QString();
}

void TestDeviceListFile::knownCipherText()
{
    QFETCH(QString, password);
    QFETCH(QString, expected);
    LUDevice *device = groupedDevice(QStringLiteral("d"), QStringLiteral("127.0.0.1"), 1);
    QVERIFY(device);
    device->Password = password;
    DeviceListFile::ExportReport report;
    const QList<Entry> entries = entriesOf(
        DeviceListFile::toXml({device}, Service::getGroupsModel()->groups(), &report));
    QCOMPARE(entries.size(), 1);
    QCOMPARE(entries.first().value("Password"), expected);
    QCOMPARE(entries.first().value("encode"), QStringLiteral("1"));
    QCOMPARE(report.passwordsLeftOut, password == Pw33 ? QStringList{QStringLiteral("d")}
                                                       : QStringList());
}

// One entry per group device, group by group, with that group device's own
// channel names; a device in no group gives none; the list's order rules.
void TestDeviceListFile::entriesFollowTheGroups()
{
    const qint64 g1 = addGroup(QStringLiteral("first"), 1);
    const qint64 g2 = addGroup(QStringLiteral("second"), 2);
    const qint64 a = addDevice(QStringLiteral("a"), QStringLiteral("127.0.0.1"), 6001, 2);
    const qint64 b = addDevice(QStringLiteral("b"), QStringLiteral("127.0.0.2"), 6002, 1);
    addDevice(QStringLiteral("loose"), QStringLiteral("127.0.0.3"), 6003, 1);
    const qint64 gb = addGroupDevice(g1, b, QStringLiteral("b"), 1);
    addChannel(gb, QStringLiteral("b door"), 0, 1);
    const qint64 ga2 = addGroupDevice(g2, a, QStringLiteral("a"), 1);
    addChannel(ga2, QStringLiteral("a yard"), 1, 1);
    addChannel(ga2, QStringLiteral("a gate"), 0, 2);
    const qint64 ga1 = addGroupDevice(g1, a, QStringLiteral("a"), 2);
    addChannel(ga1, QStringLiteral("a hall"), 0, 1);
    startModels();

    const QString file = path(QStringLiteral("groups.xml"));
    const int popupsBefore = toastWindows();
    const DeviceListFile::ExportReport report = DeviceListFile::exportDevices(
        {named(QStringLiteral("a")), named(QStringLiteral("loose")), named(QStringLiteral("b"))},
        file);
    QVERIFY(report.written);
    QCOMPARE(report.entries, 3);
    const QList<Entry> entries = entriesOf(readFile(file));
    QStringList seen;
    for (const Entry &e : entries) {
        QStringList channels;
        for (int k = 1; e.attributes.contains(QStringLiteral("channel%1").arg(k)); ++k)
            channels << e.attributes.value(QStringLiteral("channel%1").arg(k));
        seen << e.value("DeviceName") + QLatin1Char(':') + e.value("IP") + QLatin1Char(':') +
                    e.value("MediaPort") + QLatin1Char(':') + channels.join(QLatin1Char(','));
    }
    QCOMPARE(seen, (QStringList{QStringLiteral("a:127.0.0.1:6001:a hall"),
                                QStringLiteral("a:127.0.0.1:6001:a yard,a gate"),
                                QStringLiteral("b:127.0.0.2:6002:b door")}));
    // The path goes out as a file link and the user is told what it holds.
    const int popupsAfter = toastWindows();
    QCOMPARE(popupsAfter, popupsBefore + 1);
    QCOMPARE(takeToasts(), QStringList{languageText(91400)});

    // Nothing in a group: an empty tree, still written and announced.
    const DeviceListFile::ExportReport empty =
        DeviceListFile::exportDevices({named(QStringLiteral("loose"))}, file);
    QVERIFY(empty.written);
    QVERIFY(entriesOf(readFile(file)).isEmpty());
    QXmlStreamReader reader(readFile(file));
    QVERIFY(reader.readNextStartElement());
    QCOMPARE(reader.name(), u"tree");
}

void TestDeviceListFile::roundTripIntoAFreshDatabase_data()
{
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("imported");
    QTest::addColumn<bool>("warned");
    QTest::newRow("ascii") << QStringLiteral("admin123") << QStringLiteral("admin123") << false;
    QTest::newRow("non-ascii") << PwUnicode << PwUnicode << false;
    QTest::newRow("32 bytes") << Pw32 << Pw32 << false;
    // Two-byte characters: 16 of them fill the 32 bytes exactly.
    const QString wide = QString(16, QChar(0x00e9));
    QTest::newRow("32 bytes of utf-8") << wide << wide << false;
    QTest::newRow("33 bytes") << Pw33 << QString() << true;
    QTest::newRow("33 bytes of utf-8") << wide + QLatin1Char('x') << QString() << true;
    QTest::newRow("empty") << QString() << QString() << false;
}

void TestDeviceListFile::roundTripIntoAFreshDatabase()
{
    QFETCH(QString, password);
    QFETCH(QString, imported);
    QFETCH(bool, warned);
    LUDevice *device = groupedDevice(QStringLiteral("front \u00e9"), QStringLiteral("127.0.0.9"), 6100);
    QVERIFY(device);
    device->User = QStringLiteral("op\u00e9rateur");
    device->Password = password;

    // An older export readable by everybody is replaced, not reused.
    const QString file = path(QStringLiteral("round.xml"));
    writeFile(file, "stale");
    QVERIFY(QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup |
                                            QFile::ReadOther));
    const DeviceListFile::ExportReport exported = DeviceListFile::exportDevices({device}, file);
    QVERIFY(exported.written);
    // The file holds every password: the owner alone may read it.
    struct stat info{};
    QCOMPARE(::stat(QFile::encodeName(file).constData(), &info), 0);
    QCOMPARE(info.st_mode & 0777, mode_t(0600));
    const QStringList told = takeToasts();
    QCOMPARE(toldContains(told, QStringLiteral("front \u00e9")), warned);

    reset();
    login(LUUser::SuperUser);
    startModels();
    const DeviceListFile::ImportReport report =
        DeviceListFile::importDevices(file, Service::getDevicesModel());
    QVERIFY(report.read);
    QCOMPARE(report.added, 1);
    // What was stored, read back from the database by a restart.
    startModels();
    const LUDevice *stored = named(QStringLiteral("front \u00e9"));
    QVERIFY(stored);
    QCOMPARE(stored->Address, QStringLiteral("127.0.0.9"));
    QCOMPARE(int(stored->Port), 6100);
    QCOMPARE(stored->User, QStringLiteral("op\u00e9rateur"));
    QCOMPARE(stored->Password, imported);
    QCOMPARE(stored->IDType, IdType::Address);
    // Imported devices are in no group.
    QCOMPARE(treeText(), QString());
}

void TestDeviceListFile::readingEntries_data()
{
    QTest::addColumn<QByteArray>("xml");
    QTest::addColumn<QString>("password");
    QTest::addColumn<int>("port");
    QTest::addColumn<int>("idType");
    QTest::addColumn<int>("devices");
    QTest::addColumn<QString>("toast");

    const QByteArray base = "DeviceName=\"n\" IP=\"127.0.0.5\" UserName=\"u\" ";
    QTest::newRow("no encode: plain")
        << entryXml(base + "MediaPort=\"80\" Password=\"m8h24l=\"") << QStringLiteral("m8h24l=")
        << 80 << IdType::Address << 1 << QString();
    QTest::newRow("encode 0: plain")
        << entryXml(base + "MediaPort=\"80\" Password=\"secret\" encode=\"0\"")
        << QStringLiteral("secret") << 80 << IdType::Address << 1 << QString();
    QTest::newRow("encode empty: plain")
        << entryXml(base + "MediaPort=\"80\" Password=\"secret\" encode=\"\"")
        << QStringLiteral("secret") << 80 << IdType::Address << 1 << QString();
    QTest::newRow("encode 1: deciphered")
        << entryXml(base + "MediaPort=\"80\" encode=\"1\" "
                           "Password=\"m8h24lmNTDB5F/Ktr/Rz0RaY5qAhpdW5X5pSBpJDviw=\"")
        << QStringLiteral("admin123") << 80 << IdType::Address << 1 << QString();
    // Latin-1 "päss" enciphered by an older client: not UTF-8, read as Latin-1.
    QTest::newRow("latin-1 bytes")
        << entryXml(base + "MediaPort=\"80\" encode=\"1\" "
                           "Password=\"OIO0hkpRXDs26bL8iLxC1xaY5qAhpdW5X5pSBpJDviw=\"")
        << QStringLiteral("p\u00e4ss") << 80 << IdType::Address << 1 << QString();
    QTest::newRow("broken base64")
        << entryXml(base + "MediaPort=\"80\" encode=\"1\" Password=\"!!not base64!!\"") << QString()
        << 80 << IdType::Address << 1 << languageText(91405).arg(QStringLiteral("n"));
    QTest::newRow("too short to be ours")
        << entryXml(base + "MediaPort=\"80\" encode=\"1\" Password=\"YWRtaW4=\"") << QString()
        << 80 << IdType::Address << 1 << languageText(91405).arg(QStringLiteral("n"));
    QTest::newRow("no port") << entryXml(base) << QString() << 0 << IdType::Address << 1
                             << QString();
    QTest::newRow("port not a number") << entryXml(base + "MediaPort=\"http\"") << QString() << 0
                                       << IdType::Address << 1 << QString();
    QTest::newRow("port 65535") << entryXml(base + "MediaPort=\"65535\"") << QString() << 65535
                                << IdType::Address << 1 << QString();
    const QString badPort = refusedText(1, 1, languageText(91413).arg(1));
    QTest::newRow("port 65536 skipped")
        << entryXml(base + "MediaPort=\"65536\"") << QString() << -1 << IdType::Address << 0
        << badPort;
    QTest::newRow("negative port skipped")
        << entryXml(base + "MediaPort=\"-1\"") << QString() << -1 << IdType::Address << 0
        << badPort;
    QTest::newRow("huge port skipped")
        << entryXml(base + "MediaPort=\"99999999999999999999999\"") << QString() << -1
        << IdType::Address << 0 << badPort;
    QTest::newRow("cloud id") << entryXml("DeviceName=\"c\" IP=\"sn0123456789\"") << QString() << 0
                              << IdType::CloudSn << 1 << QString();
    QTest::newRow("plain text address") << entryXml("DeviceName=\"c\" IP=\"camera\"") << QString()
                                        << 0 << IdType::Plain << 1 << QString();
    QTest::newRow("nested content ignored")
        << QByteArray("<?xml version=\"1.0\"?>\n<tree>\n  <NO DeviceName=\"n\" IP=\"127.0.0.5\" "
                      "MediaPort=\"81\" Password=\"p\"><NO DeviceName=\"inner\"/></NO>\n"
                      "</tree>")
        << QStringLiteral("p") << 81 << IdType::Address << 1 << QString();
}

void TestDeviceListFile::readingEntries()
{
    QFETCH(QByteArray, xml);
    QFETCH(QString, password);
    QFETCH(int, port);
    QFETCH(int, idType);
    QFETCH(int, devices);
    QFETCH(QString, toast);
    startModels();
    const QString file = path(QStringLiteral("read.xml"));
    writeFile(file, xml);
    const DeviceListFile::ImportReport report =
        DeviceListFile::importDevices(file, Service::getDevicesModel());
    QVERIFY(report.read);
    QCOMPARE(report.added, devices);
    const QList<LUDevice *> all = Service::getDevicesModel()->devices();
    QCOMPARE(int(all.size()), devices);
    const QStringList told = takeToasts();
    QCOMPARE(told, toast.isEmpty() ? QStringList() : QStringList{toast});
    if (devices == 0)
        return;
    const LUDevice *device = all.first();
    QCOMPARE(device->Password, password);
    QCOMPARE(int(device->Port), port);
    QCOMPARE(device->IDType, idType);
    QVERIFY(device->DeviceID.isEmpty());
}

void TestDeviceListFile::unreadableFiles_data()
{
    QTest::addColumn<QByteArray>("xml");
    QTest::addColumn<bool>("exists");
    QTest::addColumn<int>("text");
    const QByteArray good = "<NO DeviceName=\"a\" IP=\"127.0.0.5\" MediaPort=\"1\"/>";
    QTest::newRow("missing file") << QByteArray() << false << 91403;
    QTest::newRow("unclosed root") << "<tree>" + good << true << 91404;
    QTest::newRow("empty file") << QByteArray() << true << 91404;
    QTest::newRow("broken after a good entry") << "<tree>" + good + "<NO </tree>" << true << 91404;
    QTest::newRow("two roots") << "<tree>" + good + "</tree><tree/>" << true << 91404;
    QTest::newRow("undeclared prefix") << QByteArray("<tree><x:NO DeviceName=\"a\"/></tree>") << true
                                       << 91404;
    // Another file's root: its children are no device entries.
    QTest::newRow("html") << QByteArray("<html><body/></html>") << true << 91404;
    QTest::newRow("entries under another root")
        << "<list>" + good + "</list>" << true << 91404;
    QTest::newRow("root in a namespace")
        << "<tree xmlns=\"urn:x\">" + good + "</tree>" << true << 91404;
    // One tag with more attributes than any entry has: turned down before
    // the XML reader spends its time on them.
    QByteArray many = "<tree><NO DeviceName=\"a\" IP=\"127.0.0.5\"";
    for (int i = 0; i < 200000; ++i)
        many += " a" + QByteArray::number(i) + "=\"\"";
    QTest::newRow("attribute flood") << many + "/></tree>" << true << 91404;
}

// Nothing is added from a file that cannot be read whole, not even the
// entries before the fault.
void TestDeviceListFile::unreadableFiles()
{
    QFETCH(QByteArray, xml);
    QFETCH(bool, exists);
    QFETCH(int, text);
    startModels();
    const QString file = path(QStringLiteral("bad.xml"));
    QFile::remove(file);
    if (exists)
        writeFile(file, xml);
    const DeviceListFile::ImportReport report =
        DeviceListFile::importDevices(file, Service::getDevicesModel());
    QVERIFY(!report.read);
    QCOMPARE(report.added, 0);
    QVERIFY(Service::getDevicesModel()->devices().isEmpty());
    const QStringList told = takeToasts();
    QCOMPARE(told.size(), 1);
    QVERIFY2(told.first().startsWith(languageText(text).section(QLatin1Char('%'), 0, 0)),
             qPrintable(told.first()));
}

void TestDeviceListFile::sameFileTwiceAddsOnce()
{
    startModels();
    const QString file = path(QStringLiteral("twice.xml"));
    writeFile(file, "<tree><NO DeviceName=\"a\" IP=\"127.0.0.5\" MediaPort=\"7001\"/>"
                    "<NO DeviceName=\"b\" IP=\"127.0.0.6\" MediaPort=\"7002\"/></tree>");
    LUDevicesModel *model = Service::getDevicesModel();
    // The stored devices are announced together (logins report each
    // device on its own besides).
    QList<int> announced;
    QObject context;
    connect(model, &LUDevicesModel::refresh, &context, [&announced](QList<LUDevice *> d, int) {
        if (d.size() > 1)
            announced << int(d.size());
    });
    DeviceListFile::ImportReport first = DeviceListFile::importDevices(file, model);
    QCOMPARE(first.added, 2);
    DeviceListFile::ImportReport second = DeviceListFile::importDevices(file, model);
    QCOMPARE(second.added, 0);
    QCOMPARE(second.refused, 2);
    QCOMPARE(takeToasts(),
             QStringList{refusedText(2, 2, languageText(91409).arg("127.0.0.5").arg(7001))});
    QCOMPARE(announced, QList<int>{2});
    QCOMPARE(model->devices().size(), 2);
    QCOMPARE(value(QStringLiteral("SELECT COUNT(*) FROM TDevice"), {}).toInt(), 2);
}

void TestDeviceListFile::refusedEntries_data()
{
    QTest::addColumn<QByteArray>("entries");
    QTest::addColumn<QStringList>("added");
    QTest::addColumn<int>("refused");
    QTest::addColumn<QString>("first");
    // Listed before each import: "listed" at 127.0.0.2:7000.
    const QByteArray a = "<NO DeviceName=\"a\" IP=\"127.0.0.5\" MediaPort=\"7001\"/>";
    QTest::newRow("foreign element")
        << "<html/>" + a << QStringList{"a"} << 1 << languageText(91412).arg("html");
    QTest::newRow("no name") << QByteArray("<NO IP=\"127.0.0.6\" MediaPort=\"1\"/>") + a
                             << QStringList{"a"} << 1 << languageText(91411).arg(1);
    QTest::newRow("blank address")
        << a + "<NO DeviceName=\"b\" IP=\" \" MediaPort=\"1\"/>" << QStringList{"a"} << 1
        << languageText(91411).arg(2);
    QTest::newRow("address and port of an earlier entry")
        << a + "<NO DeviceName=\"b\" IP=\"127.0.0.5\" MediaPort=\"7001\"/>"
        << QStringList{"a"} << 1 << languageText(91409).arg("127.0.0.5").arg(7001);
    QTest::newRow("same address, another port")
        << a + "<NO DeviceName=\"b\" IP=\"127.0.0.5\" MediaPort=\"7002\"/>"
        << QStringList{"a", "b"} << 0 << QString();
    QTest::newRow("name of an earlier entry")
        << a + "<NO DeviceName=\"a\" IP=\"127.0.0.6\" MediaPort=\"7001\"/>"
        << QStringList{"a"} << 1 << languageText(91410).arg("a");
    QTest::newRow("address of a listed device")
        << "<NO DeviceName=\"b\" IP=\"127.0.0.2\" MediaPort=\"7000\"/>" + a
        << QStringList{"a"} << 1 << languageText(91409).arg("127.0.0.2").arg(7000);
    QTest::newRow("name of a listed device")
        << "<NO DeviceName=\"listed\" IP=\"127.0.0.3\" MediaPort=\"7000\"/>" + a
        << QStringList{"a"} << 1 << languageText(91410).arg("listed");
    QTest::newRow("every reason counted, the first named")
        << "<x/><NO DeviceName=\"listed\" IP=\"127.0.0.3\"/><NO/>" + a + a
        << QStringList{"a"} << 4 << languageText(91412).arg("x");
}

// Refused entries are skipped, counted and named by their first reason in
// one message; the others are stored.
void TestDeviceListFile::refusedEntries()
{
    QFETCH(QByteArray, entries);
    QFETCH(QStringList, added);
    QFETCH(int, refused);
    QFETCH(QString, first);
    addDevice(QStringLiteral("listed"), QStringLiteral("127.0.0.2"), 7000, 1);
    startModels();
    const QString file = path(QStringLiteral("refused.xml"));
    writeFile(file, "<tree>" + entries + "</tree>");
    const DeviceListFile::ImportReport report =
        DeviceListFile::importDevices(file, Service::getDevicesModel());
    QVERIFY(report.read);
    QCOMPARE(report.refused, refused);
    QCOMPARE(report.added, int(added.size()));
    QStringList names;
    for (const LUDevice *device : Service::getDevicesModel()->devices())
        names << device->Name;
    QCOMPARE(names, QStringList{"listed"} + added);
    QCOMPARE(value(QStringLiteral("SELECT COUNT(*) FROM TDevice"), {}).toInt(),
             int(added.size()) + 1);
    const QStringList told = takeToasts();
    QCOMPARE(told, refused ? QStringList{refusedText(refused, report.entries, first)} : QStringList());
    // Their logins wait their turn, as at start-up.
    QTRY_COMPARE(Service::getDevicesModel()->pendingLogins(), 0);
}

// The rows land in one transaction: when one of them cannot be stored,
// none is, and the user is told so.
void TestDeviceListFile::failedStoreAddsNothing()
{
    startModels();
    // In the file, not TEMP: the import stores on its own thread's connection.
    exec(QStringLiteral("CREATE TRIGGER poison BEFORE INSERT ON TDevice "
                        "WHEN NEW.Name = 'c' BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    const auto dropTrigger = qScopeGuard([] { exec(QStringLiteral("DROP TRIGGER poison")); });
    const QString file = path(QStringLiteral("poison.xml"));
    writeFile(file, "<tree><NO DeviceName=\"a\" IP=\"127.0.0.5\" MediaPort=\"1\"/>"
                    "<NO DeviceName=\"b\" IP=\"127.0.0.6\" MediaPort=\"1\"/>"
                    "<NO DeviceName=\"c\" IP=\"127.0.0.7\" MediaPort=\"1\"/></tree>");
    const DeviceListFile::ImportReport report =
        DeviceListFile::importDevices(file, Service::getDevicesModel());
    QCOMPARE(report.added, 0);
    QVERIFY(Service::getDevicesModel()->devices().isEmpty());
    QCOMPARE(value(QStringLiteral("SELECT COUNT(*) FROM TDevice"), {}).toInt(), 0);
    const QStringList told = takeToasts();
    QCOMPARE(told.size(), 1);
    QVERIFY2(told.first().startsWith(languageText(91414).section(QLatin1Char('%'), 0, 0)),
             qPrintable(told.first()));
}

void TestDeviceListFile::cancelledReadingGivesNothing()
{
    QByteArray xml = "<tree>";
    for (int i = 0; i < 5000; ++i)
        xml += "<NO DeviceName=\"d" + QByteArray::number(i) + "\" IP=\"127.0.0.5\" MediaPort=\"" +
               QByteArray::number(i) + "\"/>";
    xml += "</tree>";
    DeviceListFile::ImportReport report;
    int calls = 0;
    const auto devices = DeviceListFile::fromXml(xml, &report, [&calls](int percent) {
        return percent >= 0 && ++calls < 2;
    });
    QCOMPARE(calls, 2);
    QVERIFY(report.cancelled);
    QVERIFY(!report.read);
    QVERIFY(devices.empty());
    const auto all = DeviceListFile::fromXml(xml, &report, [](int) { return true; });
    QCOMPARE(int(all.size()), 5000);
}

void TestDeviceListFile::withoutTheDeviceRight()
{
    reset();
    login(LUUser::Operator, false);
    addGroupDevice(addGroup(QStringLiteral("g"), 1),
                   addDevice(QStringLiteral("d"), QStringLiteral("127.0.0.1"), 1, 1),
                   QStringLiteral("d"), 1);
    startModels();
    const QString file = path(QStringLiteral("noright.xml"));
    QFile::remove(file);
    const DeviceListFile::ExportReport exported =
        DeviceListFile::exportDevices(Service::getDevicesModel()->devices(), file);
    QVERIFY(!exported.written);
    QVERIFY(!QFile::exists(file));
    QCOMPARE(takeToasts(), QStringList{languageText(1482)});

    writeFile(file, "<tree><NO DeviceName=\"new\" IP=\"127.0.0.7\" MediaPort=\"1\"/></tree>");
    const DeviceListFile::ImportReport imported =
        DeviceListFile::importDevices(file, Service::getDevicesModel());
    QCOMPARE(imported.added, 0);
    QCOMPARE(Service::getDevicesModel()->devices().size(), 1);
    QCOMPARE(takeToasts(), QStringList{languageText(1482)});
}

void TestDeviceListFile::unwritablePath()
{
    startModels();
    const QString file = path(QStringLiteral("no/such/folder/Device.xml"));
    const DeviceListFile::ExportReport report = DeviceListFile::exportDevices({}, file);
    QVERIFY(!report.written);
    QVERIFY(!report.error.isEmpty());
    const QStringList told = takeToasts();
    QCOMPARE(told.size(), 1);
    QVERIFY(told.first().contains(QStringLiteral("folder")));
    // Nothing is left behind beside the target either.
    QCOMPARE(QDir(m_dir.path()).entryList(QDir::Files | QDir::NoDotAndDotDot).filter(
                 QStringLiteral("Device.xml")),
             QStringList());
}

// The chooser runs in a Dialog_Base: a cancel reads nothing; an accepted
// file is imported.
void TestDeviceListFile::askedFile()
{
    startModels();
    const QString file = path(QStringLiteral("asked.xml"));
    writeFile(file, "<tree><NO DeviceName=\"asked\" IP=\"127.0.0.8\" MediaPort=\"1\"/></tree>");
    QString shownIn;
    int answer = 0;
    Dialog_Base::setExecHook([&](Dialog_Base *dialog) {
        auto *chooser = qobject_cast<QFileDialog *>(dialog->contentWidget());
        if (!chooser)
            return 0;
        shownIn = chooser->directory().absolutePath();
        chooser->selectFile(file);
        return answer;
    });
    DeviceListFile::ImportReport report = DeviceListFile::importAsked(Service::getDevicesModel());
    QVERIFY(!report.read);
    QCOMPARE(shownIn, QDir::homePath());
    QVERIFY(Service::getDevicesModel()->devices().isEmpty());
    QVERIFY(takeToasts().isEmpty());

    answer = 1;
    report = DeviceListFile::importAsked(Service::getDevicesModel());
    QCOMPARE(report.added, 1);
    QVERIFY(named(QStringLiteral("asked")));
}

OCELLUS_TEST_MAIN(TestDeviceListFile)
#include "tst_devicelistfile.moc"
