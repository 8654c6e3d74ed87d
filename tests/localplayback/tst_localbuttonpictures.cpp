// The local playback page, its windows' control bars and the file player:
// every button shows its picture. A picture name with no file behind it
// is the fault looked for.

#include "localplayfixture.h"

#include "core/settings.h"
#include "localplayback/widget_local_playback.h"
#include "localplayback/widget_local_playback_video.h"
#include "localplayback/widget_menu_openvideo.h"
#include "support/testhome.h"

#include <QAction>
#include <QPushButton>
#include <QToolButton>
#include <QTest>

#include <functional>
#include <memory>

namespace {

using Build = std::function<std::unique_ptr<QWidget>()>;

// Buttons without a picture. Words stand in for a missing one, so that
// the operator never sees an empty square, but every button here is meant
// to have its picture; only the layout menu's window counts are words.
QStringList withoutPicture(QWidget *root)
{
    QStringList missing;
    for (QAbstractButton *button : root->findChildren<QAbstractButton *>()) {
        if (!qobject_cast<QToolButton *>(button) && !qobject_cast<QPushButton *>(button))
            continue;
        bool count = false;
        button->text().toInt(&count);
        if (count)
            continue;
        if (button->icon().pixmap(QSize(16, 16)).isNull())
            missing << button->objectName() + QLatin1Char('/') + button->text();
    }
    return missing;
}

} // namespace

Q_DECLARE_METATYPE(Build)

class TstLocalButtonPictures : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { LocalPlayFixture::setUp(this); }

    void everyButtonHasItsPicture_data()
    {
        QTest::addColumn<Build>("build");
        QTest::addColumn<int>("editionFlag");
        const Build page = [] { return std::unique_ptr<QWidget>(new widget_local_playback); };
        const Build player = [] { return std::unique_ptr<QWidget>(new Widget_Menu_OpenVideo); };
        // Editions 20 and 24 take another picture for the slow buttons.
        QTest::newRow("page, windows and their bars") << page << 0;
        QTest::newRow("page, second slow picture") << page << 20;
        QTest::newRow("file player") << player << 0;
        QTest::newRow("file player, second slow picture") << player << 24;
    }

    void everyButtonHasItsPicture()
    {
        QFETCH(Build, build);
        QFETCH(int, editionFlag);
        if (editionFlag)
            Settings::instance()->setEditionFlag(editionFlag, true);
        const std::unique_ptr<QWidget> widget = build();
        if (editionFlag)
            Settings::instance()->setEditionFlag(editionFlag, false);
        QVERIFY(!widget->findChildren<QToolButton *>().isEmpty());
        QCOMPARE(withoutPicture(widget.get()), QStringList());
    }

    // The context menu shows words anyway; its pictures are named after
    // files that must exist all the same.
    void contextMenuHasItsPictures()
    {
        widget_local_playback page;
        QStringList missing;
        for (QAction *action : page.windows().first()->menuActions())
            if (action->icon().pixmap(QSize(16, 16)).isNull())
                missing << action->text();
        QCOMPARE(missing, QStringList());
    }
};

OCELLUS_TEST_MAIN(TstLocalButtonPictures)
#include "tst_localbuttonpictures.moc"
