// The map dialogs, grid and page offscreen over a real database, with
// pictures made by the test in the throw-away home: adding and modifying
// maps and where their pictures go, the grid's selection, highlights and
// deletion, the page in grid mode with its rights and tree, broken
// pictures, the object widget's drawing and alarm marks, and the object
// dialogs.
#include "support/groupsfixture.h"
#include "support/testhome.h"

#include "alarm/model_alarms.h"
#include "core/languagetable.h"
#include "core/settings.h"
#include "data/dataservices.h"
#include "data/lugroupchannel.h"
#include "data/lugroupsmodel.h"
#include "data/luuser.h"
#include "data/luusersmodel.h"
#include "emap/emappictures.h"
#include "emap/lueditemapwidget.h"
#include "emap/luemap.h"
#include "emap/luemapforwordandbackup.h"
#include "emap/luemapobject.h"
#include "emap/luemappreview.h"
#include "emap/luemapshowwidget.h"
#include "emap/luemapsmodel.h"
#include "emap/luemaptreeview.h"
#include "emap/lupiclable.h"
#include "emap/widget_addemap.h"
#include "emap/widget_emap.h"
#include "emap/widget_emap_addhotregion.h"
#include "emap/widget_emap_modify_object.h"
#include "emap/widget_emap_object.h"
#include "mainwindow/pagefactory.h"
#include "widgets/dialog_base.h"
#include "widgets/lucombobox.h"
#include "widgets/widget_confirmbox.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollArea>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QToolTip>
#include <QTest>

#include <functional>
#include <memory>

using namespace GroupsFixture;

namespace {
// The tests append file names straight to this path, so it has to end in a separator. Where the
// folder's own entry is meant, they strip that with QDir::cleanPath().
QString pictureFolder()
{
    return EmapPictures::folder();
}

// Plain files sorted by name; subfolders are left out and a folder that does not exist gives an
// empty list.
QStringList pictureFiles()
{
    QStringList names = QDir(pictureFolder()).entryList(QDir::Files, QDir::Name);
    return names;
}

// What the dialogs of one step are answered with, by content class.
struct Answers
{
    // Left empty, the chooser is answered with 0, as if nothing had been picked. Several files
    // must lie in one folder, because the chooser gets the folder of the first.
    QStringList files;                          // the file chooser's choice
    // Takes precedence over the files when both are set.
    QString directory;                          // the folder chooser's choice
    // Plays the user: it fills the form and presses its buttons. Without it the form is left as it
    // opened.
    std::function<void(Widget_AddEmap *)> fill; // the add and modify dialog
    int confirm = RESULT_YES;                   // the confirmation box
    // Set after fill has run; true means that the form turned the input down.
    bool stayedOpen = false;                    // the map dialog ended not
    QStringList asked;                          // texts of confirmations
};

// Stands in for the modal loop of a dialog, and what it returns is the result exec() gives its
// caller. It can be entered again while it runs: when fill presses the browse button, the chooser
// is answered by a second call inside the first.
int answerDialog(Answers &answers, Dialog_Base *dialog)
{
    QWidget *content = dialog->contentWidget();
    if (auto *chooser = qobject_cast<QFileDialog *>(content)) {
        if (!answers.directory.isEmpty()) {
            chooser->setDirectory(answers.directory);
            return RESULT_ACCEPTED;
        }
        if (answers.files.isEmpty())
            return 0;
        // The chooser reads typed names, quoted when there are several.
        QStringList quoted;
        for (const QString &file : std::as_const(answers.files))
            quoted << QLatin1Char('"') + QFileInfo(file).fileName() + QLatin1Char('"');
        // The folder is set first because the names handed over next carry no path. The files
        // a.png and b.png go in as one text, "a.png" "b.png".
        chooser->setDirectory(QFileInfo(answers.files.first()).absolutePath());
        chooser->selectFile(answers.files.size() == 1 ? QFileInfo(answers.files.first()).fileName()
                                                      : quoted.join(QLatin1Char(' ')));
        return RESULT_ACCEPTED;
    }
    if (auto *box = qobject_cast<Widget_ConfirmBox *>(content)) {
        answers.asked << box->messageLabel()->text();
        return answers.confirm;
    }
    if (auto *form = qobject_cast<Widget_AddEmap *>(content)) {
        if (answers.fill)
            answers.fill(form);
        // A form that takes its input closes the dialog, so one still visible has refused it. The
        // answer is then a cancel, as nothing else would end the dialog.
        answers.stayedOpen = dialog->isVisible();
        return answers.stayedOpen ? RESULT_CANCEL : dialog->result();
    }
    // Content that no branch knows is cancelled, so an unexpected dialog cannot hold up the run.
    return RESULT_CANCEL;
}

// Qt picks the file format by the suffix in the name, so plan.png and b.jpg come out as different
// formats. An existing file of that name is replaced, and the full path is returned for use as a
// chooser answer.
QString makeThumbPicture(const QString &dir, const QString &name, QColor colour = Qt::blue,
                         QSize size = QSize(64, 48))
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    const QString path = dir + QLatin1Char('/') + name;
    image.save(path);
    return path;
}

// Replaces what the file held before. The folder has to exist already, since opening a file does
// not create it.
QString writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(bytes);
    return path;
}

// A file that cannot be opened reads as empty, so comparing with a text that is not empty also
// proves that the file is there.
QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Writes the table behind the model's back: a test needs load(), startModels() or addChannelMap()
// afterwards for the model to know of it.
qint64 addHotSpotRow(qint64 mapId, qint64 channelId)
{
    return insert(QStringLiteral("INSERT INTO TEmapObject(Type, EmapID, ChannelID, Name) "
                                 "VALUES(0, ?, ?, 'spot')"),
                  {mapId, channelId});
}

// A link from one map to another. It names no channel, so it must not count when the maps of a
// channel are looked up.
qint64 addRegionRow(qint64 mapId, qint64 linkId)
{
    return insert(QStringLiteral("INSERT INTO TEmapObject(Type, EmapID, LinkMapID, Name) "
                                 "VALUES(1, ?, ?, 'way')"),
                  {mapId, linkId});
}

// An operator with or without the map right, made the current user.
void loginEmapOperator(bool emapRight)
{
    auto *user = new LUUser;
    user->Name = QStringLiteral("op");
    user->Type = 2;
    // The map right goes into the row as 1 or 0. The user object gets the name, the type and the
    // new row's ID, but not the right itself.
    user->ID = insert(QStringLiteral("INSERT INTO TUser(Name, Password, Type, EmapOP) "
                                     "VALUES(?, '', 2, ?)"),
                      {user->Name, int(emapRight)});
    Service::setCurUser(user);
}

// The names come in the grid's order, so a comparison checks the order of the maps as well.
QString thumbnailNames(const QList<LUEmapShowWidget *> &thumbnails)
{
    QStringList list;
    for (const LUEmapShowWidget *thumbnail : thumbnails)
        list << thumbnail->nameLabel()->text();
    return list.join(QLatin1Char(','));
}
} // namespace

// Tests steer dialogs through m_answers: they set it first, then trigger the action, and the hook
// installed in initTestCase() reads it while the action runs. init() gives each test, and each
// data row, fresh tables, models and answers.
class TestEmapWidgets : public QObject
{
    Q_OBJECT

private:
    // Holds the pictures the user would pick, apart from the program's own picture folder. It
    // lives for the whole run, so later tests overwrite files of the same name.
    QTemporaryDir m_sources;
    // The hook keeps using this very object, so it is reset by assignment and has to last as long
    // as dialogs are opened.
    Answers m_answers;
    qint64 m_channels[2] = {};

