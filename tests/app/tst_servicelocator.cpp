/*
 * Checks which services exist once only the core ones have been created, and how icon names turn
 * into resource paths. The message helper must be there at once, while the models, the distributor
 * and the current user are still null.
 */
#include "app/model_servicelocator.h"
#include "core/iconpath.h"
#include "data/dataservices.h"
#include "distributor/devmsgdistributor.h"
#include "emap/luemapsmodel.h"
#include "support/testhome.h"
#include "widgets/model_msghelper.h"

#include <QTest>

class TestServiceLocator : public QObject
{
    Q_OBJECT
private slots:
    void modelGettersAreNullBeforeCreation();
    void iconPaths();
};

void TestServiceLocator::modelGettersAreNullBeforeCreation()
{
    Model_ServiceLocator locator;
    locator.createCoreServices();
    QVERIFY(!Service::getDevicesModel());
    QVERIFY(!Service::getGroupsModel());
    QVERIFY(!Service::getDevMsgDistributor());
    QVERIFY(!Service::getEMapsModel());
    QVERIFY(!Service::getCurUser());
    QVERIFY(Service::getMsgHelper());
    // The locator is the helper's QObject parent, so the helper is deleted with it when the test
    // returns.
    QCOMPARE(Service::getMsgHelper()->parent(), &locator);
    QCOMPARE(Model_ServiceLocator::msgHelper(), Service::getMsgHelper());
}

void TestServiceLocator::iconPaths()
{
    QCOMPARE(iconPath(QStringLiteral("Start")), QStringLiteral(":/icons/res/gray1/Start.png"));
    QCOMPARE(iconResourcePath(QStringLiteral("a/b.png")), QStringLiteral(":/icons/a/b.png"));
    QVERIFY(QFile::exists(iconPath(QStringLiteral("Start"))));
}

OCELLUS_TEST_MAIN(TestServiceLocator)
#include "tst_servicelocator.moc"
