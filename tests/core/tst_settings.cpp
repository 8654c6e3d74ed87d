/*
 * Checks the client's settings: their defaults, reading back right after a write, what
 * setCompanyFlags() derives from a company name, and whether a change reaches the disk when the
 * process ends early. The cases work on one shared Settings object, so init() empties the stored
 * values and the edition flags before each of them. The last case starts this same program again
 * with an environment variable set. In that copy initTestCase() sees the variable, writes one
 * value and then exits or waits to be killed, while the parent looks for the value in a settings
 * folder made for the purpose.
 */
#include "core/appglobals.h"
#include "core/settings.h"
#include "support/readychild.h"
#include "support/testhome.h"

#include <QDir>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <cstdlib>

namespace {
// Set in a copy of this program that writes a setting and then ends as the
// variable's value says; the parent reads the file the copy wrote.
const char ChildVariable[] = "OCELLUS_SETTINGS_CHILD";
// Carries the folder that the copy takes as its XDG_CONFIG_HOME, so it writes apart from the
// parent's own settings.
const char ChildConfigVariable[] = "OCELLUS_SETTINGS_CHILD_CONFIG";
// The copy writes this key and list and the parent compares against them, so both sides depend on
// the same two constants.
const QString ChildKey = QStringLiteral("alarmSubscribedDevice/values");
const QStringList ChildValue{QStringLiteral("7"), QStringLiteral("12")};
} // namespace

class TestSettings : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void defaultsOfAFreshUser();
    void writtenValueIsReadAtOnce();
    void nonNumericTextReadsAsZero();
    void dataFoldersExceptReport();
    void editionFlags_data();
    void editionFlags();
    void editionsImposeTheirChoiceAtEveryStart();
    void alarmSoundComesFromDefaultIni();
    void distValueReadsTheShippedFile();
    void changeIsOnDiskHoweverTheProcessEnds_data();
    void changeIsOnDiskHoweverTheProcessEnds();

private:
    // The numbers of the edition flags now set, in ascending order.
    QList<int> setFlags() const;
};

// QTest calls this before the other slots, which lets the copy leave from here without running a
// test.
void TestSettings::initTestCase()
{
    if (const QByteArray how = qgetenv(ChildVariable); !how.isEmpty()) {
        // The copy: its settings file in the folder the parent reads.
        qputenv("XDG_CONFIG_HOME", qgetenv(ChildConfigVariable));
        initClientValues();
        // The company name is a folder in the path the parent opens, veltrano/ocellus/ocellus.ini,
        // so it has to be set before the first write.
        appCompanyName() = QStringLiteral("veltrano");
        setConfigValue(ChildKey, ChildValue);
        if (how == "exit")
            std::exit(0); // no event loop ever runs
        // Comes after setConfigValue(): once the parent hears of it the value has been set, though
        // it need not be in the file yet.
        sayReady();
        // Unlike a plain sleep, qWait() keeps processing events, so a delayed write can still run
        // during the wait.
        QTest::qWait(3600 * 1000); // killed while it waits
        std::exit(1);
    }
    initClientValues();
    appCompanyName() = QStringLiteral("veltrano");
    QVERIFY(Service::getSettings());
    QCOMPARE(Service::getSettings(), Settings::instance());
}

void TestSettings::init()
{
    // With no stored keys left, each setting reads as its default until a case writes it.
    appSettings()->clear();
    // The flags are held apart from the stored values and need a reset of their own.
    Service::getSettings()->clearEditionFlags();
}

void TestSettings::defaultsOfAFreshUser()
{
    Settings *s = Service::getSettings();
    QCOMPARE(s->liveViewStatus.value(), true);
    QCOMPARE(s->diskFreeCheck.value(), true);
    QCOMPARE(s->localRecordCover.value(), true);
    QCOMPARE(s->localRecordAutoCover.value(), true);
    QCOMPARE(s->diskFree.value(), 600);
    QCOMPARE(s->windowSize.value(), QSize(1024, 768));
    QCOMPARE(s->localRecordDays.value(), 30);
    QCOMPARE(s->switchInterval.value(), 1);
    QCOMPARE(s->languageCurrent.value(), 0u);
    QCOMPARE(s->autoLoginUserName.value(), QString());
    QCOMPARE(s->alarmSubscribedDevices.value(), QStringList());
    const QString data = QDir::homePath() + QStringLiteral("/ocellus");
    QCOMPARE(s->pictureFolder.value(), data + QStringLiteral("/picture"));
    QCOMPARE(s->reportFolder.value(), data + QStringLiteral("/report"));
    QCOMPARE(s->motionSound.value(), appDirPath() + QStringLiteral("Alarm.WAV"));
    // Compares the end of the path alone, because the part before .config depends on the home
    // folder of the run.
    QVERIFY(QFileInfo(appSettingsFileName())
                .absoluteFilePath()
                .endsWith(QStringLiteral("/.config/veltrano/ocellus/ocellus.ini")));
}

