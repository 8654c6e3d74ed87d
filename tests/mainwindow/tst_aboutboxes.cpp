// The About boxes and the contact sheet of the help menu: their lines by
// edition, their fixed sizes whatever the texts, and the sheet's language.

#include "support/dbfixture.h"
#include "support/testhome.h"

#include "core/iconpath.h"
#include "core/languagetable.h"
#include "core/settings.h"
#include "mainwindow/about.h"
#include "mainwindow/about_vorike.h"
#include "mainwindow/contactus.h"

#include <QApplication>
#include <QLabel>
#include <QTest>

#include <memory>

namespace {

// Walks the label names in a fixed order, so the result can be compared with an expected list. A
// label that is absent or hidden is skipped instead of giving an empty line. isVisible() is true
// only once the box itself is on screen, so call show() first; before that the list is empty.
QStringList shownLines(const QWidget &box)
{
    QStringList lines;
    for (const char *name : {"A_campany", "A_version", "A_vision", "A_Email"}) {
        auto *label = box.findChild<QLabel *>(QString::fromLatin1(name));
        if (label && label->isVisible())
            lines << label->text();
    }
    return lines;
}

} // namespace

// QtTest runs the private slots in turn and feeds a slot from the one with the same name plus
// _data, so such a pair must be renamed together.
class TestAboutBoxes : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void sizesHoldWhateverTheTexts_data();
    void sizesHoldWhateverTheTexts();
    void aboutLinesByEdition_data();
    void aboutLinesByEdition();
    void editionBoxWritesWhiteAtTheBottom();
    void aboutShowsTheWindowPicture();
    void contactSheetFollowsTheLanguage_data();
    void contactSheetFollowsTheLanguage();
};

void TestAboutBoxes::initTestCase()
{
    ClientDb::setUp();
    Service::getSettings()->version = QStringLiteral("1.4.2");
}

// Runs after each data row, also a failed one. The settings object is shared by all tests here, so
// a flag or version left set would change the lines of the next box.
void TestAboutBoxes::cleanup()
{
    Settings *settings = Service::getSettings();
    settings->clearEditionFlags();
    settings->version = QStringLiteral("1.4.2");
}

void TestAboutBoxes::sizesHoldWhateverTheTexts_data()
{
    // The box travels as a class name because it may only be built in the test body, after that
    // row's version and flag are set.
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("version");
    QTest::addColumn<QSize>("size");

    // Twelve characters twenty times make 240, far wider than the 400 or 477 pixels of the About
    // boxes.
    const QString longVersion = QStringLiteral("9.9.9 build ").repeated(20);
    QTest::newRow("About") << "About" << "1.0" << QSize(400, 150);
    QTest::newRow("About, long version") << "About" << longVersion << QSize(400, 150);
    QTest::newRow("edition About") << "About_VORIKE" << "1.0" << QSize(477, 300);
    QTest::newRow("edition About, long version") << "About_VORIKE" << longVersion << QSize(477, 300);
    QTest::newRow("contact sheet") << "ContactUs" << "1.0" << QSize(800, 600);
}

void TestAboutBoxes::sizesHoldWhateverTheTexts()
{
    QFETCH(QString, box);
    QFETCH(QString, version);
    QFETCH(QSize, size);
    Service::getSettings()->version = version;
    // The mail line makes the tallest About box.
    Service::getSettings()->setEditionFlag(14, true);

    std::unique_ptr<QWidget> widget;
    if (box == QLatin1String("About"))
        widget = std::make_unique<About>();
    else if (box == QLatin1String("About_VORIKE"))
        widget = std::make_unique<About_VORIKE>();
    else
        widget = std::make_unique<ContactUs>();
    widget->show();
    // adjustSize() would resize a free widget to fit its contents. The size stays only because
    // minimum and maximum are equal, which is why both are compared as well as the size itself.
    widget->adjustSize();
    QCOMPARE(widget->size(), size);
    QCOMPARE(widget->minimumSize(), size);
    QCOMPARE(widget->maximumSize(), size);
}

