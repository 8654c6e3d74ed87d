// The control panel: which tiles each edition shows, what each tile asks
// for, and the line that explains the tile under the mouse.

#include "support/dbfixture.h"
#include "support/sessionmodels.h"
#include "support/testhome.h"

#include "core/languagetable.h"
#include "core/settings.h"
#include "data/lucuruserright.h"
#include "mainwindow/aboutlines.h"
#include "mainwindow/lutoolbutton.h"
#include "mainwindow/toolbutton.h"
#include "mainwindow/widget_controlpanel.h"

#include <QApplication>
#include <QEnterEvent>
#include <QLabel>
#include <QSignalSpy>
#include <QTemporaryFile>
#include <QTest>
#include <QXmlStreamWriter>

using Tile = Widget_ControlPanel::Tile;
// Makes Tile usable as a column type of the data tables below; QList<Tile> then works as a column
// too. The macro has to stand at global scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(Tile)

namespace {

// The order matters: the tiles stand in the order of their enum values, counted from 0.
// everyTileAsksForItsOwnPage() fills its spies in the order of this list and then looks them up by
// enum value, so a swapped pair here would check the wrong signal.
const QList<Tile> kAllTiles = {
    Tile::MainView,      Tile::Playback,   Tile::Log,          Tile::Account,
    Tile::Device,        Tile::System,     Tile::Import,       Tile::File,
    Tile::EMap,          Tile::LocalPlayback, Tile::LocalRecordSchedule, Tile::AlarmConfig,
    Tile::DeviceInfo,
};

// The tiles that remain under every flag combination tested here. Device and DeviceInfo are in
// neither this list nor the next, so tilesByEdition() expects them to be hidden in every row.
const QList<Tile> kEveryEditionTiles = {Tile::MainView, Tile::Playback, Tile::Log, Tile::Account,
                                        Tile::System,   Tile::Import,   Tile::File};
// The tiles that flags 10, 11 and 18 take away.
const QList<Tile> kExtraTiles = {Tile::EMap, Tile::LocalPlayback, Tile::LocalRecordSchedule,
                                 Tile::AlarmConfig};

// The signal each tile must emit, by name, so that a tile wired to its
// neighbour's request shows up as the rule it broke.
const char *requestOf(Tile tile)
{
    // The tile's enum value is the index, so a new tile needs its entry at the same position. The
    // text must be the signal's signature with its parentheses, because the spies look the signal
    // up by this string.
    static const char *const names[] = {
        "mainviewRequest()",        "playbackRequest()",    "logRequest()",
        "accountRequest()",         "deviceRequest()",      "systemRequest()",
        "importRequest()",          "fileRequest()",        "eMapRequest()",
        "localPlayBackRequest()",   "localRecordScheduleReq()", "AlarmConfigReq()",
        "GetDevInfoReq()",
    };
    return names[static_cast<int>(tile)];
}

// Clears first, so that afterwards exactly the given flags are set and an empty list means the
// default edition.
void setFlags(const QList<int> &flags)
{
    Settings *settings = Service::getSettings();
    settings->clearEditionFlags();
    for (int flag : flags)
        settings->setEditionFlag(flag, true);
}

// Sends the enter event to the icon button inside the tile, without moving a real cursor.
// sendEvent() delivers at once, so the caller can read the info label on the next line, and the
// event may live on the stack.
void hover(Widget_ControlPanel &panel, Tile tile)
{
    ToolButton *button = panel.tile(tile)->iconButton();
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QApplication::sendEvent(button, &enter);
}

// Writes the English texts, with the given ids replaced, as a language file.
bool writeLanguage(QTemporaryFile &file, const QHash<int, QString> &replaced)
{
    // A table of its own, so that reading the English texts leaves the one behind languageText()
    // untouched.
    LanguageTable english;
    if (!english.load(TestHome::binDir() + QStringLiteral("/Language/ENU.xml")) || !file.open())
        return false;
    QXmlStreamWriter xml(&file);
    xml.writeStartDocument();
    xml.writeStartElement(QStringLiteral("language"));
    // No id is written with a text; its position is what ties it to its id. Texts that are not
    // replaced must therefore be written as well, or those after them would move to lower ids.
    for (int id = 0; id < english.count(); ++id)
        xml.writeTextElement(QStringLiteral("string"), replaced.value(id, english.texts().at(id)));
    xml.writeEndElement();
    xml.writeEndDocument();
    // Closing flushes the text to disk so that it can be loaded by name. The file itself stays
    // until the QTemporaryFile is destroyed, so the caller has to keep that object alive while
    // loading.
    file.close();
    return true;
}

} // namespace