    LUEMapsModel *model() const { return Service::getEMapsModel(); }
    // Runs the grid's add dialog with a name and pictures.
    void addThrough(LUEmapPreview *grid, const QString &name, const QStringList &files)
    {
        // The answers must be complete before the last line, because addEmapResponse() opens the
        // dialog and has it answered before it returns. Pressing browse inside the form opens the
        // chooser, which then finds the files set here.
        m_answers.files = files;
        m_answers.fill = [name](Widget_AddEmap *form) {
            form->nameEdit()->setText(name);
            form->browseButton()->click();
            form->yesButton()->click();
        };
        grid->addEmapResponse();
    }
    // Runs the modify dialog on the label's map as the page does; the
    // dialog's result.
    int modifyThrough(LUEmapPreview *grid, LUPicLable *label)
    {
        // Giving the form a label makes it edit that label's map instead of adding a new one.
        auto *form = new Widget_AddEmap(label, nullptr);
        Dialog_Base dialog(form, QString());
        const int result = dialog.exec();
        // The caller owns the maps it takes. They are deleted after updateMapLabel(), so tests
        // must go on through label->emap() and not through these copies.
        const QList<LUEmap *> edited = form->takeNewMaps();
        for (LUEmap *map : edited)
            grid->updateMapLabel(map);
        qDeleteAll(edited);
        return result;
    }
    qint64 mapId(const QString &name) const
    {
        return value(QStringLiteral("SELECT ID FROM TEmap WHERE Name = ?"), {name}).toLongLong();
    }

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void addDialogCopiesAndNames_data();
    void addDialogCopiesAndNames();
    void addDialogRefusesAtItsFields_data();
    void addDialogRefusesAtItsFields();
    void addDialogFolderFailures_data();
    void addDialogFolderFailures();
    void modifyKeepsOrReplacesPicture();
    void modifyWhoseCopyFailsKeepsOldPicture();

    void gridAddButtonOnlyWhileEmpty();
    void gridMapInUseOpensNot();
    void gridHighlightsMapsOfChannel_data();
    void gridHighlightsMapsOfChannel();
    void gridDeleteRemovesEverythingOfMap();
    void gridTooltipAndBrokenPictures_data();
    void gridTooltipAndBrokenPictures();
    void gridRefusedInsertDropsMaps();

    void pageAtConstruction();
    void pageNeedsSelectionAndConfirmation();
    void pageRights();
    void pageTreeClickHighlightsMaps();
    void pageFlagsChannelsOnMaps();
    void pageExportsPictureFiles();
    void pageIsMadeByTheFactory();

    void objectDisplayName_data();
    void objectDisplayName();
    void objectColour_data();
    void objectColour();
    void objectAlarmMarksAndBlink();
    void objectPresses_data();
    void objectPresses();

    void modifyObjectResults();
    void modifyObjectColours_data();
    void modifyObjectColours();
    void hotRegionDialog();
};

void TestEmapWidgets::initTestCase()
{
    // Signal spies keep arguments as QVariant, and the tests read labels back out of them, which
    // needs the types to be known to Qt's meta-type system.
    qRegisterMetaType<ResultType>("ResultType");
    qRegisterMetaType<LUPicLable *>();
    setUp();
    // With the hook in place no test waits for a user. It captures this object, so no dialog may
    // be run after the test object is gone.
    Dialog_Base::setExecHook(
        [this](Dialog_Base *dialog) { return answerDialog(m_answers, dialog); });
}

void TestEmapWidgets::init()
{
    reset();
    exec(QStringLiteral("DELETE FROM TEmap"));
    // A file or link can stand in the folder's place after a failed row. Removing the cleaned path
    // takes away the link and not its target; for a real folder the call fails harmlessly, and the
    // next line clears that.
    QFile::remove(QDir::cleanPath(pictureFolder()));
    QDir(pictureFolder()).removeRecursively();
    const qint64 device = addDevice(QStringLiteral("D"), QStringLiteral("127.0.0.1"), 1, 2);
    const qint64 group = addGroup(QStringLiteral("G"), 0);
    const qint64 node = addGroupDevice(group, device, QStringLiteral("D"), 0);
    m_channels[0] = addChannel(node, QStringLiteral("C1"), 0, 0);
    m_channels[1] = addChannel(node, QStringLiteral("C2"), 1, 1);
    // Answers left from the previous test would otherwise fill in a dialog that this one expects
    // to stay untouched.
    m_answers = Answers();
    login(0);
    startModels();
}

void TestEmapWidgets::cleanup()
{
    // A link that stood for the folder goes first: nothing may follow it.
    QFile::remove(QDir::cleanPath(pictureFolder()));
    // The trigger is dropped here as well, so a test that stopped half way does not make the next
    // one's inserts fail.
    stopModels();
    exec(QStringLiteral("DROP TRIGGER IF EXISTS Injected"));
    // Tests compare the tooltip on screen; one left from the row before could satisfy the next
    // check by accident.
    QToolTip::hideText();
}

void TestEmapWidgets::addDialogCopiesAndNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("sources");
    QTest::addColumn<QStringList>("existing");
    QTest::addColumn<QStringList>("maps");
    QTest::addColumn<QStringList>("files");
    // The map's name gets a number even for a single picture, but the file's name does not: Hall
    // gives the map Hall(0) and the file Hall.png.
    QTest::newRow("one picture") << "Hall" << QStringList{"plan.png"} << QStringList{}
                                 << QStringList{"Hall(0)"} << QStringList{"Hall.png"};
    // With several pictures the number goes into the file names too, and each file keeps its own
    // suffix.
    QTest::newRow("three pictures keep their suffixes")
        << "Hall" << QStringList{"a.png", "b.jpg", "c.png"} << QStringList{}
        << QStringList{"Hall(0)", "Hall(1)", "Hall(2)"}
        << QStringList{"Hall(0).png", "Hall(1).jpg", "Hall(2).png"};
    // Hall.png and Hall(1).png are taken, so the copy becomes Hall(2).png while the map is still
    // Hall(0). The expected files are in sorted order, where a bracket comes before a dot.
    QTest::newRow("another map's picture stays")
        << "Hall" << QStringList{"plan.png"} << QStringList{"Hall.png", "Hall(1).png"}
        << QStringList{"Hall(0)"} << QStringList{"Hall(1).png", "Hall(2).png", "Hall.png"};
    // The map keeps the name as typed. Just the file name loses the dots and the separator, which
    // leaves x.png inside the folder.
    QTest::newRow("parent path stays inside") << "../x" << QStringList{"plan.png"} << QStringList{}
                                              << QStringList{"../x(0)"} << QStringList{"x.png"};
    QTest::newRow("separators go") << "a/b\\c" << QStringList{"plan.png"} << QStringList{}
                                   << QStringList{"a/b\\c(0)"} << QStringList{"abc.png"};
    QTest::newRow("quotes and non-ascii")
        << "Étage 'B'" << QStringList{"plan.png"} << QStringList{} << QStringList{"Étage 'B'(0)"}
        << QStringList{"Étage 'B'.png"};
}

void TestEmapWidgets::addDialogCopiesAndNames()
{
    QFETCH(QString, name);
    QFETCH(QStringList, sources);
    QFETCH(QStringList, existing);
    QFETCH(QStringList, maps);
    QFETCH(QStringList, files);
    // The folder has to be there before files of other maps can be put into it.
    QVERIFY(EmapPictures::makeFolder());
    for (const QString &file : existing)
        writeFile(pictureFolder() + file, "another map's picture");
    QStringList paths;
    for (const QString &source : sources)
        paths << makeThumbPicture(m_sources.path(), source);
    LUEmapPreview grid;
    addThrough(&grid, name, paths);
    QVERIFY(!m_answers.stayedOpen);
    // The same names are expected from the labels and from the table, so a map shown but not
    // stored, or stored but not shown, fails here.
    QCOMPARE(thumbnailNames(grid.thumbnails()), maps.join(QLatin1Char(',')));
    QCOMPARE(rows(QStringLiteral("SELECT Name FROM TEmap ORDER BY ID")),
             maps.join(QLatin1Char(';')));
    QCOMPARE(pictureFiles(), files);
    for (const QString &file : existing)
        QCOMPARE(fileBytes(pictureFolder() + file), QByteArray("another map's picture"));
    // Reading the picture back at 64 x 48 proves that the file was copied whole and not merely
    // created under the right name.
    for (const LUEmap *map : model()->maps()) {
        QVERIFY2(EmapPictures::isInsideFolder(map->Path), qPrintable(map->Path));
        QCOMPARE(QImage(map->Path).size(), QSize(64, 48));
    }
    // Nothing was written outside the folder.
    QVERIFY(!QFileInfo::exists(QDir::cleanPath(pictureFolder() + QStringLiteral("../x.png"))));
}

