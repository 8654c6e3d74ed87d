/*
 * Drives the settings dialog and its three pages, and checks what they show, what Save writes and
 * what Default puts back. The core services are created once, and a fake disk and a fake player
 * factory are installed with them; the tests then steer and read both fakes through m_disk and
 * m_player. The store is emptied before each test, and stored values are set before a page is
 * built, as the tests read the page straight after its construction. File choosers are answered by
 * a dialog hook, which has to be set before the click that opens one.
 */
#include "support/dbfixture.h"
#include "support/testhome.h"
#include "support/toasts.h"

#include "app/model_servicelocator.h"
#include "config/widget_config.h"
#include "config/widget_config_alarmsound.h"
#include "config/widget_config_file.h"
#include "config/widget_config_general.h"
#include "core/freediskspace.h"
#include "core/languagetable.h"
#include "core/settings.h"
#include "data/dataservices.h"
#include "data/lulogtimer.h"
#include "localrecord/lutreemodel.h"
#include "mediaui/alarmsoundplayer.h"
#include "widgets/dialog_base.h"
#include "widgets/lufilecombobox.h"
#include "widgets/widget_popup.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSettings>
#include <QStackedWidget>
#include <QTimer>
#include <QToolTip>
#include <QTest>

namespace {
class FakeDiskSpace : public FreeDiskSpace
{
public:
    // In megabytes. The video folder check takes 0 as a drive that cannot be read and gives no
    // warning for it.
    qint64 freeMb = 0;
    // The path is ignored, so all folders report the same free space.
    qint64 freeMegabytes(const QString &) const override { return freeMb; }
};

// Kept apart from the player so that the counts outlive it: hornButtonsPlayTheFirstEntry reads the
// last stop after the page is gone.
struct PlayerLog
{
    bool available = true;
    QStringList played;
    int stops = 0;
    int created = 0;
};

class FakePlayer : public AlarmSoundPlayer
{
public:
    // Counting here shows how many players a page asks the factory for, whatever it does with them
    // later.
    explicit FakePlayer(PlayerLog *log) : m_log(log) { ++log->created; }
    bool isAvailable() const override { return m_log->available; }
    void play(const QString &file) override { m_log->played << file; }
    void stop() override { ++m_log->stops; }

private:
    // Not owned. It points to the test object's m_player, which outlives the pages built inside
    // the tests.
    PlayerLog *m_log;
};

template <class T> T *child(QWidget *parent, const char *name)
{
    T *found = parent->findChild<T *>(QLatin1String(name));
    // Callers use the result unchecked, so the warning names the missing widget before a null
    // pointer is used.
    if (!found)
        qWarning("no child %s", name);
    return found;
}

using testsupport::closeToasts;
using testsupport::toasts;

// Answers the next folder or file chooser with a path.
void answerChooserWith(const QString &path)
{
    // The path is captured by value because the hook runs after this function has returned. A
    // dialog that does not hold a file chooser gets -1; one that does gets the path and 1, the
    // value of QDialog::Accepted.
    Dialog_Base::setExecHook([path](Dialog_Base *dialog) {
        auto *chooser = qobject_cast<QFileDialog *>(dialog->contentWidget());
        if (!chooser)
            return -1;
        chooser->setDirectory(QFileInfo(path).absolutePath());
        chooser->selectFile(path);
        return 1;
    });
}

// Opens the chooser of a box and drops the hook again, so answerChooserWith has to be called
// before each click. The chooser must be done within the click itself, as nothing answers it
// afterwards.
void clickChooser(LuFileComboBox *box)
{
    QTest::mouseClick(box, Qt::LeftButton);
    Dialog_Base::setExecHook({});
}

// Reads what is stored under a key as text, past the Settings object, after a sync with the file.
// A missing key and an empty value both come back as an empty string; where the difference matters
// the tests ask contains() as well.
QString key(const char *k)
{
    appSettings()->sync();
    return appSettings()->value(QLatin1String(k)).toString();
}
} // namespace

