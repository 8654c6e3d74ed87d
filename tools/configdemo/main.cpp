// The local settings dialog as the client shows it, on one of its pages:
//   configdemo [--page 0|1|2] [--quit-after ms]
#include "app/model_servicelocator.h"
#include "config/widget_config.h"
#include "core/appglobals.h"
#include "core/iconpath.h"
#include "core/languagetable.h"
#include "core/settings.h"
#include "widgets/dialog_base.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QListWidget>
#include <QTimer>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QCommandLineParser parser;
    QCommandLineOption pageOption(QStringLiteral("page"), QStringLiteral("Page 0, 1 or 2."),
                                  QStringLiteral("n"), QStringLiteral("0"));
    QCommandLineOption quitOption(QStringLiteral("quit-after"),
                                  QStringLiteral("Quit after this many ms."), QStringLiteral("ms"));
    parser.addOptions({pageOption, quitOption});
    // Ends the program on an unknown option, so nothing below runs after a mistyped command line.
    parser.process(app);

    initApplicationValues(QStringLiteral("ocellus"));
    Service::getSettings()->languageMask.setValue(0x1u | 0x2u | 0x8u | 0x100u);
    Service::getSettings()->languageCurrent.setValue(1u);
    // Loaded once QApplication exists, which applicationDirPath() needs, and before the dialog,
    // whose title is looked up by number.
    loadLanguageTable(QCoreApplication::applicationDirPath() + QStringLiteral("/Language/ENU.xml"));
    app.setStyleSheet(clientStyleSheet());
    Model_ServiceLocator locator;
    locator.createCoreServices();

    auto *config = new Widget_Config;
    Dialog_Base dialog(config, languageText(1330));
    // Picks the page through the QListWidget found below the widget. Text that is no number reads
    // as 0, the first row. The row is set before show(), so the dialog opens on the page asked
    // for.
    config->findChild<QListWidget *>()->setCurrentRow(parser.value(pageOption).toInt());
    dialog.move(40, 40);
    dialog.show();
    // Without this test a missing option would read as 0 ms and quit as soon as the event loop
    // starts.
    if (parser.isSet(quitOption))
        QTimer::singleShot(parser.value(quitOption).toInt(), &app, &QApplication::quit);
    return app.exec();
}