void TestSettings::writtenValueIsReadAtOnce()
{
    Settings *s = Service::getSettings();
    s->windowSize.setValue(QSize(800, 600));
    s->alarmSubscribedDevices.setValue({QStringLiteral("dvr-1")});
    // 0x40001 has bits 0 and 18 set; a value cut to 16 bits would come back as 1.
    s->languageMask.setValue(0x40001u);
    QCOMPARE(s->windowSize.value(), QSize(800, 600));
    QCOMPARE(s->alarmSubscribedDevices.value(), QStringList{QStringLiteral("dvr-1")});
    QCOMPARE(s->languageMask.value(), 0x40001u);
    // ... and survives the round trip through the file.
    syncAppSettings();
    QSettings reread(appSettingsFileName(), QSettings::IniFormat);
    QCOMPARE(reread.value(QStringLiteral("mainwindow/size")).toSize(), QSize(800, 600));
}

void TestSettings::nonNumericTextReadsAsZero()
{
    // Goes around the typed setting, which takes a number, to plant text as a hand-edited file
    // could. The result is 0, not the default of 600 that a missing key gives.
    appSettings()->setValue(QStringLiteral("file/DiskFree"), QStringLiteral("lots"));
    QCOMPARE(Service::getSettings()->diskFree.value(), 0);
}

void TestSettings::dataFoldersExceptReport()
{
    const QDir data(QDir::homePath() + QStringLiteral("/ocellus"));
    for (const char *sub : {"picture", "video", "config", "log", "alarmConfig"})
        QVERIFY2(data.exists(QLatin1String(sub)), sub);
    // The default report folder has a path like the others, but it is not created along with them.
    QVERIFY(!data.exists(QStringLiteral("report")));
}

QList<int> TestSettings::setFlags() const
{
    QList<int> flags;
    // Flags are numbered from 1 up to and including EditionFlagCount. The ascending walk fixes the
    // order in which expected lists must be written, such as {5, 7}.
    for (int n = 1; n <= Settings::EditionFlagCount; ++n) {
        if (Service::getSettings()->editionFlag(n))
            flags << n;
    }
    return flags;
}

void TestSettings::editionFlags_data()
{
    QTest::addColumn<QString>("company");
    QTest::addColumn<QList<int>>("flags");
    // Every entry of the edition list, then names that match none.
    const QList<QList<int>> rows = {
        {3},     {2},         {7},     {9},     {10},    {11},    {12},    {6},     {13},
        {1},     {7, 14},     {7, 15}, {16},    {7, 17}, {7, 18}, {7, 19}, {7, 20}, {7, 41},
        {7},     {7, 35, 39}, {7, 21}, {7, 22}, {7, 23}, {7, 24}, {7, 25}, {7, 26}, {7, 27},
        {7, 28}, {7, 29},     {7, 30}, {7, 31}, {36},    {7, 32}, {7, 33}, {7, 37}, {7, 38},
        {7, 40}, {7, 42},     {7, 43}, {5, 7},  {7, 44}, {7, 45}, {7, 46}, {7, 34}, {7, 47},
        {7, 48}, {7, 49},     {7, 50}, {7, 51},
    };
    // A row's position gives its company name, so one row lost or added in the middle would shift
    // all the names after it.
    QCOMPARE(rows.size(), 49);
    for (int i = 0; i < rows.size(); ++i) {
        // Two digits with a leading zero: index 0 becomes "edition01" and index 48 "edition49".
        const QString name = QStringLiteral("edition%1").arg(i + 1, 2, 10, QLatin1Char('0'));
        QTest::newRow(qPrintable(name)) << name << rows[i];
    }
    // A name that matches no entry gets flag 7 alone. The comparison is by case and over the whole
    // name, so "edition1" does not match "edition10".
    QTest::newRow("default company") << QStringLiteral("veltrano") << QList<int>{7};
    QTest::newRow("differs in case") << QStringLiteral("Edition01") << QList<int>{7};
    QTest::newRow("empty") << QString() << QList<int>{7};
    QTest::newRow("prefix") << QStringLiteral("edition1") << QList<int>{7};
}

void TestSettings::editionFlags()
{
    QFETCH(QString, company);
    QFETCH(QList<int>, flags);
    Settings *s = Service::getSettings();
    // Starts from the opposite value, so that the last check shows the call itself switching it
    // off.
    s->largeLayout = true;
    s->setCompanyFlags(company, QStringLiteral("2.5.0"), false);
    QCOMPARE(setFlags(), flags);
    QCOMPARE(s->companyName, company);
    QCOMPARE(s->version, QStringLiteral("2.5.0"));
    QCOMPARE(s->addressLabelKind, 15);
    QVERIFY(!s->largeLayout);
}