class TestConfig : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void pagesInOrderWithTheirHeaders();
    void generalLanguageList_data();
    void generalLanguageList();
    void generalLoadsAndRestores();
    void generalEditionVisibility();
    void fileLimitTips_data();
    void fileLimitTips();
    void fileUncheckingRaisesTheLimit();
    void fileVideoFolderChecks();
    void fileDefaults();
    void saveWritesEveryKey();
    void saveRefusesASmallLimit_data();
    void saveRefusesASmallLimit();
    void saveRecordTypeUnderEdition40();
    void defaultTouchesOnlyThePageOnShow();
    void alarmSoundPathsAndDefaults();
    void hornButtonsPlayTheFirstEntry();
    void noAudioOutputIsSilent();

private:
    Model_ServiceLocator *m_locator = nullptr;
    FakeDiskSpace m_disk;
    PlayerLog m_player;
};

void TestConfig::initTestCase()
{
    ClientDb::setUp();
    // One locator serves all tests. As a child of the test object it is deleted together with it.
    m_locator = new Model_ServiceLocator(this);
    m_locator->createCoreServices();
    // The fake's address is handed over once; after that a test only changes m_disk.freeMb. The
    // factory likewise gives each player it makes the same log.
    FreeDiskSpace::setInstance(&m_disk);
    AlarmSoundPlayer::setFactory([this] { return std::make_unique<FakePlayer>(&m_player); });
}

void TestConfig::init()
{
    // Nothing stored by one test may decide the next, so the store and the edition flags are both
    // emptied, each by its own call.
    appSettings()->clear();
    Service::getSettings()->clearEditionFlags();
    m_disk.freeMb = 0;
    // Assigned in place: the address that fake players hold stays the same and only the counts
    // start again.
    m_player = PlayerLog();
    // The tree model is shared by all tests, and fileVideoFolderChecks raises this flag. Resetting
    // it here also covers a run in which that test fails halfway.
    LUTreeModel::instance()->localPlaybackOpen = false;
}

void TestConfig::cleanup()
{
    closeToasts();
    Dialog_Base::setExecHook({});
}

void TestConfig::pagesInOrderWithTheirHeaders()
{
    Widget_Config config;
    QCOMPARE(config.size(), QSize(800, 560));
    auto *list = child<QListWidget>(&config, "configlistWidget");
    auto *stack = child<QStackedWidget>(&config, "configstackedWidget");
    auto *header1 = child<QLabel>(&config, "configlabel");
    auto *header2 = child<QLabel>(&config, "configlabel_2");
    QCOMPARE(list->count(), 3);
    QCOMPARE(list->item(0)->text(), languageText(880));
    QCOMPARE(list->item(1)->text(), languageText(881));
    QCOMPARE(list->item(2)->text(), languageText(882));
    QCOMPARE(stack->widget(0), config.generalPage);
    QCOMPARE(stack->widget(1), config.filePage);
    QCOMPARE(stack->widget(2), config.alarmSoundPage);
    QCOMPARE(stack->currentIndex(), 0);
    QCOMPARE(header1->text(), languageText(872));
    // The second header begins with text 873 and then follows the selected row: row 2 gives 879,
    // and going back to row 0 gives 875, not 873 again.
    QCOMPARE(header2->text(), languageText(873));
    list->setCurrentRow(2);
    QCOMPARE(stack->currentWidget(), config.alarmSoundPage);
    QCOMPARE(header2->text(), languageText(879));
    list->setCurrentRow(0);
    QCOMPARE(header2->text(), languageText(875));
    QCOMPARE(child<QPushButton>(&config, "configsaveButton")->text(), languageText(870));
    QCOMPARE(child<QPushButton>(&config, "configdefaultButton")->text(), languageText(871));
    // The comparisons above would also pass if both sides were empty, so each text is checked to
    // exist.
    for (int id : {870, 871, 872, 873, 874, 875, 876, 877, 878, 879, 880, 881, 882})
        QVERIFY2(!languageText(id).isEmpty(), qPrintable(QString::number(id)));
}

