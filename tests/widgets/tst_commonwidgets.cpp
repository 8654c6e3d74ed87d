/*
 * Drives the search box, the combo boxes and the hover tracking of the table view with simulated
 * clicks, keys and pointer events, then checks the signals and state that follow. A hook on
 * Dialog_Base stands in for the modal loop whenever the file combo opens its chooser, and it is
 * taken away after each test. The hover tests send events straight to the view's widgets and read
 * the row back from the model, and in places from the view and the painted pixels as well.
 */
#include "support/testhome.h"

#include "core/languagetable.h"
#include "data/lutablemodel.h"
#include "widgets/dialog_base.h"
#include "widgets/lucombobox.h"
#include "widgets/lufilecombobox.h"
#include "widgets/luitemdelegate.h"
#include "widgets/lutableview.h"
#include "widgets/widget_searchbox.h"

#include <QApplication>
#include <QDir>
#include <QHeaderView>
#include <QLineEdit>
#include <QListView>
#include <QMouseEvent>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

// A table model as the client's models are written: the hover brush first.
class Table : public LuTableModel
{
public:
    // Forty rows overflow the 200-pixel views below, which gives the wheel something to scroll; a
    // small count leaves blank space under the last row instead.
    explicit Table(int rows = 40) : rows(rows) {}
    int rowCount(const QModelIndex & = {}) const override { return rows; }
    int columnCount(const QModelIndex & = {}) const override { return 3; }
    QVariant data(const QModelIndex &index, int role) const override
    {
        // The brush depends on the row alone, so all three columns of the hovered row get the same
        // answer.
        if (role == Qt::BackgroundRole)
            return hoverBackground(index.row());
        if (role == Qt::DisplayRole)
            return QStringLiteral("r%1c%2").arg(index.row()).arg(index.column());
        return {};
    }
    int rows;
};

// sendEvent() delivers at once and needs no real cursor, so a caller can check the hover row on
// its next line.
void moveMouse(QWidget *viewport, QPoint at)
{
    QMouseEvent move(QEvent::MouseMove, at, viewport->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QApplication::sendEvent(viewport, &move);
}

// Answers the file chooser of the next dialog: select a path, or cancel.
void answerChooser(const QString &path)
{
    // The path is captured by value because the hook runs later, when a click opens the dialog and
    // this function has long returned.
    Dialog_Base::setExecHook([path](Dialog_Base *dialog) {
        auto *chooser = qobject_cast<QFileDialog *>(dialog->contentWidget());
        if (!chooser)
            return -1;
        if (path.isEmpty()) {
            chooser->reject();
        } else {
            chooser->selectFile(path);
            // QFileDialog declares accept() protected while QDialog has it public; the call is
            // virtual, so the chooser's own version still runs.
            static_cast<QDialog *>(chooser)->accept();
        }
        // Read only after the chooser has finished, since its answer is what settles the dialog's
        // result.
        return dialog->result();
    });
}

} // namespace