void TestEmapWidgets::addDialogRefusesAtItsFields_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("withFile");
    QTest::addColumn<QString>("typed"); // the path field's text without a choice
    QTest::addColumn<QString>("said");
    QTest::addColumn<bool>("atName");
    // The next two names are not empty, but they leave nothing to name a file with, so they get
    // the same message as an empty one.
    QTest::newRow("empty name") << "" << true << "" << languageText(832) << true;
    QTest::newRow("name of nothing but dots") << "." << true << "" << languageText(832) << true;
    QTest::newRow("name of separators") << "/\\" << true << "" << languageText(832) << true;
    // The test itself stores a map Old(0), which makes this name a duplicate.
    QTest::newRow("name of an existing map") << "Old(0)" << true << "" << languageText(831) << true;
    QTest::newRow("no picture") << "New" << false << "" << languageText(833) << false;
    // The path field is filled without the chooser. For a new map that does not count as a choice
    // of picture.
    QTest::newRow("a typed path is not read")
        << "New" << false << "/tmp/plan.png" << TypedPathNotRead << false;
}

void TestEmapWidgets::addDialogRefusesAtItsFields()
{
    QFETCH(QString, name);
    QFETCH(bool, withFile);
    QFETCH(QString, typed);
    QFETCH(QString, said);
    QFETCH(bool, atName);
    insert(QStringLiteral("INSERT INTO TEmap(Name, Path) VALUES('Old(0)', '/x')"));
    model()->load();
    const QString picture = makeThumbPicture(m_sources.path(), QStringLiteral("plan.png"));
    // The form runs on its own, without a dialog around it, so its tooltip and focus can be
    // inspected after the press. That it would have closed shows in doneRequest, which must not
    // come.
    Widget_AddEmap form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QSignalSpy done(&form, &Widget_AddEmap::doneRequest);
    form.nameEdit()->setText(name);
    if (withFile) {
        m_answers.files = {picture};
        form.browseButton()->click();
        // The chooser is answered by the hook, and its choice must show up in the field before the
        // press that follows.
        QCOMPARE(form.pathEdit()->text(), picture);
    }
    if (!typed.isEmpty())
        form.pathEdit()->setText(typed);
    form.yesButton()->click();
    QCOMPARE(done.count(), 0);
    // Waits, because the tooltip need not be up when click() returns.
    QTRY_COMPARE(QToolTip::text(), said);
    // focusWidget() is the form's own record of which field holds the focus, so the check does not
    // need the window to be the active one.
    QCOMPARE(form.focusWidget(),
             atName ? static_cast<QWidget *>(form.nameEdit()) : form.pathEdit());
    QVERIFY(pictureFiles().isEmpty());
}

void TestEmapWidgets::addDialogFolderFailures_data()
{
    QTest::addColumn<QString>("blocker");
    QTest::addColumn<int>("textId");
    // A file where the folder should be cannot become the folder.
    QTest::newRow("folder cannot be made") << "file" << 834;
    // A folder that takes no files: the copy fails.
    QTest::newRow("copy fails") << "proc" << 835;
}

void TestEmapWidgets::addDialogFolderFailures()
{
    QFETCH(QString, blocker);
    QFETCH(int, textId);
    // The cleaned path has no separator at its end, so a plain file or a link can be created in
    // the folder's place.
    const QString place = QDir::cleanPath(pictureFolder());
    // Makes the parent and nothing more; the place of the folder itself must stay free for the
    // blocker.
    QDir().mkpath(QFileInfo(place).absolutePath());
    if (blocker == QLatin1String("file"))
        writeFile(place, "not a folder");
    else
        QVERIFY(QFile::link(QStringLiteral("/proc"), place));
    // Takes away the blocker even when a check fails. For the link this removes the link itself,
    // not what it points to.
    auto undo = qScopeGuard([place] { QFile::remove(place); });
    LUEmapPreview grid;
    addThrough(&grid, QStringLiteral("Hall"),
               {makeThumbPicture(m_sources.path(), QStringLiteral("plan.png"))});
    // The user can try again: the dialog is still open, a single message was shown, and neither
    // the grid nor the model holds a half-made map.
    QVERIFY(m_answers.stayedOpen);
    QCOMPARE(takeToasts(), QStringList{languageText(textId)});
    QVERIFY(grid.thumbnails().isEmpty());
    QVERIFY(model()->maps().isEmpty());
}

void TestEmapWidgets::modifyKeepsOrReplacesPicture()
{
    LUEmapPreview grid;
    addThrough(&grid, QStringLiteral("Hall"),
               {makeThumbPicture(m_sources.path(), QStringLiteral("plan.png"), Qt::red)});
    QCOMPARE(grid.thumbnails().size(), 1);
    // The label is kept for both changes, since the grid updates it in place and does not make a
    // new one.
    LUPicLable *label = grid.thumbnails().first()->picLabel();
    const QString first = label->emap()->Path;

    // The name alone: the picture stays where it is.
    m_answers.fill = [](Widget_AddEmap *form) {
        form->nameEdit()->setText(QStringLiteral("Lobby"));
        form->yesButton()->click();
    };
    QCOMPARE(modifyThrough(&grid, label), int(RESULT_ACCEPTED));
    QCOMPARE(label->emap()->Name, QStringLiteral("Lobby"));
    // Renaming the map does not rename its file, so a map called Lobby goes on using Hall.png.
    QCOMPARE(label->emap()->Path, first);
    QCOMPARE(grid.thumbnails().first()->nameLabel()->text(), QStringLiteral("Lobby"));
    QCOMPARE(rows(QStringLiteral("SELECT Name, Path FROM TEmap")),
             QStringLiteral("Lobby|") + first);
    QVERIFY(QFile::exists(first));

    // A new picture: copied under the name, the old one gone after the row.
    const QString second = makeThumbPicture(m_sources.path(), QStringLiteral("new.jpg"), Qt::green);
    m_answers.fill = [second](Widget_AddEmap *form) {
        // Unlike in the add dialog, text put into the path field is used here without going
        // through the chooser.
        form->pathEdit()->setText(second);
        form->yesButton()->click();
    };
    QCOMPARE(modifyThrough(&grid, label), int(RESULT_ACCEPTED));
    // The file name joins the map's present name with the suffix of the new source: Lobby and
    // new.jpg make Lobby.jpg. Hall.png is gone, as the next check shows.
    QCOMPARE(label->emap()->Path, pictureFolder() + QStringLiteral("Lobby.jpg"));
    QCOMPARE(pictureFiles(), QStringList{"Lobby.jpg"});
    // The user's own file is copied, not moved.
    QVERIFY(QFile::exists(second));
    QCOMPARE(rows(QStringLiteral("SELECT Path FROM TEmap")),
             pictureFolder() + QStringLiteral("Lobby.jpg"));
}

void TestEmapWidgets::modifyWhoseCopyFailsKeepsOldPicture()
{
    LUEmapPreview grid;
    addThrough(&grid, QStringLiteral("Hall"),
               {makeThumbPicture(m_sources.path(), QStringLiteral("plan.png"))});
    LUPicLable *label = grid.thumbnails().first()->picLabel();
    const QString old = label->emap()->Path;
    // A picture path that names a folder cannot be read.
    const QString unreadable = m_sources.path() + QStringLiteral("/folder.png");
    // A folder with a picture's suffix exists under that path, yet it cannot be read as a file, so
    // the copy has to fail.
    QDir().mkpath(unreadable);
    m_answers.fill = [unreadable](Widget_AddEmap *form) {
        form->pathEdit()->setText(unreadable);
        form->yesButton()->click();
    };
    // The old file, the map's path and the folder's contents are all as before, because the copy
    // comes before anything is given up.
    QCOMPARE(modifyThrough(&grid, label), int(RESULT_CANCEL));
    QVERIFY(m_answers.stayedOpen);
    QVERIFY(QFile::exists(old));
    QCOMPARE(label->emap()->Path, old);
    QCOMPARE(pictureFiles(), QStringList{"Hall.png"});

    // The row refuses the new picture: the map keeps the old one, the copy
    // goes again.
    exec(QStringLiteral("CREATE TRIGGER Injected BEFORE UPDATE ON TEmap BEGIN "
                        "SELECT RAISE(ABORT, 'injected'); END"));
    // This half leaves the dialog out and hands the grid a changed copy of the map, just as
    // modifyThrough() does after a successful dialog. The new file is already in the folder at
    // that point.
    auto edited = std::make_unique<LUEmap>(*label->emap());
    const QString copy = pictureFolder() + QStringLiteral("Other.png");
    QFile::copy(old, copy);
    edited->Path = copy;
    grid.updateMapLabel(edited.get());
    // When the row cannot be changed, updateMapLabel() removes the new file instead of the old
    // one, so the path still stored in the table stays valid.
    QCOMPARE(takeToasts(), QStringList{languageText(453)});
    QVERIFY(QFile::exists(old));
    QVERIFY(!QFile::exists(copy));
    QCOMPARE(label->emap()->Path, old);
}