void TestConfig::generalLanguageList_data()
{
    // Each set bit of the mask lists one language. The current language is given as a single bit
    // too, not as a position in the list.
    QTest::addColumn<uint>("mask");
    QTest::addColumn<uint>("current");
    QTest::addColumn<int>("count");
    QTest::addColumn<uint>("selected");
    // Bits 0, 1 and 3 are set, so three entries are listed, and the current 0b1000 is one of them.
    // In the next row 0b1 is not in 0b1010, so the lowest listed bit, 0b10, is selected instead.
    QTest::newRow("current in the mask") << 0b1011u << 0b1000u << 3 << 0b1000u;
    QTest::newRow("current not in the mask: first listed") << 0b1010u << 0b1u << 2 << 0b10u;
    QTest::newRow("empty mask") << 0u << 1u << 0 << 0u;
    // The top bit of a 32-bit value has to come back from the settings and the box unchanged,
    // which a detour through a signed type could spoil.
    QTest::newRow("bit 31") << 0x80000001u << 0x80000000u << 2 << 0x80000000u;
}

void TestConfig::generalLanguageList()
{
    QFETCH(uint, mask);
    QFETCH(uint, current);
    QFETCH(int, count);
    QFETCH(uint, selected);
    Service::getSettings()->languageMask.setValue(mask);
    Service::getSettings()->languageCurrent.setValue(current);
    Widget_Config_General page;
    // The language list is the first combo box of the page and the log keeping time the second,
    // which saveRefusesASmallLimit relies on. A box added ahead of them would shift both lookups.
    auto *box = page.findChildren<QComboBox *>().first();
    QCOMPARE(box->count(), count);
    QCOMPARE(page.currentLanguageBit(), selected);
    // The tool tip follows the first change of selection.
    QVERIFY(box->toolTip().isEmpty());
    // An empty mask has no lowest bit: the count of trailing zeros would be 32, and shifting 1u
    // that far is undefined.
    if (count) {
        // Entries in bit order, named by their bit.
        QCOMPARE(box->itemText(0),
                 Widget_Config_General::languageName(qCountTrailingZeroBits(mask)));
        page.restoreDefaults();
        // Default selects the lowest bit of the mask, not the stored language: for 0b1011 it goes
        // from 0b1000 to 0b1.
        QCOMPARE(page.currentLanguageBit(), 1u << qCountTrailingZeroBits(mask));
    }
}

void TestConfig::generalLoadsAndRestores()
{
    Settings *s = Service::getSettings();
    // Each value set here is the opposite of what Default gives, or another index, so both the
    // loading and the restoring show as a change.
    s->logKeepingTime.setValue(2);
    s->multipleSounds.setValue(true);
    s->autoOpenSound.setValue(true);
    s->liveViewStatus.setValue(false);
    s->autoLive.setValue(true);
    {
        Widget_Config_General page;
        QCOMPARE(page.logKeepingIndex(), 2);
        QVERIFY(page.isMultiSoundChecked());
        QVERIFY(page.isAutoOpenSoundChecked());
        QVERIFY(!page.isResumeLiveViewChecked());
        QVERIFY(page.isAutoConnectChecked());
        page.restoreDefaults();
        QCOMPARE(page.logKeepingIndex(), 0);
        QVERIFY(!page.isMultiSoundChecked());
        QVERIFY(!page.isAutoOpenSoundChecked());
        QVERIFY(!page.isAutoLoginChecked());
        QVERIFY(page.isResumeLiveViewChecked());
        QVERIFY(!page.isAutoConnectChecked());
    }
    // A keeping time outside the list selects nothing; saved as -1 it
    // purges like 7 days.
    s->logKeepingTime.setValue(7);
    Widget_Config_General page;
    QCOMPARE(page.logKeepingIndex(), -1);
    // The dialog decides the auto-login box from the remembered user name.
    s->autoLogin.setValue(true);
    // Here autoLogin is true but no name is stored, so the box stays unchecked. The name is stored
    // only afterwards, and a second dialog is built to take it up.
    Widget_Config config;
    QVERIFY(!config.generalPage->isAutoLoginChecked());
    s->autoLoginUserName.setValue(QStringLiteral("admin"));
    Widget_Config again;
    QVERIFY(again.generalPage->isAutoLoginChecked());
}