// The cases build their own panels but share the edition flags, the current user and the loaded
// language table. cleanup() resets the first two; a case that loads another language has to put
// the English one back itself.
class TestControlPanel : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void tilesByEdition_data();
    void tilesByEdition();
    void everyTileAsksForItsOwnPage_data();
    void everyTileAsksForItsOwnPage();
    void disabledTileStaysButAsksNothing();
    void tilesNameTheRightTheUserLacks();
    void everyTileHasItsPicture();
    void hoverExplainsTheTile_data();
    void hoverExplainsTheTile();
    void explanationOutlivesTheMouse();
    void equalCaptionsExplainTheFirstTile();
    void programNames_data();
    void programNames();
};

void TestControlPanel::initTestCase()
{
    ClientDb::setUp();
}

// Runs after each test row, even when a check in it failed, so flags and login do not leak into
// the next one.
void TestControlPanel::cleanup()
{
    Service::getSettings()->clearEditionFlags();
    Service::setCurUser(nullptr);
}

// The pages still open for a user without their function right; the tile
// tells him beforehand which right he lacks.
void TestControlPanel::tilesNameTheRightTheUserLacks()
{
    Widget_ControlPanel panel;
    loginOperator();
    LUCurUserRight rights(Service::getCurUser());
    panel.describeRights(&rights);
    // Compares the whole sentence once; for the tiles below it is enough that the name of the
    // missing right appears in the tip.
    QCOMPARE(panel.tile(Tile::Log)->toolTip(),
             QStringLiteral("Read only: your account lacks the right \"%1\".")
                 .arg(languageText(791)));
    QVERIFY(panel.tile(Tile::AlarmConfig)->toolTip().contains(languageText(802)));
    QVERIFY(panel.tile(Tile::EMap)->toolTip().contains(languageText(796)));
    QVERIFY(!panel.tile(Tile::Account)->toolTip().isEmpty());
    // Live view and playback are channel rights, shown per channel.
    QVERIFY(panel.tile(Tile::MainView)->toolTip().isEmpty());

    loginSuper();
    // The same panel is described again, so the tips written for the operator have to be emptied;
    // a fresh panel would not show whether that happens.
    panel.describeRights(&rights);
    for (Tile tile : {Tile::Log, Tile::AlarmConfig, Tile::EMap, Tile::Account})
        QVERIFY(panel.tile(tile)->toolTip().isEmpty());
}

void TestControlPanel::tilesByEdition_data()
{
    QTest::addColumn<QList<int>>("flags");
    QTest::addColumn<QList<Tile>>("shown");
    QTest::addColumn<bool>("orangeInfo");

    // Eleven of the thirteen tiles. With flag 10, 11 or 18 the four extras go and seven remain.
    const QList<Tile> full = kEveryEditionTiles + kExtraTiles;
    QTest::newRow("default edition") << QList<int>{} << full << false;
    QTest::newRow("flag 9 changes no tile") << QList<int>{9} << full << false;
    QTest::newRow("flag 34 changes no tile") << QList<int>{34} << full << false;
    QTest::newRow("flag 10 drops the extras") << QList<int>{10} << kEveryEditionTiles << false;
    QTest::newRow("flag 11 drops the extras") << QList<int>{11} << kEveryEditionTiles << false;
    QTest::newRow("flag 18 drops the extras") << QList<int>{18} << kEveryEditionTiles << false;
    QTest::newRow("flags 10 and 18 together") << QList<int>{10, 18} << kEveryEditionTiles << false;
    QTest::newRow("flag 27 colours the line") << QList<int>{27} << full << true;
}