void TestEmapWidgets::gridAddButtonOnlyWhileEmpty()
{
    LUEmapPreview grid;
    QSignalSpy opened(&grid, &LUEmapPreview::editEmapRequest);
    // addButton() returns null once the grid holds a map, so the pointer itself tells which state
    // the grid is in.
    QVERIFY(grid.addButton());
    QCOMPARE(grid.addButton()->pos(), QPoint(9, 9));
    QCOMPARE(grid.addButton()->text(), languageText(468));
    m_answers.files = {makeThumbPicture(m_sources.path(), QStringLiteral("a.png"))};
    m_answers.fill = [](Widget_AddEmap *form) {
        form->nameEdit()->setText(QStringLiteral("First"));
        form->browseButton()->click();
        form->yesButton()->click();
    };
    grid.addButton()->click();
    // The grid takes the button away as a result of the button's own click, so its end is waited
    // for and not expected at once.
    QTRY_VERIFY(!grid.addButton());
    QCOMPARE(grid.thumbnails().size(), 1);
    QCOMPARE(grid.selected(), grid.thumbnails().first());
    QVERIFY(grid.selected()->isHighlighted());
    // Adding a map also selects it and asks for it to be opened, with false as the second
    // argument.
    QCOMPARE(opened.count(), 1);
    QCOMPARE(opened.first().at(0).value<LUPicLable *>(), grid.selected()->picLabel());
    QCOMPARE(opened.first().at(1).toBool(), false);
    QCOMPARE(grid.history()->currentId(), -1);

    // Deleting the last map brings the empty state back, with the button there and not hidden.
    grid.deleteSelectedMap();
    QVERIFY(!grid.selected());
    QVERIFY(grid.thumbnails().isEmpty());
    QVERIFY(grid.addButton());
    QVERIFY(!grid.addButton()->isHidden());
}

void TestEmapWidgets::gridMapInUseOpensNot()
{
    LUEmapPreview grid;
    grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grid));
    addThrough(&grid, QStringLiteral("Hall"),
               {makeThumbPicture(m_sources.path(), QStringLiteral("a.png"))});
    LUPicLable *label = grid.thumbnails().first()->picLabel();
    // The add opened it: it is in use until a map view lets it go.
    QVERIFY(label->emap()->inUse);
    QSignalSpy opened(&grid, &LUEmapPreview::editEmapRequest);
    QTest::mouseDClick(label, Qt::LeftButton);
    QCOMPARE(opened.count(), 0);
    QCOMPARE(takeToasts(), QStringList{languageText(530)});
    // No map view exists in this test to release the map, so the flag is cleared by hand.
    label->emap()->inUse = false;
    // The right button asks for nothing and leaves the flag clear; otherwise the left double click
    // after it would be refused as well.
    QTest::mouseDClick(label, Qt::RightButton);
    QCOMPARE(opened.count(), 0);
    QTest::mouseDClick(label, Qt::LeftButton);
    QCOMPARE(opened.count(), 1);
    // The double click marks the map again, so a second one would be refused just like the first.
    QVERIFY(label->emap()->inUse);
}

void TestEmapWidgets::gridHighlightsMapsOfChannel_data()
{
    QTest::addColumn<int>("channel");
    QTest::addColumn<QString>("highlighted");
    // C1 has hot spots on A and C. C2 has none, so the highlights must all go out, including that
    // of the selected map.
    QTest::newRow("channel on two maps") << 0 << "A,C";
    QTest::newRow("channel on none") << 1 << "";
}

void TestEmapWidgets::gridHighlightsMapsOfChannel()
{
    QFETCH(int, channel);
    QFETCH(QString, highlighted);
    // No picture exists at this path, which does not matter here: the test looks at names and
    // highlights.
    for (const char *name : {"A", "B", "C"})
        insert(QStringLiteral("INSERT INTO TEmap(Name, Path) VALUES(?, '/none')"),
               {QLatin1String(name)});
    addHotSpotRow(mapId(QStringLiteral("A")), m_channels[0]);
    addHotSpotRow(mapId(QStringLiteral("C")), m_channels[0]);
    // B links to A but shows no channel, so it must stay dark although it has an object of its
    // own.
    addRegionRow(mapId(QStringLiteral("B")), mapId(QStringLiteral("A")));
    model()->load();
    LUEmapPreview grid;
    // Selecting a map highlights it as well. With B selected first, the test tells the two apart:
    // the highlight moves to A and C while the selection stays on B.
    grid.setSelected(grid.thumbnails().at(1));
    grid.highlightMapsOfChannel(int(m_channels[channel]));
    QStringList marked;
    for (LUEmapShowWidget *thumbnail : grid.thumbnails())
        if (thumbnail->isHighlighted())
            marked << thumbnail->nameLabel()->text();
    QCOMPARE(marked.join(QLatin1Char(',')), highlighted);
    QCOMPARE(grid.selected(), grid.thumbnails().at(1));
}

void TestEmapWidgets::gridDeleteRemovesEverythingOfMap()
{
    LUEmapPreview grid;
    addThrough(&grid, QStringLiteral("A"),
               {makeThumbPicture(m_sources.path(), QStringLiteral("a.png"))});
    addThrough(&grid, QStringLiteral("B"),
               {makeThumbPicture(m_sources.path(), QStringLiteral("b.png"))});
    const qint64 a = mapId(QStringLiteral("A(0)"));
    const qint64 b = mapId(QStringLiteral("B(0)"));
    // C1 has two hot spots on A only, C2 one on A and one on B.
    for (qint64 channel : {m_channels[0], m_channels[0], m_channels[1]}) {
        // The row and the model are both told, because a row written directly would leave the
        // model's list of maps per channel out of step.
        addHotSpotRow(a, channel);
        model()->addChannelMap(int(channel), int(a));
    }
    addHotSpotRow(b, m_channels[1]);
    model()->addChannelMap(int(m_channels[1]), int(b));
    // One region leads out of A and one leads into it. Deleting A must remove both, although the
    // second one belongs to B.
    addRegionRow(a, b);
    const qint64 leadsToA = addRegionRow(b, a);
    Q_UNUSED(leadsToA)
    Service::getGroupsModel()->channelsByIds({int(m_channels[0]), int(m_channels[1])});
    QSignalSpy released(&grid, &LUEmapPreview::deleteEmapUpdateTree);
    takeToasts();

    grid.setSelected(grid.thumbnailOf(a));
    // Read before the deletion, which takes the map and its thumbnail away.
    const QString picture = grid.selected()->emap()->Path;
    grid.deleteSelectedMap();
    QCOMPARE(thumbnailNames(grid.thumbnails()), QStringLiteral("B(0)"));
    QVERIFY(!QFile::exists(picture));
    QCOMPARE(pictureFiles(), QStringList{"B.png"});
    // Of six objects a single one is left, the hot spot of C2 on B. The region on B is gone
    // because its target is.
    QCOMPARE(rows(QStringLiteral("SELECT Type, EmapID, ChannelID FROM TEmapObject")),
             QStringLiteral("0|%1|%2").arg(b).arg(m_channels[1]));
    QCOMPARE(released.count(), 1);
    // The tree is told about channels that are on no map any more: C1 had both its hot spots on A,
    // while C2 is still on B and is left out.
    QCOMPARE(released.first().first().value<QList<int>>(), QList<int>{int(m_channels[0])});
    QVERIFY(!model()->isChannelOnMap(int(m_channels[0])));
    QCOMPARE(model()->mapsOfChannel(int(m_channels[1])), QList<int>{int(b)});
    // Looks the channel up on each call, so no item pointer is carried over the new start of the
    // models further down.
    const auto onMap = [](const QString &name) {
        auto *channel = qobject_cast<LUGroupChannel *>(
            Service::getGroupsModel()->itemFromIndex(indexOf({"G", "D", name})));
        return channel && channel->onEmap;
    };
    QVERIFY(!onMap(QStringLiteral("C1")));
    QVERIFY(onMap(QStringLiteral("C2")));
    QCOMPARE(takeToasts(), QStringList{languageText(469)});
    QVERIFY(!model()->hasMap(int(a)));

    // The next start flags only what is still on a map.
    startModels();
    QVERIFY(!onMap(QStringLiteral("C1")));
    QVERIFY(onMap(QStringLiteral("C2")));
}

