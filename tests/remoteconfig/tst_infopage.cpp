// The device information page against emulated devices: devsim's
// description in the rows, the rule of the last row (checked through
// descriptions the test writes to the device), and the rows each edition
// and device family removes.
#include "remoteconfigfixture.h"

#include "core/settings.h"
#include "remoteconfig/framework/remotesetwidget.h"
#include "support/testhome.h"
#include "remoteconfig/remoteconfigdialogbase.h"
#include "remoteconfig/system/infopage.h"

#include "dodiv/dodivparams.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <cstring>

using namespace RemoteConfigTest;

namespace {

constexpr int InfoIndex = 24;

// Returns null when the page at InfoIndex is missing or of another type, so callers check the
// pointer before using it.
InFoPage *openInfo(RemoteConfigDialogBase &dialog)
{
    dialog.remoteSetWidget()->openPage(InfoIndex);
    return qobject_cast<InFoPage *>(dialog.remoteSetWidget()->page(InfoIndex));
}

// Rows are numbered from 1 up to and including RowCount, and the list comes out ascending, so it
// can be compared directly with a literal list.
QList<int> shownRows(const InFoPage *page)
{
    QList<int> rows;
    for (int row = 1; row <= InFoPage::RowCount; ++row) {
        if (page->rowShown(row))
            rows << row;
    }
    return rows;
}

// Writes the device's description with another text at offset 340 and
// another number at 40.
bool writeDescription(LUDevice *device, const QByteArray &row15, qint32 number)
{
    // The current record is read first and then changed in two places, so the fields other than
    // text340 and device_id go back to the device as it holds them.
    DODivParamDeviceInfo record;
    std::memset(&record, 0, sizeof record);
    record.size = sizeof record;
    ParamQueryExRequest query;
    std::memset(&query, 0, sizeof query);
    query.param_id = DODIV_PARAM_DEVICE_INFO;
    query.head = &record;
    query.head_size = sizeof record;
    if (DevQueryParamEx(device->getSession(), &query) != 0)
        return false;
    // Clearing the whole field first keeps the tail of a longer earlier text from showing behind a
    // shorter new one.
    std::memset(record.text340, 0, sizeof record.text340);
    // The copy is capped at 212 bytes. A text of exactly that length leaves no terminating NUL,
    // which the "field full" case depends on; an empty text copies nothing and leaves the field
    // zeroed.
    std::memcpy(record.text340, row15.constData(), size_t(qMin<qsizetype>(row15.size(), 212)));
    record.device_id = number;
    ParamSetRequest set;
    std::memset(&set, 0, sizeof set);
    set.paramId = DODIV_PARAM_DEVICE_INFO;
    set.head = &record;
    return DevSetParam(device->getSession(), &set) == 0;
}

} // namespace

class TestInfoPage : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void cleanup();
    void showsTheDescription();
    void lastRow_data();
    void lastRow();
    void lastRowStaysRemoved();
    void editionRows_data();
    void editionRows();
    void failedReadKeepsValues();

private:
    DevsimFixture m_devsim;
    std::unique_ptr<LUDevice> m_dvr;
};

void TestInfoPage::initTestCase()
{
    initClient();
    const QString error = startRemoteFleet(
        &m_devsim, {fleetDevice("dvr", "dvr",
                                {{"model", "DVR-16"}, {"firmware", "V5.1.2"}, {"serial", "SN0042"}}),
                    fleetDevice("cam", "camera")});
    QVERIFY2(error.isEmpty(), qPrintable(error));
    m_dvr = loggedIn(m_devsim, "dvr");
    QVERIFY(m_dvr);
}

void TestInfoPage::cleanupTestCase()
{
    // The logged-in device is released here because the member would otherwise live until the test
    // object is destroyed, which is after DevCleanup has run.
    m_dvr.reset();
    DevCleanup();
}

// Runs after each test function and each data row. The device keeps what was written to it, so the
// edition flags, the language and the description (empty last text, number 1) are put back for the
// next one.
void TestInfoPage::cleanup()
{
    Settings::instance()->clearEditionFlags();
    Settings::instance()->languageCurrent.setValue(0);
    QVERIFY(writeDescription(m_dvr.get(), QByteArray(), 1));
}

