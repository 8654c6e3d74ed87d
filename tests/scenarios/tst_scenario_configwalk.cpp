// Every page of every demo device's configuration window, opened from the
// live view's device menu and walked category by category as an operator
// walks it, at the window's own size: no text is cut and no widget reaches
// past the one that holds it, on each tab of a page that has tabs.
//
// The faults not mended yet are listed in configwalk-known.txt, one a line
// as "device|fault" without its pixel figures. A fault that is not listed
// fails the walk, and so does a listed one that is gone: the list only
// shrinks, and its length is what is left to mend.
#include "scenariopages.h"
#include "support/scenario/scenarioclient.h"
#include "support/scenario/textroom.h"
#include "support/testhome.h"

#include "device/ludevice.h"
#include "mediaui/remoteconfigopener.h"
#include "mainwindow/widget_controlpanel.h"
#include "remoteconfig/framework/listtreewidget.h"
#include "remoteconfig/framework/pagetable.h"
#include "remoteconfig/framework/paramdlg.h"
#include "remoteconfig/framework/remotesetwidget.h"
#include "widgets/dialog_base.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QRegularExpression>
#include <QSet>
#include <QTabWidget>
#include <QTest>

using namespace ScenarioPages;

namespace {

// The page's tabs shown one after another, the walk's faults on each.
QStringList faultsOnEveryTab(QWidget *window, QWidget *page, const QString &where)
{
    QStringList found;
    for (const QString &fault : TextRoom::faults(window))
        found << where + u' ' + fault;
    for (QTabWidget *tabs : page->findChildren<QTabWidget *>()) {
        if (!tabs->isVisible())
            continue;
        const int shown = tabs->currentIndex();
        for (int i = 0; i < tabs->count(); ++i) {
            if (i == shown || !tabs->isTabEnabled(i) || !tabs->isTabVisible(i))
                continue;
            tabs->setCurrentIndex(i);
            QApplication::processEvents();
            for (const QString &fault : TextRoom::faults(window))
                found << QStringLiteral("%1 [tab %2] %3").arg(where, tabs->tabText(i), fault);
        }
        tabs->setCurrentIndex(shown);
        QApplication::processEvents();
    }
    return found;
}

// A text as a word of a file name: lower case, a dash for each run of
// other characters.
QString fileWord(const QString &text)
{
    static const QRegularExpression others(QStringLiteral("[^a-z0-9]+"));
    static const QRegularExpression ends(QStringLiteral("^-|-$"));
    return text.toLower().replace(others, QStringLiteral("-")).remove(ends);
}

// With OCELLUS_WALK_SHOTS naming a folder: the widget's picture there,
// named by the words, and a line "file<TAB>words" in its index.tsv.
void savePicture(QWidget *widget, const QStringList &words)
{
    const QString folder = qEnvironmentVariable("OCELLUS_WALK_SHOTS");
    if (folder.isEmpty())
        return;
    QStringList name;
    for (const QString &word : words)
        name << fileWord(word);
    const QString file = name.join(u'-') + QStringLiteral(".png");
    widget->grab().save(folder + u'/' + file);
    QFile index(folder + QStringLiteral("/index.tsv"));
    if (index.open(QIODevice::Append | QIODevice::Text))
        index.write((file + u'\t' + words.join(QStringLiteral(" / ")) + u'\n').toUtf8());
}

// Each page the device offers, pressed in the menu's order with its
// category opened first.
QStringList walkWindow(RemoteSetWidget *window)
{
    QStringList found;
    QWidget *top = window->window();
    for (const int index : RemoteConfig::placementOrder()) {
        if (!window->buttonAvailable(index))
            continue;
        const int category = RemoteConfig::pageCategory(index, window->pageContext());
        if (category < 0)
            continue;
        QPushButton *head = window->categoryList()->categoryButton(category);
        if (!window->categoryList()->container(category)->isVisible())
            QTest::mouseClick(head, Qt::LeftButton);
        QPushButton *button = window->pageButton(index);
        if (!button->isVisible()) {
            found << QStringLiteral("page %1's button is not shown").arg(index);
            continue;
        }
        QTest::mouseClick(button, Qt::LeftButton);
        QApplication::processEvents();
        if (window->shownIndex() != index || !window->page(index)) {
            found << QStringLiteral("page %1 did not open").arg(index);
            continue;
        }
        const QString where = QStringLiteral("page %1 \"%2\":").arg(index).arg(button->text());
        found << faultsOnEveryTab(top, window->page(index), where);
        // A picture of each page for a reader's eye, where one asks for it,
        // named by device, category and page ("demo-dvr-network-e-mail").
        savePicture(top,
                    QStringList{window->device()->Name, head->text(), button->text()});
    }
    found.removeDuplicates();
    return found;
}

// A fault without its figures, which depend on the fonts at hand.
QString keyOf(QString fault)
{
    static const QRegularExpression figures(
        QStringLiteral(" needs \\d+ px( of height)?, has -?\\d+| at \\(-?\\d+,-?\\d+ \\d+x\\d+\\)|"
                       " \\(\\d+x\\d+\\)$| \\(\\d+ px wide, tab ends at \\d+\\)"));
    fault.remove(
        QStringLiteral("RemoteConfigDialogBase(dialog_base)/RemoteSetWidget(remotesetWidget)/"));
    return fault.remove(figures);
}

// The faults the list still holds for the device.
QSet<QString> knownFaults(const QString &device)
{
    QFile file(TestHome::sourceDir() + QStringLiteral("/tests/scenarios/configwalk-known.txt"));
    QSet<QString> known;
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return known;
    const QString prefix = device + u'|';
    for (const QString &line : QString::fromUtf8(file.readAll()).split(u'\n')) {
        if (line.startsWith(prefix))
            known.insert(line.mid(prefix.size()));
    }
    return known;
}

} // namespace