void TestSettings::editionsImposeTheirChoiceAtEveryStart()
{
    Settings *s = Service::getSettings();
    s->multipleSounds.setValue(false);
    s->liveViewStatus.setValue(true);
    // This edition forces multipleSounds on over the stored false and leaves liveViewStatus as it
    // was.
    s->setCompanyFlags(QStringLiteral("edition05"), QString(), false);
    QCOMPARE(s->multipleSounds.value(), true);
    QCOMPARE(s->liveViewStatus.value(), true);

    // The next edition begins with no flags set, as it would in a newly started program.
    s->clearEditionFlags();
    s->setCompanyFlags(QStringLiteral("edition23"), QString(), false);
    QCOMPARE(s->liveViewStatus.value(), false);

    // Other editions leave the user's choice alone.
    s->clearEditionFlags();
    s->multipleSounds.setValue(false);
    s->setCompanyFlags(QStringLiteral("edition06"), QString(), false);
    QCOMPARE(s->multipleSounds.value(), false);
}

void TestSettings::alarmSoundComesFromDefaultIni()
{
    // The third argument of setCompanyFlags() replaces the stored value in both directions: a
    // stored true becomes false, and that false becomes true again.
    Settings *s = Service::getSettings();
    s->alarmSound.setValue(true);
    s->setCompanyFlags(QStringLiteral("veltrano"), QString(), false);
    QCOMPARE(s->alarmSound.value(), false);
    s->setCompanyFlags(QStringLiteral("veltrano"), QString(), true);
    QCOMPARE(s->alarmSound.value(), true);
}

void TestSettings::distValueReadsTheShippedFile()
{
    // The expected texts repeat what the shipped file holds, so a change there has to be made here
    // as well.
    QCOMPARE(Settings::distValue(QStringLiteral("function-customize/company_name")).toString(),
             QStringLiteral("veltrano"));
    QCOMPARE(Settings::distValue(QStringLiteral("function-customize/super_password_edition33"))
                 .toString(),
             QStringLiteral("274051"));
    // A key the file lacks yields the caller's fallback, here 5.
    QCOMPARE(Settings::distValue(QStringLiteral("no/such"), 5).toInt(), 5);
}

void TestSettings::changeIsOnDiskHoweverTheProcessEnds_data()
{
    QTest::addColumn<QString>("how");
    // exit() from anywhere, with no event loop left to write it.
    QTest::newRow("exit() at once") << QStringLiteral("exit");
    // A crash or kill -9: only what is on disk by then survives.
    QTest::newRow("SIGKILL once the delay has passed") << QStringLiteral("kill");
}

void TestSettings::changeIsOnDiskHoweverTheProcessEnds()
{
    QFETCH(QString, how);
    QTemporaryDir config;
    QVERIFY(config.isValid());
    const QString file = config.path() + QStringLiteral("/veltrano/ocellus/ocellus.ini");
    // Builds a new QSettings on each call, so that repeated polling can notice what the other
    // process has written since the last look.
    const auto written = [&] {
        return QSettings(file, QSettings::IniFormat).value(ChildKey).toStringList() == ChildValue;
    };
    // Set in this process's own environment, and before systemEnvironment() below takes its copy,
    // so the child inherits it.
    qputenv(ChildConfigVariable, config.path().toLocal8Bit());
    ReadyChild child;
    // The copy exits before it reaches sayReady(), so this row starts the process directly and
    // waits for its end instead of for a ready signal.
    if (how == QStringLiteral("exit")) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QString::fromLatin1(ChildVariable), how);
        child.process.setProcessEnvironment(env);
        child.process.start(QCoreApplication::applicationFilePath(), testSelection());
        QVERIFY(child.process.waitForFinished(60000));
        QCOMPARE(child.process.exitCode(), 0);
        QVERIFY2(written(), "the value written before exit() is in the file");
        return;
    }
    QVERIFY2(child.start(QString::fromLatin1(ChildVariable), how, 60000),
             qPrintable(child.error()));
    // The copy waits to be killed: the file fills without any end of it.
    QTRY_VERIFY2_WITH_TIMEOUT(written(), "the value reached the file while the copy runs", 30000);
    // The value was already seen while the copy ran; the check after the kill shows that the
    // sudden end did not take it away again.
    QVERIFY(child.kill());
    QVERIFY(written());
}

OCELLUS_TEST_MAIN_CORE(TestSettings)
#include "tst_settings.moc"