void TestEmapWidgets::gridTooltipAndBrokenPictures_data()
{
    QTest::addColumn<QString>("kind");
    // 0 stands for no message, and then a decoded picture is expected as well.
    QTest::addColumn<int>("textId");
    QTest::newRow("good picture") << "good" << 0;
    QTest::newRow("missing picture") << "missing" << 474;
    QTest::newRow("corrupt picture") << "corrupt" << 473;
    QTest::newRow("zero bytes") << "empty" << 473;
    QTest::newRow("beyond the memory limit") << "huge" << 473;
    // Such a picture is shown like any other; the difference appears when the map is deleted.
    QTest::newRow("path outside the folder") << "outside" << 0;
}

namespace {
// The checksum that ends each PNG chunk, worked out bit by bit. The term in brackets is all ones
// when the lowest bit is set and 0 otherwise, so the polynomial is applied without a branch. Start
// value and result are inverted, as the format demands.
quint32 crc32(const QByteArray &bytes)
{
    quint32 crc = 0xffffffffu;
    for (const char c : bytes) {
        crc ^= quint8(c);
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// Builds one PNG chunk: length, type, data, checksum. The length counts the data alone, whereas
// the checksum covers the type and the data. QDataStream writes big-endian by default, which is
// the order PNG uses.
QByteArray chunk(const char *type, const QByteArray &data)
{
    QByteArray out;
    QDataStream stream(&out, QIODevice::WriteOnly);
    stream << quint32(data.size());
    const QByteArray body = QByteArray(type) + data;
    out += body;
    QByteArray crc;
    QDataStream crcStream(&crc, QIODevice::WriteOnly);
    crcStream << crc32(body);
    return out + crc;
}

// A PNG header that claims 20000 x 20000 pixels.
QByteArray hugePng()
{
    QByteArray header;
    QDataStream stream(&header, QIODevice::WriteOnly);
    // The 13 bytes of the header: width, height, 8 bits per channel, colour with alpha, and the
    // default compression, filter and interlace settings. At four bytes a pixel the picture would
    // need 1.6 billion bytes.
    stream << quint32(20000) << quint32(20000) << quint8(8) << quint8(6) << quint8(0) << quint8(0)
           << quint8(0);
    // qCompress() puts a four-byte length of its own before the zlib stream, which PNG does not
    // know, so mid(4) cuts it off. The data unpacks to 1000 bytes, so the file stays tiny whatever
    // its header claims.
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", header) +
           chunk("IDAT", qCompress(QByteArray(1000, 0)).mid(4)) + chunk("IEND", {});
}
} // namespace

void TestEmapWidgets::gridTooltipAndBrokenPictures()
{
    QFETCH(QString, kind);
    QFETCH(int, textId);
    QVERIFY(EmapPictures::makeFolder());
    QString path = pictureFolder() + QStringLiteral("map.png");
    if (kind == QLatin1String("good"))
        makeThumbPicture(pictureFolder(), QStringLiteral("map.png"));
    else if (kind == QLatin1String("corrupt"))
        writeFile(path, "no picture at all");
    else if (kind == QLatin1String("empty"))
        writeFile(path, {});
    else if (kind == QLatin1String("huge"))
        writeFile(path, hugePng());
    else if (kind == QLatin1String("outside"))
        path = makeThumbPicture(m_sources.path(), QStringLiteral("outside.png"));
    insert(QStringLiteral("INSERT INTO TEmap(Name, Path) VALUES('M', ?)"), {path});
    model()->load();
    // Drops messages from loading the model, so that what follows comes from building the grid.
    takeToasts();
    LUEmapPreview grid;
    QCOMPARE(grid.thumbnails().size(), 1);
    LUEmapShowWidget *thumbnail = grid.thumbnails().first();
    QCOMPARE(thumbnail->toolTip(), languageText(472) + path);
    // Decoded once, however often the grid is shown.
    QCOMPARE(takeToasts(), textId ? QStringList{languageText(textId)} : QStringList{});
    // Shows the same maps a second time; a picture decoded again would report its failure again.
    grid.eMapPicListShow();
    QVERIFY(takeToasts().isEmpty());
    // A broken picture leaves the label without a pixmap, while the map itself is still listed and
    // can be deleted.
    QCOMPARE(thumbnail->picLabel()->pixmap().isNull(), textId != 0);
    if (!textId)
        QCOMPARE(thumbnail->picLabel()->pixmap().size(), QSize(200, 200));

    // Deleting a map whose picture lies outside the folder leaves the file.
    grid.setSelected(thumbnail);
    // Files inside the folder go with their map, broken ones too. For the missing picture the
    // check below holds from the start.
    grid.deleteSelectedMap();
    QVERIFY(grid.thumbnails().isEmpty());
    if (kind == QLatin1String("outside"))
        QVERIFY(QFile::exists(path));
    else
        QVERIFY(!QFile::exists(path));
}

void TestEmapWidgets::gridRefusedInsertDropsMaps()
{
    exec(QStringLiteral("CREATE TRIGGER Injected BEFORE INSERT ON TEmap BEGIN "
                        "SELECT RAISE(ABORT, 'injected'); END"));
    LUEmapPreview grid;
    QSignalSpy opened(&grid, &LUEmapPreview::editEmapRequest);
    addThrough(&grid, QStringLiteral("Hall"),
               {makeThumbPicture(m_sources.path(), QStringLiteral("a.png")),
                makeThumbPicture(m_sources.path(), QStringLiteral("b.png"))});
    // Two maps are refused, but the user is told once.
    QCOMPARE(takeToasts(), QStringList{languageText(452)});
    QVERIFY(grid.thumbnails().isEmpty());
    QVERIFY(model()->maps().isEmpty());
    QCOMPARE(opened.count(), 0);
    QVERIFY(grid.addButton());
}

void TestEmapWidgets::pageAtConstruction()
{
    widget_Emap page;
    page.resize(1000, 700);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    QStringList shown;
    // Asking for visibility relative to the page leaves out buttons that the page has hidden
    // itself in grid mode.
    for (QToolButton *button : page.toolButtons())
        if (button->isVisibleTo(&page))
            shown << button->text();
    QCOMPARE(shown, QStringList({"E_a", "E_m", "E_d"}));
    QVERIFY(page.previewModeButton()->isChecked());
    QVERIFY(!page.editModeButton()->isChecked());
    // The mode buttons are set up but hidden, since the grid has no use for them until a map is
    // open.
    QVERIFY(!page.previewModeButton()->isVisibleTo(&page));
    QVERIFY(!page.editModeButton()->isVisibleTo(&page));
    QVERIFY(page.scrollArea()->isVisibleTo(&page));
    QCOMPARE(page.preview()->history()->currentId(), -1);
    QCOMPARE(page.currentMapId(), -1);
    QCOMPARE(page.viewType(), ViewType::EMap);
    QCOMPARE(page.treeView()->model(), Service::getGroupsModel());

    // The button toggles: the first press hides the tree and the second brings it back.
    page.showButton()->click();
    QVERIFY(!page.treeView()->isVisibleTo(&page));
    page.showButton()->click();
    QVERIFY(page.treeView()->isVisibleTo(&page));
}

void TestEmapWidgets::pageNeedsSelectionAndConfirmation()
{
    widget_Emap page;
    page.show();
    addThrough(page.preview(), QStringLiteral("Hall"),
               {makeThumbPicture(m_sources.path(), QStringLiteral("a.png"))});
    // The map just added opens on the canvas; back in the grid it is not
    // held open any more.
    QVERIFY(page.preview()->thumbnails().first()->emap()->inUse);
    // Unlike a grid on its own, the page answers the request to open, which is why the canvas is
    // visible straight after the add.
    QVERIFY(page.editWidget()->isVisibleTo(&page));
    page.showPicList();
    QVERIFY(!page.preview()->thumbnails().first()->emap()->inUse);
    // A null selection is allowed and clears it, which is the state both buttons must refuse in.
    page.preview()->setSelected(nullptr);
    takeToasts();
    for (QToolButton *button : {page.modifyButton(), page.deleteButton()}) {
        button->click();
        QCOMPARE(takeToasts(), QStringList{languageText(1371)});
    }
    // The missing selection is noticed before the user is asked anything, so no confirmation may
    // have been opened.
    QVERIFY(m_answers.asked.isEmpty());

    page.preview()->setSelected(page.preview()->thumbnails().first());
    // A cancelled confirmation has to leave the map alone; the text of the question is recorded by
    // the hook.
    m_answers.confirm = RESULT_CANCEL;
    page.deleteButton()->click();
    QCOMPARE(m_answers.asked, QStringList{languageText(1372)});
    QCOMPARE(page.preview()->thumbnails().size(), 1);

    m_answers.fill = [](Widget_AddEmap *form) {
        // The add above left its own script in fill. This one replaces it, leaves the picture
        // alone and changes the name.
        form->nameEdit()->setText(QStringLiteral("Renamed"));
        form->yesButton()->click();
    };
    page.modifyButton()->click();
    QCOMPARE(thumbnailNames(page.preview()->thumbnails()), QStringLiteral("Renamed"));

    m_answers.confirm = RESULT_YES;
    page.deleteButton()->click();
    QVERIFY(page.preview()->thumbnails().isEmpty());
    QCOMPARE(value(QStringLiteral("SELECT COUNT(*) FROM TEmap")).toInt(), 0);
    QVERIFY(pictureFiles().isEmpty());
    QCOMPARE(page.currentMapId(), -1);
}

void TestEmapWidgets::pageRights()
{
    loginEmapOperator(false);
    widget_Emap page;
    page.show();
    // Lists the enabled buttons. The four push buttons are prefixed with their object names, so
    // that a text they share with a tool button is not mistaken for it.
    const auto enabled = [&page] {
        QStringList on;
        for (QToolButton *button : page.toolButtons())
            if (button->isEnabled())
                on << button->text();
        for (QPushButton *button : {page.previewModeButton(), page.editModeButton(),
                                    page.exportButton(), page.showButton()})
            if (button->isEnabled())
                on << button->objectName() + QLatin1Char(':') + button->text();
        return on;
    };
    const QStringList without = enabled();
    QVERIFY(!without.contains(QStringLiteral("E_a")));
    QVERIFY(without.contains(QStringLiteral("N")));
    QVERIFY(!without.contains(QStringLiteral("B_p")));
    QVERIFY(page.treeView()->isEnabled());
    QVERIFY(page.preview()->addButton() && !page.preview()->addButton()->isEnabled());
    // The slots check too: a click that reaches them changes nothing.
    page.deleteMap();
    // Called directly, since a disabled button would swallow a click and the check inside the
    // slots would go untested. Even the message about a missing selection must not appear.
    page.modifyEmapResponse();
    QVERIFY(takeToasts().isEmpty());

    loginEmapOperator(true);
    // The signal is what makes an existing page look at the rights again, so the test sends it
    // after changing the user.
    emit Service::getUsersModel()->curUserChangeSingal();
    const QStringList with = enabled();
    for (const char *text : {"B_L", "E_a", "E_m", "E_d", "O_a", "O_m", "O_d", "C_A", "B_p", "N"})
        QVERIFY2(with.contains(QLatin1String(text)), text);
    // Exporting the pictures needs the map right as well.
    QVERIFY(!without.contains(QStringLiteral("EmapModelButton:") + languageText(2126)));
    // Twelve buttons hang on the map right. Tying another one to it, or letting one go, changes
    // this number.
    QCOMPARE(with.size(), without.size() + 12);
    QVERIFY(page.preview()->addButton()->isEnabled());

    loginEmapOperator(false);
    emit Service::getUsersModel()->curUserChangeSingal();
    // Taking the right away must lead back to exactly the first list, not merely to a shorter one.
    QCOMPARE(enabled(), without);
}

void TestEmapWidgets::pageTreeClickHighlightsMaps()
{
    for (const char *name : {"A", "B"})
        insert(QStringLiteral("INSERT INTO TEmap(Name, Path) VALUES(?, '/none')"),
               {QLatin1String(name)});
    addHotSpotRow(mapId(QStringLiteral("B")), m_channels[1]);
    // The models already ran when these rows were written, so they are started anew to pick them
    // up.
    startModels();
    widget_Emap page;
    page.resize(1000, 700);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    page.treeView()->setAnimated(false);
    page.treeView()->expandAll();
    const auto highlighted = [&page] {
        QStringList marked;
        for (LUEmapShowWidget *thumbnail : page.preview()->thumbnails())
            if (thumbnail->isHighlighted())
                marked << thumbnail->nameLabel()->text();
        return marked.join(QLatin1Char(','));
    };
    // Scrolls first, because a row outside the viewport has no point that a click could hit.
    const auto click = [&page](const QStringList &path) {
        const QModelIndex index = indexOf(path);
        page.treeView()->scrollTo(index);
        QTest::mouseClick(page.treeView()->viewport(), Qt::LeftButton, {},
                          page.treeView()->visualRect(index).center());
    };
    // C2 is on B, so B lights up; C1 is on no map, so the click after it must put the light out
    // again.
    click({"G", "D", "C2"});
    QTRY_COMPARE(highlighted(), QStringLiteral("B"));
    click({"G", "D", "C1"});
    QTRY_COMPARE(highlighted(), QString());
    // A is highlighted by selecting it. Clicking a device, which is no channel, must leave that as
    // it is and not clear it.
    page.preview()->setSelected(page.preview()->thumbnails().first());
    click({"G", "D"});
    QCOMPARE(highlighted(), QStringLiteral("A"));
}

void TestEmapWidgets::pageIsMadeByTheFactory()
{
    QVERIFY(PageFactory::isBuilt(ViewType::EMap));
    // The factory is given no parent here, so the test owns the page and the smart pointer deletes
    // it.
    std::unique_ptr<QWidget> page(PageFactory::create(ViewType::EMap, nullptr));
    QVERIFY(qobject_cast<widget_Emap *>(page.get()));
    QCOMPARE(page->objectName(), PageName::of(ViewType::EMap));
    const PageKind &kind = PageFactory::kind(ViewType::EMap);
    // The saved state is the open map's ID, and -1 means that none is open.
    QCOMPARE(kind.saveStatus(page.get()), QVariantList{-1});
}

void TestEmapWidgets::pageFlagsChannelsOnMaps()
{
    // The tree's on-map flags come from the table when the page is made.
    insert(QStringLiteral("INSERT INTO TEmap(Name, Path) VALUES('A', '/none')"));
    addHotSpotRow(mapId(QStringLiteral("A")), m_channels[0]);
    auto *channel = qobject_cast<LUGroupChannel *>(
        Service::getGroupsModel()->itemFromIndex(indexOf({"G", "D", "C1"})));
    // Cleared by hand, so that just the construction of the page can have set it again. The hot
    // spot was written after the models had started.
    channel->onEmap = false;
    widget_Emap page;
    QVERIFY(channel->onEmap);
}

void TestEmapWidgets::pageExportsPictureFiles()
{
    QVERIFY(EmapPictures::makeFolder());
    writeFile(pictureFolder() + QStringLiteral("a.png"), "new a");
    writeFile(pictureFolder() + QStringLiteral("b.jpg"), "b");
    // The subfolder and its file must not reach the target: the expected list names two files and
    // would show a folder too.
    QDir().mkpath(pictureFolder() + QStringLiteral("sub"));
    writeFile(pictureFolder() + QStringLiteral("sub/c.png"), "c");
    const QString target = m_sources.path() + QStringLiteral("/export");
    QDir().mkpath(target);
    // A file of the same name waits in the target. The export has to replace it, which the bytes
    // read back at the end prove.
    writeFile(target + QStringLiteral("/a.png"), "old a");
    widget_Emap page;
    // With a directory set, the hook takes its first branch and answers the chooser with a folder
    // instead of files.
    m_answers.directory = target;
    page.exportMap();
    QCOMPARE(QDir(target).entryList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name),
             QStringList({"a.png", "b.jpg"}));
    QCOMPARE(fileBytes(target + QStringLiteral("/a.png")), QByteArray("new a"));
    // Without edition flag 34 the button is not offered.
    QCOMPARE(page.exportButton()->isVisibleTo(&page), Service::getSettings()->editionFlag(34));
}

void TestEmapWidgets::objectDisplayName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("shown");
    // Up to eight characters are shown whole. A ninth shortens the text to five characters and
    // three dots, which is eight again: Corridors becomes Corri...
    QTest::newRow("8 characters") << "Corridor"
                                  << "Corridor";
    QTest::newRow("9 characters") << "Corridors"
                                  << "Corri...";
    QTest::newRow("empty") << ""
                           << "";
    // These letters take two bytes each in UTF-8, so a cut made by bytes would come out at a
    // different place.
    QTest::newRow("non-ascii 9") << "Ėėėėėėėėė"
                                 << "Ėėėėė...";
}