void TestConfig::generalEditionVisibility()
{
    Settings *s = Service::getSettings();
    Widget_Config_General plain;
    auto boxes = plain.findChildren<QCheckBox *>();
    QCOMPARE(boxes.size(), 5);
    // The page is never shown, so isVisible() would be false for every box. isHidden() tells
    // whether the page hid the box itself. The boxes are told apart by their order in the page.
    QVERIFY(boxes[1]->isHidden());  // auto open sound, never shown
    QVERIFY(!boxes[3]->isHidden()); // resume live view
    QVERIFY(boxes[4]->isHidden());  // automatic connection
    // With flags 23 and 18 set, resume live view disappears and automatic connection appears. The
    // flags are set before a new page is built, as the first one was laid out without them.
    s->setEditionFlag(23, true);
    s->setEditionFlag(18, true);
    Widget_Config_General edition;
    boxes = edition.findChildren<QCheckBox *>();
    QVERIFY(boxes[3]->isHidden());
    QVERIFY(!boxes[4]->isHidden());
    edition.restoreDefaults();
    // With resume live view hidden, Default leaves it unchecked; without the flags it checks it,
    // as generalLoadsAndRestores shows.
    QVERIFY(!edition.isResumeLiveViewChecked());
}

void TestConfig::fileLimitTips_data()
{
    QTest::addColumn<QString>("typed");
    // The id of the language text expected in the tool tip; 0 means that no tip may remain.
    QTest::addColumn<int>("tip");
    QTest::newRow("letters") << "5a0" << 897;
    QTest::newRow("499") << "499" << 894;
    QTest::newRow("500") << "500" << 0;
}

void TestConfig::fileLimitTips()
{
    QFETCH(QString, typed);
    QFETCH(int, tip);
    Widget_Config_File page;
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    auto *edit = page.findChild<QLineEdit *>();
    edit->clear();
    QTest::keyClicks(edit, typed);
    QCOMPARE(edit->text(), typed);
    // Typing 500 passes through 5 and 50, which are below the limit, so a tip may still be up when
    // the last digit arrives. Hiding a tool tip can take a moment, hence the wait in that case.
    if (tip)
        QCOMPARE(QToolTip::text(), languageText(tip));
    else
        QTRY_VERIFY(!QToolTip::isVisible());
    // The tool tip belongs to the whole application, so one left open would reach into the next
    // row.
    QToolTip::hideText();
}

void TestConfig::fileUncheckingRaisesTheLimit()
{
    // A stored 300 is shown as it is, although Save refuses anything under 500. It is the
    // unchecking of the box that raises it to 500 and locks the field; checking the box again
    // unlocks it.
    Service::getSettings()->diskFree.setValue(300);
    Widget_Config_File page;
    auto *box = page.findChild<QCheckBox *>();
    auto *edit = page.findChild<QLineEdit *>();
    QCOMPARE(edit->text(), QStringLiteral("300"));
    QVERIFY(edit->isEnabled());
    box->setChecked(false);
    QCOMPARE(edit->text(), QStringLiteral("500"));
    QVERIFY(!edit->isEnabled());
    box->setChecked(true);
    QVERIFY(edit->isEnabled());
}