// Device and device information never show: their pages open only from a
// saved window status.
void TestControlPanel::tilesByEdition()
{
    QFETCH(QList<int>, flags);
    QFETCH(QList<Tile>, shown);
    QFETCH(bool, orangeInfo);
    // Set before the panel is built, so that it is constructed under the row's edition.
    setFlags(flags);

    Widget_ControlPanel panel;
    // isVisible() is true only if the parents are shown too, so without this call even the
    // expected tiles would count as hidden.
    panel.show();
    for (Tile tile : kAllTiles) {
        const bool expected = shown.contains(tile);
        // The static rule and the widget itself are held against the same expectation, so the two
        // cannot drift apart.
        QCOMPARE(Widget_ControlPanel::tileInEdition(tile, *Service::getSettings()), expected);
        QCOMPARE(panel.tile(tile)->isVisible(), expected);
    }
    QVERIFY(panel.infoLabel()->isVisible());
    QCOMPARE(panel.infoLabel()->styleSheet().contains(QStringLiteral("rgb(255,153,0)")),
             orangeInfo);
}

void TestControlPanel::everyTileAsksForItsOwnPage_data()
{
    QTest::addColumn<Tile>("tile");
    for (Tile tile : kAllTiles)
        QTest::newRow(requestOf(tile)) << tile;
}

// Hidden tiles are wired as well: the main window may still reach their
// pages through a click made by code.
void TestControlPanel::everyTileAsksForItsOwnPage()
{
    QFETCH(Tile, tile);
    Widget_ControlPanel panel;
    QList<QSharedPointer<QSignalSpy>> spies;
    for (Tile each : kAllTiles) {
        // The leading "2" is the code that the SIGNAL() macro puts before a signature, and the
        // string constructor of QSignalSpy expects it, as in "2logRequest()".
        const QByteArray signal = QByteArray("2") + requestOf(each);
        // A QSignalSpy cannot be copied, hence the shared pointers in the list.
        spies << QSharedPointer<QSignalSpy>::create(&panel, signal.constData());
    }
    // click() works on a hidden button as well, where a simulated mouse click would not be a fair
    // test.
    panel.tile(tile)->iconButton()->click();
    // Checks the other twelve signals too, so a tile that emits its own request and a neighbour's
    // as well fails.
    for (Tile each : kAllTiles)
        QCOMPARE(spies.at(static_cast<int>(each))->count(), each == tile ? 1 : 0);
}

void TestControlPanel::disabledTileStaysButAsksNothing()
{
    Widget_ControlPanel panel;
    panel.show();
    QSignalSpy playback(&panel, &Widget_ControlPanel::playbackRequest);
    QSignalSpy log(&panel, &Widget_ControlPanel::logRequest);
    panel.setTileEnabled(Tile::Playback, false);

    QTest::mouseClick(panel.tile(Tile::Playback)->iconButton(), Qt::LeftButton);
    // The counter-check: the same kind of click does reach an enabled tile, so the silence of the
    // playback tile comes from its being disabled.
    QTest::mouseClick(panel.tile(Tile::Log)->iconButton(), Qt::LeftButton);
    QVERIFY(panel.tile(Tile::Playback)->isVisible());
    QCOMPARE(playback.count(), 0);
    QCOMPARE(log.count(), 1);

    panel.setTileEnabled(Tile::Playback, true);
    QTest::mouseClick(panel.tile(Tile::Playback)->iconButton(), Qt::LeftButton);
    // One, not two: the click made while the tile was disabled is lost, not delivered later.
    QCOMPARE(playback.count(), 1);
}

void TestControlPanel::everyTileHasItsPicture()
{
    Widget_ControlPanel panel;
    for (Tile tile : kAllTiles) {
        ToolButton *button = panel.tile(tile)->iconButton();
        // The signal name serves as the message, since the loop would not otherwise tell which
        // tile failed.
        QVERIFY2(!button->icon().isNull(), requestOf(tile));
        QCOMPARE(button->iconSize(), QSize(80, 80));
        QCOMPARE(panel.tile(tile)->captionLabel()->text(), button->text());
        QVERIFY(!button->text().isEmpty());
    }
}