void TestEmapWidgets::objectDisplayName()
{
    QFETCH(QString, name);
    QFETCH(QString, shown);
    LUEmapObject object;
    object.Name = name;
    Widget_emap_Object widget(&object);
    QCOMPARE(widget.displayName(), shown);
    // The tooltip carries the full name, so nothing is lost when the label is shortened.
    QCOMPARE(widget.square()->toolTip(), name);
    QCOMPARE(widget.width(), 60);
    QCOMPARE(widget.height(), 60);
}

void TestEmapWidgets::objectColour_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QColor>("drawn");
    QTest::newRow("empty is black") << "" << QColor(Qt::black);
    QTest::newRow("canonical") << "red" << QColor(QStringLiteral("red"));
    // Stored colours may be the text of a list entry as well as the plain lower-case name, and
    // both must draw the same colour.
    QTest::newRow("entry text") << "Blue" << QColor(QStringLiteral("blue"));
    QTest::newRow("old default") << "Black" << QColor(Qt::black);
    // A text that names no colour falls back to black, the same as an empty one.
    QTest::newRow("unknown") << "nonsense" << QColor(Qt::black);
}

void TestEmapWidgets::objectColour()
{
    QFETCH(QString, stored);
    QFETCH(QColor, drawn);
    LUEmapObject object;
    object.ColorName = stored;
    Widget_emap_Object widget(&object);
    QCOMPARE(widget.color(), drawn);
}

