// The one parameter list: every row as the client sizes its writes and as
// the emulator announces and enforces it; an unlisted id and a request of
// the wrong size fail.
#include "remoteconfigfixture.h"

#include "device/devicefacade.h"
#include "device/paramsizes.h"
#include "device/qlufactory.h"
#include "paramstore.h"
#include "support/testhome.h"

#include "dodiv/dodivparamlist.h"

#include <QtEndian>
#include <QTest>

#include <cstring>

using namespace RemoteConfigTest;

// Holds the client's parameter table against the emulator's list and checks how requests that do
// not fit it are turned down. The table comparison sends nothing: it walks dodiv::ParamList and
// asks the client's lookup and size functions about each row. The other two tests log in to one
// emulated device, started once in initTestCase(), and judge by return codes and by the value the
// device still holds afterwards.
class TestParamList : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void clientAndEmulatorAgree();
    void unlistedIdFails();
    void misSizedRequestsAreRefused();

private:
    DevsimFixture m_devsim;
};

void TestParamList::initTestCase()
{
    initClient();
    const QString error = startRemoteFleet(&m_devsim, {fleetDevice("dvr", "dvr")});
    QVERIFY2(error.isEmpty(), qPrintable(error));
}

void TestParamList::cleanupTestCase()
{
    DevCleanup();
}

void TestParamList::clientAndEmulatorAgree()
{
    // With equal sizes, finding each row's id below leaves no room for a client row the emulator
    // lacks, as long as ids do not repeat.
    QCOMPARE(paramTable().size(), qsizetype(std::size(dodiv::ParamList)));
    for (const dodiv::ParamRow &row : dodiv::ParamList) {
        const QByteArray id = QByteArray::number(row.id);
        const ParamSpec *spec = findParam(row.id);
        QVERIFY2(spec, id);
        QCOMPARE(spec->descriptor.headSize, row.headSize);
        QCOMPARE(spec->descriptor.altHeadSize, row.olderHeadSize);
        QCOMPARE(spec->descriptor.elementSize, row.elementSize);
        QCOMPARE(spec->descriptor.countRule, row.countRule);
        QCOMPARE(spec->descriptor.flags, row.flags);
        QCOMPARE(spec->descriptor.selectorOffset, row.selectorOffset);
        QCOMPARE(spec->category, int(row.restoreCategory));
        // A parameter the device keeps has its factory values.
        if (row.flags & dodiv::wire::HasDefault)
            QVERIFY2(spec->defaults, id);

        // The client writes each with the sizes of its records.
        QByteArray head(int(qMax(row.headSize, 4u)), '\0');
        // The head states its own size in its first four bytes, little endian, and
        // paramWriteSizes() goes by that number. The buffer has at least four bytes, so this write
        // fits even for a row without a head.
        qToLittleEndian(qint32(row.headSize), head.data());
        // A row with head size 0 has no record to read a size from, so it passes null and must
        // still get its element size.
        const auto sizes = paramWriteSizes(int(row.id), row.headSize ? head.constData() : nullptr);
        QVERIFY2(sizes, id);
        QCOMPARE(sizes->headSize, int(row.headSize));
        QCOMPARE(sizes->elementSize, int(row.elementSize));
        if (row.olderHeadSize) {
            qToLittleEndian(qint32(row.olderHeadSize), head.data());
            QCOMPARE(paramWriteSizes(int(row.id), head.constData())->headSize,
                     int(row.olderHeadSize));
        }
        // A stated size that is neither the current nor the older one gives no result: for a
        // 16-byte head, 15 is refused. This relies on no older head being exactly one byte
        // shorter.
        if (row.headSize) {
            qToLittleEndian(qint32(row.headSize - 1), head.data());
            QVERIFY2(!paramWriteSizes(int(row.id), head.constData()), id);
        }
    }
}

void TestParamList::unlistedIdFails()
{
    FacadeLogin login(m_devsim.port(QStringLiteral("dvr")));
    QVERIFY(login.online());
    QByteArray head(16, '\0');
    // The head is well formed, 16 bytes that state 16, which leaves the id as the reason for the
    // failure.
    qToLittleEndian(qint32(16), head.data());
    ParamSetRequest set;
    std::memset(&set, 0, sizeof set);
    set.paramId = 599;
    set.head = head.constData();
    QCOMPARE(DevSetParam(login.session, &set), 1);
    ParamQueryExRequest query;
    std::memset(&query, 0, sizeof query);
    query.param_id = 599;
    query.head = head.data();
    query.head_size = 16;
    QCOMPARE(DevQueryParamEx(login.session, &query), 1);
}

void TestParamList::misSizedRequestsAreRefused()
{
    FacadeLogin login(m_devsim.port(QStringLiteral("dvr")));
    QVERIFY(login.online());
    // Read over the emulator's own command channel, so it shows the stored value without going
    // through the client.
    const QJsonObject before = m_devsim.command({{"cmd", "param"}, {"device", "dvr"}, {"id", 503}});

    // A query one byte short of the disk head.
    QByteArray head(int(sizeof(DODivHddHead)), '\0');
    QByteArray disks(4 * int(sizeof(DODivHddDisk)), '\0');
    ParamQueryExRequest query;
    std::memset(&query, 0, sizeof query);
    query.param_id = DODIV_PARAM_DISKS;
    query.head = head.data();
    query.elements = disks.data();
    query.element_size = int(sizeof(DODivHddDisk));
    query.element_count = 4;
    query.head_size = int(sizeof(DODivHddHead)) - 1;
    QCOMPARE(DevQueryParamEx(login.session, &query), 1);
    // The same request with the right size passes, so the missing byte alone caused the refusal
    // above.
    query.head_size = int(sizeof(DODivHddHead));
    QCOMPARE(DevQueryParamEx(login.session, &query), 0);
    query.element_size = int(sizeof(DODivHddDisk)) + 8;
    QCOMPARE(DevQueryParamEx(login.session, &query), 1);

    // A write past the client's sizes, straight to the library: the device
    // refuses it and keeps its value.
    QByteArray bigger(int(sizeof(DODivHddHead)) + 4, '\0');
    // The stated size and head_size agree, both four bytes over the listed head, so the record
    // contradicts only the list.
    qToLittleEndian(qint32(bigger.size()), bigger.data());
    bigger[4] = 5;
    DODivParamSetEx raw;
    std::memset(&raw, 0, sizeof raw);
    raw.param_id = DODIV_PARAM_DISKS;
    raw.head = bigger.constData();
    raw.head_size = int(bigger.size());
    // The library call reports refusal as 0, while DevSetParam() and DevQueryParamEx() return 0
    // for success.
    QCOMPARE(DODivSetParamEx(login.session->mLoginHandle, &raw), 0);
    QCOMPARE(m_devsim.command({{"cmd", "param"}, {"device", "dvr"}, {"id", 503}}), before);
}

OCELLUS_TEST_MAIN(TestParamList)
#include "tst_paramlist.moc"