void TestAboutBoxes::aboutLinesByEdition_data()
{
    QTest::addColumn<QList<int>>("flags");
    QTest::addColumn<QStringList>("lines");

    // The expected lines come from the same language table the box uses, so the rows hold in
    // whatever language the test runs.
    const QString program = languageText(0) + QStringLiteral(" : Tests_mainwindow");
    const QString version = languageText(1) + QStringLiteral("1.4.2");
    QTest::newRow("default: two lines") << QList<int>{} << QStringList{program, version};
    QTest::newRow("flag 14: the mail line")
        << QList<int>{14} << QStringList{program, version, languageText(1755)};
    // Flag 49 replaces the whole first line, while the version line below stays as it is.
    QTest::newRow("flag 49: the edition's own title")
        << QList<int>{49} << QStringList{QStringLiteral("Ocellus Video Management"), version};
}

void TestAboutBoxes::aboutLinesByEdition()
{
    QFETCH(QList<int>, flags);
    QFETCH(QStringList, lines);
    for (int flag : flags)
        Service::getSettings()->setEditionFlag(flag, true);
    About about;
    about.show();
    QCOMPARE(about.objectName(), QStringLiteral("AboutInfo"));
    QCOMPARE(shownLines(about), lines);
}

// The edition box ignores the edition's own title and the mail line.
void TestAboutBoxes::editionBoxWritesWhiteAtTheBottom()
{
    // These are the two flags that change the lines of About in aboutLinesByEdition; here the
    // default two lines must come out in spite of them.
    Service::getSettings()->setEditionFlag(14, true);
    Service::getSettings()->setEditionFlag(49, true);
    About_VORIKE about;
    about.show();
    const QStringList expected{languageText(0) + QStringLiteral(" : Tests_mainwindow"),
                               languageText(1) + QStringLiteral("1.4.2")};
    QCOMPARE(shownLines(about), expected);
    auto *version = about.findChild<QLabel *>(QStringLiteral("A_vision"));
    QCOMPARE(version->styleSheet(), QStringLiteral("color:white"));
    // With the box fixed at 300 pixels high, the version must end below 250 and the program line
    // must start below 150.
    QVERIFY(version->geometry().bottom() > about.height() - 50);
    QVERIFY(about.findChild<QLabel *>(QStringLiteral("A_campany"))->geometry().top() >
            about.height() / 2);
}

void TestAboutBoxes::aboutShowsTheWindowPicture()
{
    About about;
    auto *icon = about.findChild<QLabel *>(QStringLiteral("A_ICON"));
    QVERIFY(icon);
    QVERIFY(!icon->pixmap().isNull());
    QCOMPARE(icon->size(), QSize(48, 48));
    // Scaled contents make a picture of any size fill the 48 by 48 label.
    QVERIFY(icon->hasScaledContents());
}

void TestAboutBoxes::contactSheetFollowsTheLanguage_data()
{
    QTest::addColumn<uint>("language");
    QTest::addColumn<QString>("picture");

    // Only the value 1 selects the English sheet. The row with the highest bit set guards against
    // reading the value as a signed number or testing just a part of it.
    QTest::newRow("English") << 1u << "contact_us";
    QTest::newRow("unset") << 0u << "contact_us_fre";
    QTest::newRow("another language") << 2u << "contact_us_fre";
    QTest::newRow("a high language bit") << 0x80000000u << "contact_us_fre";
}

void TestAboutBoxes::contactSheetFollowsTheLanguage()
{
    QFETCH(uint, language);
    QFETCH(QString, picture);
    Service::getSettings()->languageCurrent.setValue(language);
    ContactUs sheet;
    // Reset before the first check, because a failing QVERIFY leaves the function at once and
    // would carry the language into later tests. It also means the sheet must have chosen its
    // picture while it was built.
    Service::getSettings()->languageCurrent.setValue(0u);

    auto *label = sheet.findChild<QLabel *>(QStringLiteral("label"));
    QVERIFY(label);
    const QImage expected(iconPath(picture));
    // Two null images compare equal, so without this check a missing picture file could pass as a
    // match.
    QVERIFY2(!expected.isNull(), qPrintable(picture));
    // Images of different formats do not compare equal even with the same pixels, and a pixmap
    // need not keep the format of the file, so both sides are brought to RGB32.
    QCOMPARE(label->pixmap().toImage().convertToFormat(QImage::Format_RGB32),
             expected.convertToFormat(QImage::Format_RGB32));
}

OCELLUS_TEST_MAIN(TestAboutBoxes)
#include "tst_aboutboxes.moc"