void TestEmapWidgets::objectAlarmMarksAndBlink()
{
    LUEmapObject object;
    Widget_emap_Object widget(&object);
    QVERIFY(!widget.blinkTimer()->isActive());
    Model_Alarm motion(nullptr, 0, Model_Alarm::Motion, 1);
    Model_Alarm loss(nullptr, 0, Model_Alarm::VideoLoss, 1);
    widget.showAlarm(&motion);
    widget.showAlarm(&loss);
    // The marks need room, so the widget grows from 60 to 100 pixels. They stand in a column at x
    // = 60: the first at the top and the third 40 pixels down, and the second keeps its gap
    // between them although it is hidden.
    QCOMPARE(widget.width(), 100);
    QVERIFY(widget.blinkTimer()->isActive());
    // The timer runs at half a second, but the test calls the blink step itself further down and
    // does not wait for it.
    QCOMPARE(widget.blinkTimer()->interval(), 500);
    QCOMPARE(widget.alarmMark(0)->pos(), QPoint(60, 0));
    QCOMPARE(widget.alarmMark(2)->pos(), QPoint(60, 40));
    QVERIFY(!widget.alarmMark(0)->isHidden());
    QVERIFY(widget.alarmMark(1)->isHidden());
    QVERIFY(!widget.alarmMark(2)->isHidden());
    QVERIFY(widget.alarmMark(0)->toolTip().startsWith(QStringLiteral("AlarmTime : ")));
    QVERIFY(widget.alarmMark(2)->toolTip().contains(QStringLiteral("\nAlarmType : ")));
    // Each step turns every shown mark's picture off, then on again.
    for (bool shown : {false, true, false}) {
        // The steps end with the pictures off. The widget is then hidden in that phase, and the
        // next alarm has to bring the timer back regardless.
        widget.AlarmLightFlicke();
        QCOMPARE(!widget.alarmMark(0)->pixmap().isNull(), shown);
        QCOMPARE(!widget.alarmMark(2)->pixmap().isNull(), shown);
    }
    widget.hideAlarmMarks();
    QVERIFY(widget.alarmMark(0)->isHidden());
    QCOMPARE(widget.width(), 60);
    QVERIFY(!widget.blinkTimer()->isActive());

    widget.showAlarm(&motion);
    QVERIFY(widget.blinkTimer()->isActive());
    // stopAlarm() hides the marks, stops the timer and returns the widget to its small size, and
    // it leaves the mark without a picture.
    widget.stopAlarm();
    QVERIFY(!widget.blinkTimer()->isActive());
    QVERIFY(widget.alarmMark(0)->isHidden());
    QVERIFY(widget.alarmMark(0)->pixmap().isNull());
    QCOMPARE(widget.width(), 60);

    // No mark belongs to this alarm type, so the widget must neither grow nor blink.
    Model_Alarm strange(nullptr, 0, 9, 1);
    widget.showAlarm(&strange);
    QVERIFY(!widget.blinkTimer()->isActive());
    QCOMPARE(widget.width(), 60);
}

void TestEmapWidgets::objectPresses_data()
{
    QTest::addColumn<bool>("editing");
    QTest::addColumn<int>("button");
    QTest::addColumn<bool>("pressed");
    QTest::addColumn<bool>("acknowledged");
    // A left press in view mode does two things: it reports the press and puts out the alarm
    // marks. In edit mode the press is reported but the alarm stays.
    QTest::newRow("left in view mode") << false << int(Qt::LeftButton) << true << true;
    QTest::newRow("left in edit mode") << true << int(Qt::LeftButton) << true << false;
    QTest::newRow("right in view mode") << false << int(Qt::RightButton) << false << false;
}

void TestEmapWidgets::objectPresses()
{
    QFETCH(bool, editing);
    QFETCH(int, button);
    QFETCH(bool, pressed);
    QFETCH(bool, acknowledged);
    QWidget canvas;
    LUEmapObject object;
    auto *widget = new Widget_emap_Object(&object, &canvas);
    // The object does not store the mode but asks for it through this function, so whoever hosts
    // it has to supply the answer.
    widget->setEditModeQuery([editing] { return editing; });
    canvas.show();
    QVERIFY(QTest::qWaitForWindowExposed(&canvas));
    Model_Alarm motion(nullptr, 0, Model_Alarm::Motion, 1);
    widget->showAlarm(&motion);
    QSignalSpy press(widget, &Widget_emap_Object::eMapObjectPress);
    QSignalSpy doubleClick(widget, &Widget_emap_Object::eMapObjectDBPress);
    // The point is the middle of the 60 x 60 object, clear of the alarm marks to its right.
    QTest::mousePress(widget, Qt::MouseButton(button), {}, QPoint(30, 30));
    QCOMPARE(press.count(), pressed ? 1 : 0);
    QCOMPARE(widget->alarmMark(0)->isHidden(), acknowledged);
    QCOMPARE(widget->blinkTimer()->isActive(), !acknowledged);
    // A simulated double click may bring presses of its own, which is why the presses were counted
    // before this line.
    QTest::mouseDClick(widget, Qt::MouseButton(button), {}, QPoint(30, 30));
    QCOMPARE(doubleClick.count(), pressed ? 1 : 0);
}