void TestInfoPage::showsTheDescription()
{
    // The number is shown padded to six digits: 42 becomes "000042". The second write below uses
    // seven digits, 1234567, which appear in full rather than being cut.
    QVERIFY(writeDescription(m_dvr.get(), QByteArray(), 42));
    RemoteConfigDialogBase dialog(m_dvr.get());
    InFoPage *page = openInfo(dialog);
    QVERIFY(page);
    RemoteSetWidget *window = dialog.remoteSetWidget();
    QCOMPARE(window->statusLabel()->text(), queried(window->pageButton(InfoIndex)->text(), true));
    // The dialog is not shown in this test, so isVisible() would be false for the button in any
    // case. isVisibleTo(window) tells whether the button itself was hidden.
    QVERIFY(!window->saveButton()->isVisibleTo(window));
    QCOMPARE(page->value(1)->text(), QStringLiteral("000042"));
    QCOMPARE(page->value(2)->text(), QStringLiteral("dvr"));
    QCOMPARE(page->value(3)->text(), QStringLiteral("DVR-16"));
    QCOMPARE(page->value(5)->text(), QStringLiteral("V5.1.2"));
    QCOMPARE(page->value(7)->text(), QStringLiteral("SN0042"));
    QCOMPARE(page->value(11)->text(), text(1483));
    QCOMPARE(page->label(1)->text(), text(216));
    // Neither an empty last row nor the rows this edition drops.
    QCOMPARE(shownRows(page), (QList<int>{1, 2, 3, 4, 5, 6, 7, 8, 10, 11, 12, 13}));
    QVERIFY(page->value(1)->isReadOnly());

    QVERIFY(writeDescription(m_dvr.get(), QByteArray(), 1234567));
    // brush() reads the device again for the page already open; without it the row would still
    // hold 000042.
    window->brush();
    QCOMPARE(page->value(1)->text(), QStringLiteral("1234567"));
    // Nothing on the page is an edit.
    QVERIFY(!window->editState().modified(InfoIndex));
}

// The accepted cases consist of ASCII letters, digits and hyphens, and the lengths bracket the
// limit: 38 characters pass, 39 do not. Each refused case breaks one part of the rule.
void TestInfoPage::lastRow_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("shown");
    QTest::newRow("letters, digits, hyphen") << QByteArray("Cloud-ID-42") << true;
    QTest::newRow("underscore") << QByteArray("Cloud_ID") << false;
    QTest::newRow("38 characters") << QByteArray(38, 'a') << true;
    QTest::newRow("39 characters") << QByteArray(39, 'a') << false;
    QTest::newRow("empty") << QByteArray() << false;
    QTest::newRow("space") << QByteArray("ab cd") << false;
    QTest::newRow("non-ASCII letter") << QByteArray("caf\xc3\xa9") << false;
    // 212 bytes without a NUL are read within the field.
    QTest::newRow("field full") << QByteArray(212, 'b') << false;
}

void TestInfoPage::lastRow()
{
    QFETCH(QByteArray, text);
    QFETCH(bool, shown);
    QVERIFY(writeDescription(m_dvr.get(), text, 1));
    // A new dialog is opened for each text, because a row that was removed once does not return on
    // a later read; see lastRowStaysRemoved().
    RemoteConfigDialogBase dialog(m_dvr.get());
    InFoPage *page = openInfo(dialog);
    QVERIFY(page);
    QCOMPARE(page->rowShown(15), shown);
    QCOMPARE(page->value(15)->isVisibleTo(page), shown);
    if (shown)
        QCOMPARE(page->value(15)->text(), QString::fromUtf8(text));
}

void TestInfoPage::lastRowStaysRemoved()
{
    // The page opens on the empty text that cleanup() left behind, so row 15 is removed at once.
    // The valid text written afterwards and read by brush() must not bring it back.
    RemoteConfigDialogBase dialog(m_dvr.get());
    InFoPage *page = openInfo(dialog);
    QVERIFY(page);
    QVERIFY(!page->rowShown(15));
    QVERIFY(writeDescription(m_dvr.get(), "valid-now", 1));
    dialog.remoteSetWidget()->brush();
    QVERIFY(!page->rowShown(15));
}