void TestControlPanel::hoverExplainsTheTile_data()
{
    QTest::addColumn<Tile>("tile");
    QTest::addColumn<int>("textId");

    // The text id is 923 plus the tile's enum value: Log is 2 and gives 925, Import is 6 and gives
    // 929, LocalRecordSchedule is 10 and gives 933. AlarmConfig is 11 but uses 935, so the plain
    // sum does not hold for it.
    QTest::newRow("live view") << Tile::MainView << 923;
    QTest::newRow("log") << Tile::Log << 925;
    QTest::newRow("import") << Tile::Import << 929;
    QTest::newRow("local record schedule") << Tile::LocalRecordSchedule << 933;
    QTest::newRow("alarm configuration skips 934") << Tile::AlarmConfig << 935;
}

void TestControlPanel::hoverExplainsTheTile()
{
    QFETCH(Tile, tile);
    QFETCH(int, textId);
    Widget_ControlPanel panel;
    panel.show();
    // Text 922 stands in the line until a tile has been hovered.
    QCOMPARE(panel.infoLabel()->text(), languageText(922));
    hover(panel, tile);
    QCOMPARE(panel.infoLabel()->text(), languageText(textId));
}

// The account tile names the program; the device information tile has no
// explanation, so hovering it leaves the last one standing.
void TestControlPanel::explanationOutlivesTheMouse()
{
    Widget_ControlPanel panel;
    panel.show();
    hover(panel, Tile::Account);
    const QString account = languageText(926).arg(AboutLines::executableBaseName());
    // Checks the expected text itself: if text 926 had no placeholder, arg() would insert nothing
    // and the comparison below would say nothing about the program name.
    QVERIFY(account.contains(QStringLiteral("tests_mainwindow")));
    QCOMPARE(panel.infoLabel()->text(), account);

    // Neither leaving a tile nor entering one without an explanation may clear or replace the
    // line.
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(panel.tile(Tile::Account)->iconButton(), &leave);
    hover(panel, Tile::DeviceInfo);
    QCOMPARE(panel.infoLabel()->text(), account);
}

void TestControlPanel::equalCaptionsExplainTheFirstTile()
{
    QTemporaryFile file;
    // Gives the log tile (912) the caption of the live view tile (910). Hovering the log tile then
    // has to show 923, the live view's explanation, and not its own 925: the caption decides, and
    // the first tile bearing it wins.
    QVERIFY(writeLanguage(file, {{912, languageText(910)}}));
    QVERIFY(loadLanguageTable(file.fileName()));
    Widget_ControlPanel panel;
    hover(panel, Tile::Log);
    const QString shown = panel.infoLabel()->text();
    // The English table is restored before the comparison, because a failing QCOMPARE leaves the
    // function at once and later cases would run with the altered texts. It also makes
    // languageText(923) below an English text again.
    QVERIFY(loadLanguageTable(TestHome::binDir() + QStringLiteral("/Language/ENU.xml")));
    QCOMPARE(shown, languageText(923));
}

// The rules behind the rows: the folder part is cut off, then each ".exe" in what remains is
// removed, wherever it stands and with case respected. So "a.exeb" becomes "ab", while
// "client.EXE" stays as it is.
void TestControlPanel::programNames_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("name");

    QTest::newRow("plain") << "/opt/ocellus/bin/ocellus" << "ocellus";
    QTest::newRow("suffix removed") << "/opt/x/client.exe" << "client";
    QTest::newRow("every suffix removed") << "/opt/x/my.exe.exe" << "my";
    QTest::newRow("inside the name too") << "/opt/x/a.exeb" << "ab";
    QTest::newRow("other case stays") << "/opt/x/client.EXE" << "client.EXE";
    QTest::newRow("folder suffix ignored") << "/opt/tool.exe/client" << "client";
    QTest::newRow("no folder") << "client.exe" << "client";
}

void TestControlPanel::programNames()
{
    QFETCH(QString, path);
    QFETCH(QString, name);
    QCOMPARE(AboutLines::baseNameOf(path), name);
}

OCELLUS_TEST_MAIN(TestControlPanel)
#include "tst_controlpanel.moc"