void TestConfig::fileVideoFolderChecks()
{
    Settings *s = Service::getSettings();
    // The folder that must still be selected after the refused choice below.
    const QString stored = s->videoFolder.value();
    const QString chosen = QDir::homePath() + QStringLiteral("/chosen");
    QDir().mkpath(chosen);
    s->diskFreeCheck.setValue(false);
    s->diskFree.setValue(800);
    Widget_Config_File page;
    auto *videoBox = page.findChildren<LuFileComboBox *>().first();
    auto *alarmBox = page.findChild<QCheckBox *>();
    QVERIFY(!alarmBox->isChecked());

    // While local playback is open the stored folder stays selected.
    LUTreeModel::instance()->localPlaybackOpen = true;
    answerChooserWith(chosen);
    clickChooser(videoBox);
    QCOMPARE(page.videoPath(), stored);
    QCOMPARE(videoBox->count(), 3);
    // The box was stored unchecked. Trying to choose a folder checks it even though the choice
    // itself is refused.
    QVERIFY(alarmBox->isChecked());
    QVERIFY(toasts().contains(languageText(895)));
    closeToasts();

    // Once it is closed the choice is taken; a drive short of space is told.
    LUTreeModel::instance()->localPlaybackOpen = false;
    // One megabyte under the stored limit of 800, so the warning must come. The loop below uses
    // 800 itself, which is enough: only less than the limit counts as short.
    m_disk.freeMb = 799;
    answerChooserWith(chosen);
    clickChooser(videoBox);
    QCOMPARE(page.videoPath(), chosen);
    QCOMPARE(videoBox->toolTip(), chosen);
    // The whole list is compared, so the refusal text 895 must not turn up again beside the
    // warning.
    QCOMPARE(toasts(), QStringList{languageText(896)});
    closeToasts();

    // Enough space, or a drive that cannot be read: no word.
    for (qint64 freeMb : {800, 0}) {
        m_disk.freeMb = freeMb;
        answerChooserWith(chosen);
        clickChooser(videoBox);
        QVERIFY(toasts().isEmpty());
    }
    // Other folders check the alarm box too, but not the space.
    alarmBox->setChecked(false);
    // Far below the limit of 800, so the empty toast list proves that the picture folder skips the
    // space check, not that there was room.
    m_disk.freeMb = 1;
    answerChooserWith(chosen);
    clickChooser(page.findChildren<LuFileComboBox *>().at(1));
    QCOMPARE(page.picturePath(), chosen);
    QVERIFY(alarmBox->isChecked());
    QVERIFY(toasts().isEmpty());
}

void TestConfig::fileDefaults()
{
    Settings *s = Service::getSettings();
    s->videoFolder.setValue(QStringLiteral("/tmp/v"));
    s->pictureFolder.setValue(QStringLiteral("/tmp/p"));
    s->reportFolder.setValue(QStringLiteral("/tmp/r"));
    s->diskFree.setValue(900);
    s->diskFreeCheck.setValue(false);
    s->recordType.setValue(1);
    Widget_Config_File page;
    QCOMPARE(page.videoPath(), QStringLiteral("/tmp/v"));
    QCOMPARE(page.diskFreeLimit(), 900);
    QVERIFY(!page.isDiskFreeChecked());
    QCOMPARE(page.recordTypeIndex(), 1);
    page.restoreDefaults();
    QCOMPARE(page.videoPath(), s->videoFolder.defaultValue());
    QCOMPARE(page.picturePath(), s->pictureFolder.defaultValue());
    QCOMPARE(page.reportPath(), s->reportFolder.defaultValue());
    QCOMPARE(page.diskFreeLimit(), s->diskFree.defaultValue());
    QVERIFY(page.isDiskFreeChecked());
    // Default leaves the record type alone. An emptied store gives 0, as saveWritesEveryKey shows,
    // so the 1 here is still the stored value.
    QCOMPARE(page.recordTypeIndex(), 1);
    // Edition flag 31 shows AVI whatever is stored.
    s->recordType.setValue(0);
    s->setEditionFlag(31, true);
    Widget_Config_File avi;
    QCOMPARE(avi.recordTypeIndex(), 1);
}