// A flag of 0 stands for no edition flag. The device's last text is valid in each case, so where
// 15 is absent from the expected rows the family code or the edition removed it, not the text
// rule.
void TestInfoPage::editionRows_data()
{
    QTest::addColumn<int>("flag");
    QTest::addColumn<bool>("bit228");
    QTest::addColumn<int>("familyCode");
    QTest::addColumn<int>("language");
    QTest::addColumn<QList<int>>("rows");
    QTest::newRow("plain") << 0 << false << 0 << 0
                           << QList<int>{1, 2, 3, 4, 5, 6, 7, 8, 10, 11, 12, 13, 15};
    QTest::newRow("family code 2") << 0 << false << 2 << 0
                                   << QList<int>{1, 2, 3, 4, 5, 6, 8, 15};
    QTest::newRow("family code 3, language 2") << 0 << false << 3 << 2
                                               << QList<int>{1, 2, 3, 4, 5, 6, 8};
    QTest::newRow("flag 10, bit clear") << 10 << false << 0 << 0
                                        << QList<int>{3, 4, 5, 6, 7, 8, 9, 11, 12, 13, 14, 15};
    // Compared with the case above, the bit swaps two rows: set, row 1 stays and row 14 goes;
    // clear, row 14 stays and row 1 goes.
    QTest::newRow("flag 10, bit set") << 10 << true << 0 << 0
                                      << QList<int>{1, 3, 4, 5, 6, 7, 8, 9, 11, 12, 13, 15};
    // Family code 2 removes rows 7, 11, 12 and 13 in the plain edition but not here, and row 1 is
    // gone although the bit is set.
    QTest::newRow("flag 11") << 11 << true << 2 << 0
                             << QList<int>{3, 4, 5, 6, 7, 8, 9, 11, 12, 13, 15};
}

void TestInfoPage::editionRows()
{
    QFETCH(int, flag);
    QFETCH(bool, bit228);
    QFETCH(int, familyCode);
    QFETCH(int, language);
    QFETCH(QList<int>, rows);
    if (flag)
        Settings::instance()->setEditionFlag(flag, true);
    Settings::instance()->languageCurrent.setValue(uint(language));
    QVERIFY(writeDescription(m_dvr.get(), "Valid-15", 1));
    // The page reads the edition and the device's block when it is made.
    InFoPage page;
    RemoteDeviceInfo info;
    // The value 0x04 sets a single bit of the byte at Flags228; the other bits stay zero, so the
    // case depends on that bit alone.
    info.block[DevInfo::Flags228] = char(bit228 ? 0x04 : 0);
    info.block[DevInfo::FamilyCode] = char(familyCode);
    page.setDeviceInfo(&info);
    page.setSession(m_dvr->getSession());
    page.initPage();
    QCOMPARE(page.getParam(), 0);
    QCOMPARE(shownRows(&page), rows);
}

void TestInfoPage::failedReadKeepsValues()
{
    // A first good read puts 000007 in row 1. The null session then makes the next read return 1
    // and disables the page, and the earlier value must survive instead of being blanked.
    QVERIFY(writeDescription(m_dvr.get(), QByteArray(), 7));
    InFoPage page;
    RemoteDeviceInfo info;
    page.setDeviceInfo(&info);
    page.setSession(m_dvr->getSession());
    page.initPage();
    QCOMPARE(page.getParam(), 0);
    QCOMPARE(page.value(1)->text(), QStringLiteral("000007"));
    page.setSession(nullptr);
    QCOMPARE(page.getParam(), 1);
    QVERIFY(!page.isEnabled());
    QCOMPARE(page.value(1)->text(), QStringLiteral("000007"));
    QCOMPARE(page.setParam(), 1);
}

OCELLUS_TEST_MAIN(TestInfoPage)
#include "tst_infopage.moc"