class TestScenarioConfigWalk : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup() { m_client.saveShotsIfFailed(); }
    void cleanupTestCase() { m_client.finish(); }

    void everyPage_data();
    void everyPage();
    void secondFamily();

private:
    Widget_MainView *livePage() const
    {
        return qobject_cast<Widget_MainView *>(m_client.page(ViewType::MainView));
    }

    ScenarioClient m_client;
};

void TestScenarioConfigWalk::initTestCase()
{
    QVERIFY2(m_client.startFleet(), qPrintable(m_client.error()));
    QVERIFY2(m_client.start(), qPrintable(m_client.error()));
    QVERIFY(m_client.clickTile(Widget_ControlPanel::Tile::MainView));
    QTRY_VERIFY(livePage() && livePage()->isVisible());
}

void TestScenarioConfigWalk::everyPage_data()
{
    QTest::addColumn<QString>("device");
    for (const char *device : {"Demo DVR", "Demo NVR", "Demo Camera-1", "Demo Camera-2",
                               "Demo Camera B", "Demo HVR", "Demo MVR"})
        QTest::newRow(device) << QString::fromLatin1(device);
}

void TestScenarioConfigWalk::everyPage()
{
    QFETCH(QString, device);
    QTRY_VERIFY_WITH_TIMEOUT(deviceReady(livePage(), device), OnlineTimeoutMs);
    QStringList faults;
    int pages = 0;
    QVERIFY(m_client.openRemoteConfig(device, [&](Dialog_Base *dialog) {
        dialog->show();
        if (!QTest::qWaitForWindowExposed(dialog))
            return int(RESULT_CANCEL);
        auto *window = qobject_cast<RemoteSetWidget *>(dialog->contentWidget());
        if (!window)
            return int(RESULT_CANCEL);
        faults = walkWindow(window);
        for (int index = 0; index < RemoteConfig::PageCount; ++index)
            pages += window->page(index) != nullptr;
        return int(RESULT_ACCEPTED);
    }));
    QVERIFY(pages > 0);
    QSet<QString> seen;
    for (const QString &fault : std::as_const(faults))
        seen.insert(keyOf(fault));
    const QSet<QString> known = knownFaults(device);
    // Each on its own line, in the list's form: the failure message is cut
    // short.
    QStringList fresh = QSet<QString>(seen).subtract(known).values();
    QStringList mended = QSet<QString>(known).subtract(seen).values();
    fresh.sort();
    mended.sort();
    for (const QString &fault : std::as_const(fresh))
        qWarning("cut: %s|%s", qPrintable(device), qPrintable(fault));
    for (const QString &fault : std::as_const(mended))
        qWarning("mended, to leave the list: %s|%s", qPrintable(device), qPrintable(fault));
    QVERIFY2(fresh.isEmpty(), qPrintable(QStringLiteral("%1 new faults").arg(fresh.size())));
    QVERIFY2(mended.isEmpty(),
             qPrintable(QStringLiteral("%1 listed faults are gone").arg(mended.size())));
}

// The second family's recorder has no configuration window: the entry
// says why in a toast, whose text is not cut either.
void TestScenarioConfigWalk::secondFamily()
{
    const QString device = QStringLiteral("Demo NAPI Recorder");
    QTRY_VERIFY_WITH_TIMEOUT(deviceReady(livePage(), device), OnlineTimeoutMs);
    bool opened = false;
    m_client.openRemoteConfig(device, [&](Dialog_Base *) {
        opened = true;
        return int(RESULT_CANCEL);
    });
    QVERIFY(!opened);
    const auto toast = [] () -> QWidget * {
        for (QWidget *window : QApplication::topLevelWidgets()) {
            if (!window->isVisible())
                continue;
            for (const QLabel *label : window->findChildren<QLabel *>()) {
                if (label->text() == RemoteConfigOpener::noConfigurationText())
                    return window;
            }
        }
        return nullptr;
    };
    QTRY_VERIFY(toast());
    QWidget *shown = toast();
    const QStringList faults = TextRoom::faults(shown);
    for (const QString &fault : faults)
        qWarning("cut: %s", qPrintable(fault));
    QVERIFY(faults.isEmpty());
    savePicture(shown, {device, QStringLiteral("Remote Configuration")});
}

OCELLUS_SCENARIO_MAIN(TestScenarioConfigWalk)

#include "tst_scenario_configwalk.moc"