void TestConfig::saveWritesEveryKey()
{
    Settings *s = Service::getSettings();
    s->languageMask.setValue(0b110u);
    s->languageCurrent.setValue(0b100u);
    s->logKeepingTime.setValue(1);
    s->motionSound.setValue(QStringLiteral("/s/motion.wav"));
    s->diskFree.setValue(700);
    // Stopped first, so that a timer found running at the end can only have been started by
    // SaveSet.
    Service::getLogTimer()->timer()->stop();
    Widget_Config config;
    config.generalPage->setAutoLoginChecked(true);
    config.SaveSet();
    // The language is saved as its bit, 0b100, which reads 4, and not as its position in the list.
    QCOMPARE(key("function-customize/LanguageCurrent"), QStringLiteral("4"));
    QCOMPARE(key("gen/logkeepingtime"), QStringLiteral("1"));
    // Nobody is logged in: no name to remember.
    QCOMPARE(key("autoLogin/username"), QString());
    // key() gives an empty string for a missing key too; only contains() shows that Save wrote the
    // empty name.
    QVERIFY(appSettings()->contains("autoLogin/username"));
    QCOMPARE(key("file/RecordType"), QStringLiteral("0"));
    QCOMPARE(key("gen/enablemultisound"), QStringLiteral("false"));
    QCOMPARE(key("gen/autoopensound"), QStringLiteral("false"));
    QCOMPARE(key("gen/liveviewstatus"), QStringLiteral("true"));
    QCOMPARE(key("gen/autolive"), QStringLiteral("false"));
    QCOMPARE(key("file/video"), s->videoFolder.defaultValue());
    QCOMPARE(key("file/DiskFree"), QStringLiteral("700"));
    QCOMPARE(key("file/IsSetDiskFree"), QStringLiteral("true"));
    QCOMPARE(key("file/picture"), s->pictureFolder.defaultValue());
    QCOMPARE(key("file/report"), s->reportFolder.defaultValue());
    QCOMPARE(key("sound/motiondetection"), QStringLiteral("/s/motion.wav"));
    // An empty stored sound is saved as the default file.
    QCOMPARE(key("sound/videoexception"), s->videoExceptionSound.defaultValue());
    QCOMPARE(key("sound/alarminput"), s->alarmInputSound.defaultValue());
    // The store was empty at the start, so these keys would be here only if Save had written them.
    QVERIFY(!appSettings()->contains("sound/deviceexception"));
    QVERIFY(!appSettings()->contains("file/log"));
    // The log timer purged with the keeping time just written and is armed.
    QVERIFY(Service::getLogTimer()->timer()->isActive());
    QCOMPARE(toasts(), QStringList{languageText(874)});
}

void TestConfig::saveRefusesASmallLimit_data()
{
    QTest::addColumn<QString>("limit");
    QTest::addColumn<bool>("alarmOn");
    QTest::newRow("499") << "499" << true;
    QTest::newRow("empty") << "" << true;
    QTest::newRow("not a number") << "lots" << true;
    QTest::newRow("300 while the alarm is off") << "300" << false;
}

void TestConfig::saveRefusesASmallLimit()
{
    QFETCH(QString, limit);
    QFETCH(bool, alarmOn);
    Settings *s = Service::getSettings();
    s->diskFreeCheck.setValue(alarmOn);
    // With the alarm on, a valid 600 is stored and the bad text put in the field later. With it
    // off, 300 has to come from the store, because unchecking the box by hand would raise it to
    // 500.
    s->diskFree.setValue(alarmOn ? 600 : limit.toInt());
    s->logKeepingTime.setValue(0);
    Widget_Config config;
    config.show();
    QVERIFY(QTest::qWaitForWindowExposed(&config));
    auto *edit = config.filePage->findChild<QLineEdit *>();
    if (alarmOn)
        edit->setText(limit);
    config.generalPage->restoreDefaults();
    // The store holds 0 and the page now shows 2, so a Save that wrote the general page before
    // checking the limit would be noticed.
    config.generalPage->findChildren<QComboBox *>().at(1)->setCurrentIndex(2);
    appSettings()->sync();
    config.SaveSet();
    // Nothing at all is written, not even the other pages.
    QCOMPARE(key("gen/logkeepingtime"), QStringLiteral("0"));
    QVERIFY(!appSettings()->contains("file/video"));
    // The refusal itself puts 500 in the field, whatever stood there. That is why the second Save
    // goes through with no further input.
    QCOMPARE(edit->text(), QStringLiteral("500"));
    QCOMPARE(QToolTip::text(), languageText(894));
    QVERIFY(toasts().isEmpty());
    QToolTip::hideText();
    // The second Save writes the limit put back.
    config.SaveSet();
    QCOMPARE(key("file/DiskFree"), QStringLiteral("500"));
    QCOMPARE(key("gen/logkeepingtime"), QStringLiteral("2"));
}

