// Puts the shared widgets on screen the way the client shows them, so that
// they can be looked at (and captured by scripts/screenshot.sh).
//
//   widgetdemo [--scene 1|2|3] [--persian] [--teal] [--quit-after ms]
//
// Scene 1: a dialog with a form, a confirm box, the calendar and two toasts.
// Scene 2: the date-time pop-up, a table with the hover row, a search box,
// combo boxes and the delegates. Scene 3: the folder chooser in a dialog.

#include "app/luproxystyle.h"
#include "core/appglobals.h"
#include "core/iconpath.h"
#include "core/languagetable.h"
#include "core/settings.h"
#include "data/lutablemodel.h"
#include "widgets/dialog_base.h"
#include "widgets/lubuttonitemdelegate.h"
#include "widgets/lucalendar.h"
#include "widgets/lucheckeditemdelegate.h"
#include "widgets/lucombobox.h"
#include "widgets/ludatetimeedit.h"
#include "widgets/ludatetimeeditpopup.h"
#include "widgets/lufilecombobox.h"
#include "widgets/luitemdelegate.h"
#include "widgets/lutableview.h"
#include "widgets/model_msghelper.h"
#include "widgets/qlinedelegate.h"
#include "widgets/widget_confirmbox.h"
#include "widgets/widget_dialogbase.h"
#include "widgets/widget_searchbox.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QStandardItemModel>
#include <QStandardPaths>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// A content as the editing dialogs of the client have them.
class DemoForm : public Widget_DialogBase
{
public:
    // Builds the form from nested layouts. The widgets are created without a parent; the outer
    // layout, installed on this form, makes them its children, so they are deleted with it.
    DemoForm()
    {
        setFixedSize(360, 190);
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(20, 16, 20, 14);
        auto *form = new QFormLayout;
        form->setHorizontalSpacing(12);
        form->addRow(QStringLiteral("Device name"), new QLineEdit(QStringLiteral("Gate NVR")));
        form->addRow(QStringLiteral("Address"), new QLineEdit(QStringLiteral("127.0.0.1")));
        auto *port = new QLineEdit(QStringLiteral("37777"));
        form->addRow(QStringLiteral("Port"), port);
        layout->addLayout(form);
        // This stretch takes the spare height and keeps the buttons at the bottom; the one in the
        // button row pushes them to the right.
        layout->addStretch();
        auto *buttons = new QHBoxLayout;
        buttons->addStretch();
        // The captions come from the language table, so the form may only be built after main()
        // has loaded it.
        auto *save = new QPushButton(languageText(1498));
        auto *cancel = new QPushButton(languageText(1496));
        // Both buttons share one object name, so a style sheet rule that selects by that name
        // applies to both alike.
        save->setObjectName(QStringLiteral("pushbutton"));
        cancel->setObjectName(QStringLiteral("pushbutton"));
        buttons->addWidget(save);
        buttons->addWidget(cancel);
        layout->addLayout(buttons);
    }
};

// A read-only table that stores nothing: each cell is computed from its row and column when the
// view asks for it.
class DemoTable : public LuTableModel
{
public:
    int rowCount(const QModelIndex & = {}) const override { return 8; }
    int columnCount(const QModelIndex & = {}) const override { return 3; }
    QVariant data(const QModelIndex &index, int role) const override
    {
        // The hover highlight reaches the view through this role. Without the branch, the row
        // marked by setHoverRow() in sceneTwo() would get no background from the model.
        if (role == Qt::BackgroundRole)
            return hoverBackground(index.row());
        if (role == Qt::DisplayRole) {
            static const char *const kinds[] = {"Login", "Add device", "Start preview", "Capture"};
            switch (index.column()) {
            case 0:
                // Day and minute follow from the row: row 1 gives "2015-02-11 08:07:00", row 7
                // gives "2015-02-17 08:49:00". The minute is padded to two digits, which the low
                // rows need.
                return QStringLiteral("2015-02-%1 08:%2:00")
                    .arg(10 + index.row())
                    .arg(index.row() * 7 % 60, 2, 10, QLatin1Char('0'));
            case 1:
                // Eight rows share four texts, so rows 4 to 7 repeat rows 0 to 3.
                return QLatin1String(kinds[index.row() % 4]);
            default:
                return QStringLiteral("admin");
            }
        }
        // An invalid variant tells the view to use its defaults for the remaining roles, such as
        // font and alignment.
        return {};
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        // Only the column titles are supplied here; the row header and the other roles are left to
        // the base class. value() returns an empty string for a section outside the list.
        if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
            return QStringList({QStringLiteral("Time"), QStringLiteral("Operation"),
                                QStringLiteral("User")})
                .value(section);
        return LuTableModel::headerData(section, orientation, role);
    }
};

