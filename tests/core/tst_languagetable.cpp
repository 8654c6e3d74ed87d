/*
 * Checks how a language XML file becomes a list of texts addressed by position, and which file
 * names are picked for a language value together with edition flags. Each load row is read twice
 * from separate temporary files: once through a LanguageTable object, then through the free
 * functions that load, look up and free one common table. The choice rows set flags on the
 * Settings object obtained from Service and compare the two paths that come back. Those flags are
 * cleared before each row sets its own.
 */
#include "core/appglobals.h"
#include "core/languagechoice.h"
#include "core/languagetable.h"
#include "core/settings.h"
#include "support/testhome.h"

#include <QTemporaryDir>
#include <QTest>

class TestLanguageTable : public QObject
{
    Q_OBJECT
private slots:
    void load_data();
    void load();
    void missingFileGivesEmptyTable();
    void shippedEnglishFileIsComplete();
    void chooseLanguage_data();
    void chooseLanguage();

private:
    QString writeFile(const QByteArray &content);
    QTemporaryDir m_dir;
    int m_files = 0;
};

// The counter gives every call its own file, so the two calls in load() for the first row make
// lang0.xml and lang1.xml. If the file can't be opened the path comes back null, and the trouble
// shows only in the caller's comparisons.
QString TestLanguageTable::writeFile(const QByteArray &content)
{
    const QString path = m_dir.filePath(QStringLiteral("lang%1.xml").arg(m_files++));
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return QString();
    // QFile buffers this write; its destructor flushes and closes as the function returns, so the
    // caller finds the whole content under the path.
    f.write(content);
    return path;
}

void TestLanguageTable::load_data()
{
    QTest::addColumn<QByteArray>("xml");
    QTest::addColumn<QStringList>("texts");

    QTest::newRow("flat") << QByteArray("<l><string>Zero</string><string>One</string></l>")
                          << QStringList{"Zero", "One"};
    QTest::newRow("nested in groups, document order")
        << QByteArray("<l><g><string>A</string><g2><string>B</string></g2></g>"
                      "<string>C</string></l>")
        << QStringList{"A", "B", "C"};
    QTest::newRow("other element between does not shift ids")
        << QByteArray("<l><string>A</string><note>skip me</note><string>B</string></l>")
        << QStringList{"A", "B"};
    // Both spellings of an empty element use up a position, which puts D at id 3. Skipping them
    // would shift every later text.
    QTest::newRow("empty element takes an id")
        << QByteArray("<l><string>A</string><string/><string></string><string>D</string></l>")
        << QStringList{"A", "", "", "D"};
    // The id attribute says 9, yet the text is expected at position 0: only document order counts.
    QTest::newRow("attributes ignored, entities decoded")
        << QByteArray("<l><string id='9'>Tom &amp; Jerry &lt;3</string></l>")
        << QStringList{"Tom & Jerry <3"};
    QTest::newRow("truncated file keeps what came before")
        << QByteArray("<l><string>A</string><string>B</string><str") << QStringList{"A", "B"};
    // B was read before the child element and keeps id 1; C comes after the error and must be
    // absent.
    QTest::newRow("malformed: child inside a string stops the load")
        << QByteArray("<l><string>A</string><string>B<b>x</b></string><string>C</string></l>")
        << QStringList{"A", "B"};
    // The literal is split before the last letter because a hex escape takes in every hex digit
    // that follows, and "e" is one.
    QTest::newRow("UTF-8 text") << QByteArray("<?xml version='1.0' encoding='UTF-8'?>"
                                              "<l><string>Gr\xc3\xbc\xc3\x9f"
                                              "e</string></l>")
                                << QStringList{QString::fromUtf8("Grüße")};
}

void TestLanguageTable::load()
{
    QFETCH(QByteArray, xml);
    QFETCH(QStringList, texts);
    LanguageTable table;
    table.load(writeFile(xml));
    // A string whose child element is malformed may still contribute the text
    // read before the error; the ids after it must not appear.
    QCOMPARE(table.count(), int(table.texts().size()));
    // This comparison fails if texts are missing and the next check fails if there are extra ones,
    // so together they demand exactly the expected list.
    QCOMPARE(table.texts().mid(0, texts.size()), texts);
    QVERIFY(table.count() <= texts.size());

    loadLanguageTable(writeFile(xml));
    QCOMPARE(languageText(0), texts.value(0));
    QCOMPARE(languageText(-1), QString());
    // The first id past the end: both tables come from the same XML, so for the "flat" row this
    // asks for id 2 of a table holding 0 and 1.
    QCOMPARE(languageText(table.count()), QString());
    QCOMPARE(languageText(100000), QString());
    freeLanguageTable();
    QCOMPARE(languageText(0), QString());
    freeLanguageTable(); // a second free is harmless
}