void TestConfig::saveRecordTypeUnderEdition40()
{
    Service::getSettings()->setEditionFlag(40, true);
    Service::getSettings()->recordType.setValue(0);
    Widget_Config config;
    // Under flag 40 the page still shows the stored 0 and only Save turns it into 1. Flag 31
    // differs: it already changes what the page shows, as fileDefaults checks.
    QCOMPARE(config.filePage->recordTypeIndex(), 0);
    config.SaveSet();
    QCOMPARE(key("file/RecordType"), QStringLiteral("1"));
}

void TestConfig::defaultTouchesOnlyThePageOnShow()
{
    Settings *s = Service::getSettings();
    s->multipleSounds.setValue(true);
    s->videoFolder.setValue(QStringLiteral("/tmp/v"));
    s->diskFree.setValue(900);
    Widget_Config config;
    child<QListWidget>(&config, "configlistWidget")->setCurrentRow(1);
    child<QPushButton>(&config, "configdefaultButton")->click();
    QCOMPARE(config.filePage->videoPath(), s->videoFolder.defaultValue());
    // Restoring the general page would have cleared this box, so it shows that only the file page
    // was reset.
    QVERIFY(config.generalPage->isMultiSoundChecked());
    // Default writes nothing.
    QCOMPARE(key("file/video"), QStringLiteral("/tmp/v"));
    // Save takes in all pages: the restored folder and limit of the file page, and the untouched
    // sound setting of the general page.
    child<QPushButton>(&config, "configsaveButton")->click();
    QCOMPARE(key("file/video"), s->videoFolder.defaultValue());
    QCOMPARE(key("file/DiskFree"), QString::number(s->diskFree.defaultValue()));
    QCOMPARE(key("gen/enablemultisound"), QStringLiteral("true"));
}

void TestConfig::alarmSoundPathsAndDefaults()
{
    Settings *s = Service::getSettings();
    s->motionSound.setValue(QStringLiteral("/s/motion.wav"));
    s->videoExceptionSound.setValue(QString());
    widget_config_alarmsound page;
    QCOMPARE(page.motionSoundPath(), QStringLiteral("/s/motion.wav"));
    // An empty stored sound is shown as the default file, so the page never starts with a blank
    // row for it.
    QCOMPARE(page.videoExceptionSoundPath(), s->videoExceptionSound.defaultValue());
    QVERIFY(page.alarmInputSoundPath().endsWith(QStringLiteral("/Alarm.WAV")));
    page.restoreDefaults();
    QCOMPARE(page.motionSoundPath(), s->motionSound.defaultValue());
}

void TestConfig::hornButtonsPlayTheFirstEntry()
{
    const QString wav = QDir::homePath() + QStringLiteral("/bell.wav");
    // An empty file will do, since the fake player only notes the path it is given.
    QFile(wav).open(QIODevice::WriteOnly);
    {
        // The block destroys the page before the last check. Its player may be gone by then, but
        // the counts in m_player can still be read.
        widget_config_alarmsound page;
        auto buttons = page.findChildren<QPushButton *>();
        QCOMPARE(buttons.size(), 3);
        buttons[0]->click();
        QCOMPARE(m_player.played, QStringList{page.motionSoundPath()});
        // A file chosen in the alarm input row becomes entry 0 and is played.
        answerChooserWith(wav);
        clickChooser(page.findChildren<LuFileComboBox *>().at(2));
        QCOMPARE(page.alarmInputSoundPath(), wav);
        buttons[2]->click();
        QCOMPARE(m_player.played.last(), wav);
        // One player for the page; each press stops what played before.
        QCOMPARE(m_player.created, 1);
        // Two presses make two stops: the first press counts as well, although nothing was playing
        // yet. The page's end adds the third.
        QCOMPARE(m_player.stops, 2);
    }
    // Closing the page stops a sound still playing.
    QCOMPARE(m_player.stops, 3);
}

void TestConfig::noAudioOutputIsSilent()
{
    // Fake players look this up through their log when asked, so it holds for a player made at any
    // later time.
    m_player.available = false;
    widget_config_alarmsound page;
    for (QPushButton *button : page.findChildren<QPushButton *>())
        button->click();
    // Only play() fills this list, so it stays empty only if no press got as far as playing.
    QVERIFY(m_player.played.isEmpty());
}

OCELLUS_TEST_MAIN(TestConfig)
#include "tst_config.moc"