// Paints a picture that looks like a camera capture, saves it under the temporary directory and
// returns its path for the picture toast. The name is fixed, so each run overwrites the last file.
QString writeDemoPicture()
{
    QImage image(320, 180, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient sky(0, 0, 0, 180);
    sky.setColorAt(0, QColor(96, 140, 190));
    sky.setColorAt(1, QColor(200, 214, 226));
    // The gradient runs over the full height of 180 and covers the whole image, whose pixels are
    // undefined until then. The ground, the building and the text go on top, so this must come
    // first.
    painter.fillRect(image.rect(), sky);
    painter.fillRect(0, 120, 320, 60, QColor(90, 96, 88));
    painter.fillRect(40, 70, 90, 60, QColor(150, 110, 80));
    painter.setPen(Qt::white);
    painter.drawText(8, 172, QStringLiteral("CH1 2015-02-14 07:30:42"));
    // Painting is ended before the save, so the file gets the finished image and no painter is
    // left active on it.
    painter.end();
    const QString dir = QDir::tempPath() + QStringLiteral("/ocellus-widgetdemo");
    QDir().mkpath(dir);
    const QString path = dir + QStringLiteral("/capture_CH1_20150214073042.JPG");
    image.save(path, "JPG");
    return path;
}

void sceneOne(QWidget *desk, Model_MsgHelper *toasts)
{
    auto *dialog = new Dialog_Base(new DemoForm, QStringLiteral("Modify device"), desk);
    // Takes the dialog away from desk, which main() never shows, and makes it a window of its own.
    // setParent() hides a widget, so show() has to come afterwards.
    dialog->setParent(nullptr);
    dialog->move(60, 60);
    dialog->show();

    auto *confirm =
        new Dialog_Base(new Widget_ConfirmBox(QStringLiteral("Delete the selected device?")),
                        QStringLiteral("Prompt"));
    confirm->move(60, 320);
    confirm->show();

    auto *frame = new QWidget;
    // Without a window manager's frame and placement on X11, the calendar appears exactly where
    // move() puts it, which keeps captures alike.
    frame->setWindowFlags(Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint);
    auto *layout = new QHBoxLayout(frame);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *calendar = new LuCalendar(QDate(2015, 2, 14), frame);
    // The 14th is also the date given to the calendar, so one day combines both states while the
    // 3rd and 10th show the mark alone.
    calendar->setRecordMark(QDate(2015, 2, 3));
    calendar->setRecordMark(QDate(2015, 2, 10));
    calendar->setRecordMark(QDate(2015, 2, 14));
    layout->addWidget(calendar);
    frame->move(480, 60);
    frame->show();

    toasts->showMessage(QStringLiteral("The device was saved."), 0, 600000);
    // Runs from the event loop, after the windows above are shown. The raw pointer stays good
    // because the helper is a local of main() and outlives exec().
    QTimer::singleShot(50, [toasts] { toasts->showMessage(writeDemoPicture(), 1, 600000); });
    // The two toasts lie on each other; a second plain toast moved aside
    // shows the text look next to the picture one.
    QTimer::singleShot(100, [] {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->objectName() == QLatin1String("tooltip") &&
                !w->findChild<QLabel *>()->isVisible())
                w->move(w->x() - 220, w->y());
    });
}