void TestLanguageTable::missingFileGivesEmptyTable()
{
    LanguageTable table;
    table.load(m_dir.filePath(QStringLiteral("nope.xml")));
    QCOMPARE(table.count(), 0);
}

void TestLanguageTable::shippedEnglishFileIsComplete()
{
    LanguageTable table;
    table.load(TestHome::binDir() + QStringLiteral("/Language/ENU.xml"));
    // A lower bound, so the shipped file may gain texts without breaking the test.
    QVERIFY2(table.count() >= 2193, qPrintable(QString::number(table.count())));
}

void TestLanguageTable::chooseLanguage_data()
{
    QTest::addColumn<uint>("current");
    QTest::addColumn<QList<int>>("flags");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("qt");

    QTest::newRow("0 is English") << 0u << QList<int>{} << "/Language/ENU.xml"
                                  << "";
    // 3 is the English bit 1 and the Chinese bit 2 together; a value that isn't a single language
    // falls back to English with no Qt translation.
    QTest::newRow("several bits") << 3u << QList<int>{} << "/Language/ENU.xml"
                                  << "";
    QTest::newRow("unlisted bit") << 0x80000u << QList<int>{} << "/Language/ENU.xml"
                                  << "";
    QTest::newRow("English") << 1u << QList<int>{7} << "/Language/ENU.xml"
                             << "";
    QTest::newRow("English variant") << 1u << QList<int>{15, 7} << "/Language/ENU_F15.xml"
                                     << "";
    QTest::newRow("Chinese") << 2u << QList<int>{7} << "/Language/CHS.xml"
                             << "/qt_zh_CN.qm";
    // Flag 43 is set first, but 33 decides: the order in which flags are set has no influence.
    QTest::newRow("Chinese, first listed flag wins")
        << 2u << QList<int>{43, 33} << "/Language/CHS_F33.xml"
        << "/qt_zh_CN.qm";
    // The two results are independent: without a Russian variant flag the texts fall back to
    // English while the Qt translation stays Russian.
    QTest::newRow("Russian without variant") << 4u << QList<int>{7} << "/Language/ENU.xml"
                                             << "/qt_ru.qm";
    QTest::newRow("Russian, 19 before 40") << 4u << QList<int>{40, 19} << "/Language/RUS_F19.xml"
                                           << "/qt_ru.qm";
    // Unlike Russian, German has a file of its own even when no flag is set.
    QTest::newRow("German fixed variant") << 8u << QList<int>{} << "/Language/GER.xml"
                                          << "/qt_de.qm";
    QTest::newRow("German flag 18") << 8u << QList<int>{18} << "/Language/GER_F18.xml"
                                    << "/qt_de.qm";
    QTest::newRow("French flag 1 keeps the plain file")
        << 256u << QList<int>{1} << "/Language/FRE.xml"
        << "/qt_fr.qm";
    QTest::newRow("French flag 17 before 1") << 256u << QList<int>{1, 17} << "/Language/FRE_F17.xml"
                                             << "/qt_fr.qm";
    QTest::newRow("French flag 26") << 256u << QList<int>{26} << "/Language/FRE_F26.xml"
                                    << "/qt_fr.qm";
    QTest::newRow("Turkish") << 4096u << QList<int>{} << "/Language/TURKEY.xml"
                             << "";
    QTest::newRow("Bulgarian") << 0x40000u << QList<int>{29} << "/Language/BUL.xml"
                               << "";
}

void TestLanguageTable::chooseLanguage()
{
    QFETCH(uint, current);
    QFETCH(QList<int>, flags);
    QFETCH(QString, file);
    QFETCH(QString, qt);
    initClientValues();
    Settings *s = Service::getSettings();
    s->clearEditionFlags();
    for (int f : flags)
        s->setEditionFlag(f, true);
    // The leading :: is needed because this slot has the same name and would hide the free
    // function.
    const LanguageChoice choice = ::chooseLanguage(current, *s);
    QCOMPARE(choice.file, file);
    QCOMPARE(choice.qtTranslation, qt);
}

OCELLUS_TEST_MAIN_CORE(TestLanguageTable)
#include "tst_languagetable.moc"