void TestEmapWidgets::modifyObjectResults()
{
    LUEmapObject object;
    object.Name = QStringLiteral("Door");
    Widget_emap_modify_object dialog(&object);
    QSignalSpy done(&dialog, &Widget_emap_modify_object::doneRequest);
    QSignalSpy colour(&dialog, &Widget_emap_modify_object::textColorChange);
    QSignalSpy name(&dialog, &Widget_emap_modify_object::objectNameChange);
    QCOMPARE(colour.count(), 0);
    QCOMPARE(dialog.nameEdit()->text(), QStringLiteral("Door"));
    QCOMPARE(dialog.nameLabel()->text(), languageText(1226));
    // A hot spot has a single entry that is ticked and disabled, so the user can see it but not
    // untick it.
    QCOMPARE(dialog.listWidget()->count(), 1);
    QCOMPARE(dialog.listWidget()->item(0)->checkState(), Qt::Checked);
    QVERIFY(!(dialog.listWidget()->item(0)->flags() & Qt::ItemIsEnabled));
    dialog.colourBox()->setCurrentIndex(5);
    QCOMPARE(colour.count(), 1);
    // The signal carries the entry's text, here Blue, while colourName() returns the lower-case
    // name meant for storing.
    QCOMPARE(colour.first().first().toString(), QStringLiteral("Blue"));
    QCOMPARE(dialog.colourName(), QStringLiteral("blue"));
    QTest::keyClicks(dialog.nameEdit(), QStringLiteral("s"));
    QCOMPARE(name.count(), 1);
    QCOMPARE(dialog.newName(), QStringLiteral("Doors"));
    // The first button ends the dialog with 0 and the second with -1, so 0 is the result that
    // means acceptance here.
    dialog.findChild<QPushButton *>(QStringLiteral("pushButton"))->click();
    dialog.findChild<QPushButton *>(QStringLiteral("pushButton_2"))->click();
    QCOMPARE(done.count(), 2);
    QCOMPARE(done.at(0).first().toInt(), 0);
    QCOMPARE(done.at(1).first().toInt(), -1);
}

void TestEmapWidgets::modifyObjectColours_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<int>("entry");
    // The same five texts are tried in both languages, because a stored name must find its entry
    // whatever language the list is shown in. Unknown and empty texts fall back to the first
    // entry.
    for (const char *language : {"English", "German"}) {
        const QString lang = QLatin1String(language);
        QTest::addRow("%s: canonical", language) << lang << "green" << 1;
        QTest::addRow("%s: entry text", language) << lang << "Yellow" << 4;
        QTest::addRow("%s: upper case", language) << lang << "WHITE" << 6;
        QTest::addRow("%s: unknown", language) << lang << "mauve" << 0;
        QTest::addRow("%s: empty", language) << lang << "" << 0;
    }
    // A text in the list's own language is recognised as well, but just while that language is
    // loaded: Grau finds entry 2 in German and falls back to 0 in English.
    QTest::newRow("German: its own text") << "German"
                                          << "Grau" << 2;
    QTest::newRow("English: German text unknown") << "English"
                                                  << "Grau" << 0;
}

void TestEmapWidgets::modifyObjectColours()
{
    QFETCH(QString, language);
    QFETCH(QString, stored);
    QFETCH(int, entry);
    const QString english = TestHome::binDir() + QStringLiteral("/Language/ENU.xml");
    // The language table is shared by the whole program, so it is put back even if a check fails;
    // later tests compare with its texts.
    auto restore = qScopeGuard([english] { loadLanguageTable(english); });
    if (language == QLatin1String("German")) {
        // A language file whose colour texts are German.
        QString xml = QStringLiteral("<root>");
        const QMap<int, QString> german{{1618, "Grün"},   {1619, "Weiß"}, {1620, "Rot"},
                                        {1621, "Gelb"},   {1622, "Grau"}, {1623, "Blau"},
                                        {1624, "Schwarz"}};
        // A string's place in the file is its number, so each one from 0 up to the last colour
        // needs an entry. Those that do not matter get a filler, and Grün ends up at 1618.
        for (int id = 0; id <= 1624; ++id)
            xml += QStringLiteral("<string>") + german.value(id, QStringLiteral("t")) +
                   QStringLiteral("</string>");
        const QString file = m_sources.path() + QStringLiteral("/de.xml");
        writeFile(file, (xml + QStringLiteral("</root>")).toUtf8());
        QVERIFY(loadLanguageTable(file));
    }
    LUEmapObject object;
    object.Type = LUEmapObject::HotRegion;
    object.ColorName = stored;
    Widget_emap_modify_object dialog(&object);
    QCOMPARE(dialog.colourBox()->currentIndex(), entry);
    // For a region the name field carries a different caption from the one a hot spot gets.
    QCOMPARE(dialog.nameLabel()->text(), languageText(1229));
}

void TestEmapWidgets::hotRegionDialog()
{
    // The maps are declared before the dialog that is handed pointers to them, so they outlive it.
    LUEmap a(QStringLiteral("A"), QString());
    LUEmap b(QStringLiteral("B"), QString());
    Widget_emap_addHotRegion dialog(nullptr, {&a, &b});
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QTableWidget *table = dialog.mapsTable();
    QCOMPARE(table->rowCount(), 2);
    // The columns are the tick, the name and the colour, in that order, and there is one row per
    // map.
    QCOMPARE(table->item(1, 1)->text(), QStringLiteral("B"));
    QCOMPARE(table->item(0, 2)->text(), QStringLiteral("Green"));
    QVERIFY(dialog.tickedRows().isEmpty());
    QSignalSpy done(&dialog, &Widget_emap_addHotRegion::doneRequest);
    // Accepting with nothing ticked still ends the dialog with 1, so the caller has to look at
    // tickedRows() and may find it empty.
    dialog.findChild<QPushButton *>(QStringLiteral("m_pYes"))->click();
    QCOMPARE(done.count(), 1);
    QCOMPARE(done.first().first().toInt(), 1);
    QVERIFY(dialog.tickedRows().isEmpty());

    // A colour cell starts its editor at the first entry, whatever it showed.
    table->item(1, 2)->setText(QStringLiteral("Red"));
    table->setCurrentItem(table->item(1, 2));
    dialog.clickItemResponse(table->item(1, 2));
    // Opening the editor already changes the cell: the Red put there above is replaced by the
    // first entry before the user chooses anything.
    QCOMPARE(table->item(1, 2)->text(), languageText(1618));
    auto *box = qobject_cast<QComboBox *>(table->cellWidget(1, 2));
    QVERIFY(box);
    box->setCurrentIndex(5);
    // The cell follows the box as soon as the choice changes, without the editor being closed
    // first.
    QCOMPARE(table->item(1, 2)->text(), languageText(1623));
    QCOMPARE(dialog.colourNameAt(1), QStringLiteral("blue"));
    // Making another cell current closes the editor. The chosen colour must survive that, and the
    // other row must not be touched by it.
    table->setCurrentItem(table->item(0, 0));
    QVERIFY(!table->cellWidget(1, 2));
    QCOMPARE(dialog.colourNameAt(1), QStringLiteral("blue"));
    QCOMPARE(dialog.colourNameAt(0), QStringLiteral("green"));

    // A name edited empty stays empty.
    table->setCurrentItem(table->item(1, 1));
    dialog.clickItemResponse(table->item(1, 1));
    auto *line = qobject_cast<QLineEdit *>(table->cellWidget(1, 1));
    QVERIFY(line);
    line->clear();
    // clear() changes the text from code, for which Qt does not emit textEdited, so the signal a
    // user's typing would cause is sent by hand.
    emit line->textEdited(QString());
    table->setCurrentItem(table->item(0, 0));
    QCOMPARE(table->item(1, 1)->text(), QString());

    table->item(1, 0)->setCheckState(Qt::Checked);
    QCOMPARE(dialog.tickedRows(), QList<int>{1});
    // Cancelling gives -1 although a row is ticked, so the result has to be looked at before the
    // ticks.
    dialog.findChild<QPushButton *>(QStringLiteral("m_pCancel"))->click();
    QCOMPARE(done.last().first().toInt(), -1);
}

OCELLUS_TEST_MAIN(TestEmapWidgets)
#include "tst_emapwidgets.moc"