void sceneTwo()
{
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("mainwindow"));
    page->setWindowFlags(Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint);
    // The page ends at x = 740, which leaves a gap of 20 before the pop-up placed at 760.
    page->setGeometry(20, 20, 720, 470);
    auto *layout = new QVBoxLayout(page);
    auto *row = new QHBoxLayout;
    auto *search = new Widget_SearchBox;
    search->setFixedWidth(205);
    row->addWidget(search);
    auto *combo = new LuComboBox;
    combo->addItems({QStringLiteral("Main stream"), QStringLiteral("Sub stream")});
    row->addWidget(combo);
    auto *files = new LuFileComboBox;
    files->addItem(QDir::homePath() + QStringLiteral("/ocellus/picture"));
    files->setMinimumWidth(200);
    row->addWidget(files);
    auto *edit = new LuDateTimeEdit;
    edit->setDisplayFormat(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    edit->setDateTime(QDateTime(QDate(2015, 2, 14), QTime(7, 30, 42)));
    row->addWidget(edit);
    layout->addLayout(row);

    // setModel() does not take ownership and the model has no parent, so it lives until the
    // process ends.
    auto *model = new DemoTable;
    auto *view = new LuTableView;
    view->setModel(model);
    view->setShowGrid(false);
    // A view does not own its delegate either; passing the view as parent ties their lifetimes
    // together.
    view->setItemDelegate(new QLineDelegate(view));
    view->horizontalHeader()->setStretchLastSection(true);
    view->setColumnWidth(0, 170);
    view->setColumnWidth(1, 160);
    // Sets the hover row by hand, so the highlight shows without a mouse over the table.
    view->setHoverRow(2);
    layout->addWidget(view, 1);

    auto *items = new QStandardItemModel(4, 2);
    const QStringList names = {QStringLiteral("Front door"), QStringLiteral("Parking"),
                               QStringLiteral("Lobby"), QStringLiteral("Yard")};
    for (int r = 0; r < 4; ++r) {
        auto *check = new QStandardItem(names[r]);
        check->setCheckable(true);
        // r % 3 walks through the values of Qt::CheckState: the rows become unchecked, partially
        // checked, checked and unchecked again.
        check->setCheckState(Qt::CheckState(r % 3));
        items->setItem(r, 0, check);
        auto *capture = new QStandardItem;
        // The button delegate's column carries its input in UserRole; rows 1 and 3 get the text
        // "cap".
        capture->setData(r % 2 ? QStringLiteral("cap") : QString(), Qt::UserRole);
        items->setItem(r, 1, capture);
    }
    auto *checks = new QTableView;
    checks->setModel(items);
    checks->setItemDelegateForColumn(0, new LuCheckedItemDelegate(checks));
    checks->setItemDelegateForColumn(1, new LuButtonItemDelegate(checks));
    // Four rows of 30 take 120 of the fixed height of 150, leaving 30 for the header and frame.
    checks->verticalHeader()->setDefaultSectionSize(30);
    checks->setColumnWidth(0, 160);
    checks->setColumnWidth(1, 40);
    checks->setFixedHeight(150);
    layout->addWidget(checks);
    page->show();

    auto *popup = new LuDateTimeEditPopup;
    // Changing window flags hides a widget, so this must precede show().
    popup->setWindowFlags(Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint);
    popup->setDateTime(edit->dateTime());
    popup->move(760, 20);
    popup->show();
}

void sceneThree()
{
    auto *chooser = new QFileDialog(nullptr, QString(), QString(), QString());
    // Must be set before the rest: only Qt's own dialog is made of widgets that can be placed
    // inside another window and drawn by a custom delegate. A native one would ignore both.
    chooser->setOption(QFileDialog::DontUseNativeDialog, true);
    chooser->setFileMode(QFileDialog::Directory);
    // Takes effect only in Directory mode, which is why the file mode is set as well.
    chooser->setOption(QFileDialog::ShowDirsOnly, true);
    chooser->setDirectory(QDir::homePath());
    chooser->setItemDelegate(new LuItemDelegate(chooser));
    auto *dialog = new Dialog_Base(chooser, QStringLiteral("Picture folder"));
    dialog->move(60, 60);
    dialog->show();
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setStyle(new LuProxyStyle);
    QCommandLineParser parser;
    parser.addHelpOption();
    QCommandLineOption sceneOption(QStringLiteral("scene"), QStringLiteral("Scene 1, 2 or 3."),
                                   QStringLiteral("n"), QStringLiteral("1"));
    QCommandLineOption persianOption(QStringLiteral("persian"),
                                     QStringLiteral("Show the Persian date line."));
    QCommandLineOption tealOption(QStringLiteral("teal"), QStringLiteral("Teal calendar cells."));
    QCommandLineOption quitOption(QStringLiteral("quit-after"),
                                  QStringLiteral("End after this many ms."), QStringLiteral("ms"),
                                  QStringLiteral("0"));
    parser.addOptions({sceneOption, persianOption, tealOption, quitOption});
    parser.process(app);

    initApplicationValues(QStringLiteral("ocellus"));
    Settings *settings = Service::getSettings();
    // The edition flags are set before the style sheet is built and before any scene creates a
    // calendar, so whatever reads them then sees the chosen values.
    settings->setEditionFlag(14, parser.isSet(persianOption));
    settings->setEditionFlag(40, parser.isSet(tealOption));
    loadLanguageTable(appDirPath() + QStringLiteral("Language/ENU.xml"));
    app.setStyleSheet(clientStyleSheet());

    auto *desk = new QWidget;
    desk->setObjectName(QStringLiteral("mainwindow"));
    // Declared here and not in sceneOne(), because the timers started there use it after that
    // function has returned.
    Model_MsgHelper toasts;
    // Any value other than 2 or 3 shows scene 1.
    if (parser.value(sceneOption) == QLatin1String("2"))
        sceneTwo();
    else if (parser.value(sceneOption) == QLatin1String("3"))
        sceneThree();
    else
        sceneOne(desk, &toasts);

    if (const int ms = parser.value(quitOption).toInt(); ms > 0)
        QTimer::singleShot(ms, &app, &QApplication::quit);
    const int rc = app.exec();
    freeLanguageTable();
    return rc;
}