class TestCommonWidgets : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        initClientValues();
        loadLanguageTable(TestHome::binDir() + QStringLiteral("/Language/ENU.xml"));
    }

    // Runs even when a check has failed and left the test early, so no hook stays behind with
    // references to a dead test's locals.
    void cleanup() { Dialog_Base::setExecHook({}); }

    void searchBox()
    {
        Widget_SearchBox box;
        QSignalSpy requests(&box, &Widget_SearchBox::searchRequest);
        // The edit starts out holding text 1174, and a click on the untouched box sends that very
        // text.
        QCOMPARE(box.searchEdit()->text(), languageText(1174));
        box.searchButton()->click();
        QCOMPARE(requests.count(), 1);
        QCOMPARE(requests[0][0].toString(), languageText(1174));

        box.searchEdit()->setText(QStringLiteral("cam 2"));
        QTest::keyClick(box.searchEdit(), Qt::Key_Return);
        // The Return key alone sends no request; only the click that follows brings the count to
        // 2.
        QCOMPARE(requests.count(), 1);
        box.searchButton()->click();
        QCOMPARE(requests.last()[0].toString(), QStringLiteral("cam 2"));

        box.searchEdit()->clear();
        box.searchButton()->click();
        // A click on an empty edit is ignored, so the count stays at 2.
        QCOMPARE(requests.count(), 2);
    }

    void fileComboChoices()
    {
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("records")));
        const QString file = dir.filePath(QStringLiteral("records/list.txt"));
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.close();

        LuFileComboBox combo;
        combo.addItem(QStringLiteral("/old/choice"));
        combo.setDefaultDirectory(dir.path());
        combo.setDefaultDirectory(QStringLiteral("/elsewhere"));
        // The first default directory wins: the second call does not replace it.
        QCOMPARE(combo.directory(), dir.path());
        // Set up after addItem(), because the first entry of an empty combo box becomes current
        // and would itself be counted as a change.
        QSignalSpy changed(&combo, &LuFileComboBox::currentTextChanged);

        // A right click opens nothing.
        int dialogs = 0;
        // The comma expression counts the call and then returns -1 as the dialog's result.
        Dialog_Base::setExecHook([&](Dialog_Base *) { return ++dialogs, -1; });
        QTest::mouseClick(&combo, Qt::RightButton);
        QCOMPARE(dialogs, 0);

        // Cancel changes nothing.
        answerChooser(QString());
        QTest::mouseClick(&combo, Qt::LeftButton);
        QCOMPARE(combo.count(), 1);
        QCOMPARE(combo.directory(), dir.path());
        QCOMPARE(changed.count(), 0);

        // A file: its folder becomes the directory.
        combo.setFileMode(QFileDialog::ExistingFile);
        answerChooser(file);
        QTest::mouseClick(&combo, Qt::LeftButton);
        QCOMPARE(changed.count(), 1);
        // The choice goes in front of the old entry and becomes current: the new path at index 0,
        // "/old/choice" at index 1, with a single change signal.
        QCOMPARE(combo.count(), 2);
        QCOMPARE(combo.currentIndex(), 0);
        QCOMPARE(combo.currentText(), file);
        QCOMPARE(combo.itemText(1), QStringLiteral("/old/choice"));
        QCOMPARE(combo.directory(), dir.filePath(QStringLiteral("records")));

        // A folder: the folder itself.
        combo.setFileMode(QFileDialog::Directory);
        combo.setOption(QFileDialog::ShowDirsOnly);
        answerChooser(dir.path());
        QTest::mouseClick(&combo, Qt::LeftButton);
        QCOMPARE(changed.count(), 2);
        QCOMPARE(combo.currentText(), dir.path());
        QCOMPARE(combo.directory(), dir.path());
        combo.setDefaultDirectory(QStringLiteral("/elsewhere"));
        // A directory that came from a choice is not overwritten by a later default either.
        QCOMPARE(combo.directory(), dir.path());
    }

    void comboBoxList()
    {
        LuComboBox combo;
        QCOMPARE(combo.maxVisibleItems(), 10);
        QVERIFY(qobject_cast<QListView *>(combo.view()));
        QVERIFY(qobject_cast<LuItemDelegate *>(combo.itemDelegate()));
    }

    void hoverFollowsPointer()
    {
        Table model;
        LuTableView view;
        view.setModel(&model);
        view.resize(300, 200);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QWidget *viewport = view.viewport();
        // Computed afresh at each call, so the point follows the view's current layout and scroll
        // position.
        auto rowCentre = [&](int row) { return view.visualRect(model.index(row, 1)).center(); };

        moveMouse(viewport, rowCentre(3));
        QCOMPARE(model.hoverRow, 3);
        moveMouse(viewport, rowCentre(5));
        QCOMPARE(model.hoverRow, 5);
        QCOMPARE(view.hoverRow(), 5);
        // The pointer is in column 1 but the brush is asked for column 2: the hover covers the
        // whole row.
        QCOMPARE(model.data(model.index(5, 2), Qt::BackgroundRole).value<QBrush>(),
                 QBrush(QColor(251, 251, 194)));
        QVERIFY(!model.data(model.index(3, 2), Qt::BackgroundRole).isValid());

        // The hovered row is painted in the hover colour.
        const QImage shot = viewport->grab().toImage();
        // 30 pixels right of the cell's centre keeps the sample clear of short texts such as
        // "r5c1".
        QCOMPARE(shot.pixelColor(rowCentre(5) + QPoint(30, 0)), QColor(251, 251, 194));
        QVERIFY(shot.pixelColor(rowCentre(4) + QPoint(30, 0)) != QColor(251, 251, 194));

        // Entering the header counts as leaving the rows, so both model and view go back to -1,
        // their value for no row.
        QEvent enter(QEvent::Enter);
        QApplication::sendEvent(view.horizontalHeader(), &enter);
        QCOMPARE(model.hoverRow, -1);
        QCOMPARE(view.hoverRow(), -1);

        moveMouse(viewport, rowCentre(2));
        QCOMPARE(model.hoverRow, 2);
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(&view, &leave);
        QCOMPARE(model.hoverRow, -1);
    }

    void pointerBelowLastRowKeepsHover()
    {
        Table model(3);
        LuTableView view;
        view.setModel(&model);
        view.resize(300, 200);
        view.show();
        moveMouse(view.viewport(), view.visualRect(model.index(2, 0)).center());
        QCOMPARE(model.hoverRow, 2);
        // Three rows do not fill the view, so a point 3 pixels above its bottom edge hits no row;
        // the last hovered row is kept rather than reset to -1.
        moveMouse(view.viewport(), QPoint(5, view.viewport()->height() - 3));
        QCOMPARE(model.hoverRow, 2);
    }

    void wheelMovesHover()
    {
        Table model;
        LuTableView view;
        view.setModel(&model);
        view.resize(300, 200);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        const QPoint at = view.visualRect(model.index(2, 1)).center();
        moveMouse(view.viewport(), at);
        QCOMPARE(model.hoverRow, 2);
        // A delta of -120 is one wheel notch downwards. No mouse move follows, so the view itself
        // has to find the row that slid under the resting pointer.
        QWheelEvent wheel(at, view.viewport()->mapToGlobal(at), QPoint(), QPoint(0, -120),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(view.viewport(), &wheel);
        const int under = view.indexAt(at).row();
        // Proves that the view did scroll; otherwise the next check would hold with the hover
        // still on row 2.
        QVERIFY(under > 2);
        QCOMPARE(model.hoverRow, under);
    }
};

OCELLUS_TEST_MAIN(TestCommonWidgets)
#include "tst_commonwidgets.moc"
