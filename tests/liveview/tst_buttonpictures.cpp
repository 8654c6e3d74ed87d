// The live view's picture buttons: a button without a text of its own must
// show a picture, or it comes up blank; a picture name with no file behind
// it is exactly that fault.

#include "gridharness.h"

#include "livepreview/previewrgbpanel.h"
#include "livepreview/widget_mainview_ptz.h"
#include "liveview/videocontrolbarmanager.h"
#include "liveview/widget_mainview.h"
#include "mediaui/liveviewflags.h"

#include "support/dbfixture.h"
#include "support/testhome.h"

#include <QAbstractButton>
#include <QPushButton>
#include <QTabBar>
#include <QToolButton>
#include <QTest>

#include <functional>
#include <memory>

using namespace grid;

namespace {

using Build = std::function<std::unique_ptr<QWidget>()>;

// The buttons under `root` that have nothing but a picture to show
// ("..." is the form text the page's tool buttons never display). A tab
// row's scroll arrows and a table's corner are Qt's own drawing.
QStringList blankButtons(QWidget *root)
{
    QStringList blank;
    for (QAbstractButton *button : root->findChildren<QAbstractButton *>()) {
        if (!qobject_cast<QToolButton *>(button) && !qobject_cast<QPushButton *>(button))
            continue;
        if (qobject_cast<QTabBar *>(button->parentWidget()))
            continue;
        const QString text = button->text();
        if (!text.isEmpty() && text != QLatin1String("..."))
            continue;
        if (button->icon().pixmap(QSize(16, 16)).isNull()) {
            const QString name = button->objectName();
            const QString icon = button->property("iconName").toString();
            blank << (icon.isEmpty() ? name : name + QLatin1Char('/') + icon);
        }
    }
    return blank;
}

} // namespace

Q_DECLARE_METATYPE(Build)

class TestButtonPictures : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();
    void noButtonIsBlank_data();
    void noButtonIsBlank();

private:
    TestHome home;
};

void TestButtonPictures::initTestCase()
{
    ClientDb::setUp();
    startModels(this);
}

void TestButtonPictures::cleanup()
{
    Settings::instance()->setEditionFlag(liveview::CompactEditionFlag, false);
}

void TestButtonPictures::noButtonIsBlank_data()
{
    QTest::addColumn<bool>("compact");
    QTest::addColumn<Build>("build");
    const Build page = [] { return std::make_unique<Widget_MainView>(); };
    const Build windowBar = [] {
        auto grid = std::make_unique<QWidget>();
        new VideoControlBarManager(grid.get());
        return grid;
    };
    const Build ptz = [] { return std::make_unique<Widget_MainView_PTZ>(); };
    const Build colours = [] { return std::make_unique<PreviewRgbPanel>(); };
    QTest::newRow("live-view page with its PTZ panel") << false << page;
    QTest::newRow("compact live-view page") << true << page;
    QTest::newRow("a video window's bar") << false << windowBar;
    QTest::newRow("PTZ panel") << false << ptz;
    QTest::newRow("compact PTZ panel: the lens buttons of their own") << true << ptz;
    QTest::newRow("colour panel") << false << colours;
}

void TestButtonPictures::noButtonIsBlank()
{
    QFETCH(bool, compact);
    QFETCH(Build, build);
    Settings::instance()->setEditionFlag(liveview::CompactEditionFlag, compact);
    const std::unique_ptr<QWidget> root = build();
    const QStringList blank = blankButtons(root.get());
    QVERIFY2(blank.isEmpty(), qPrintable(blank.join(QLatin1String(", "))));
}

OCELLUS_TEST_MAIN(TestButtonPictures)
#include "tst_buttonpictures.moc"
