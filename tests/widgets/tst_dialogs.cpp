/*
 * Opens the client's dialogs without a modal loop: a hook on Dialog_Base lets each test press
 * buttons, send keys or close the window, and then returns the result the dialog has reached. The
 * tests follow an answer from the content through the dialog to exec(), with 1, 0 and -1 as result
 * codes. Others check the icons that dialogs share, the frame and its size, and dragging by the
 * title bar. The language table is loaded first because the button texts and prompts are compared
 * with it.
 */
#include "support/testhome.h"

#include "core/languagetable.h"
#include "widgets/dialog_base.h"
#include "widgets/dialog_titlebar.h"
#include "widgets/sharedicon.h"
#include "widgets/widget_confirmbox.h"
#include "widgets/widgetuserprompt.h"

#include <QApplication>
#include <QFileDialog>
#include <QImage>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <functional>

namespace {

// A content that ends its dialog with whatever the test asks.
class Content : public Widget_DialogBase
{
    Q_OBJECT
public:
    // Gives the dialog a content of known size, 240 by 100, to wrap itself around.
    Content() { resize(240, 100); }
    // The signal is the content's whole part in closing: the dialog listens to it and ends itself
    // with the code.
    void finish(int code, QObject *object) { emit doneRequest(ResultType(code), object); }
};

using Answer = std::function<void(Dialog_Base *)>;

// Runs exec with the hook answering the dialog; the hook hands back the
// result the dialog ended with, as the real modal loop would.
int runDialog(Dialog_Base &dialog, const Answer &answer)
{
    // Captures the answer by reference, which holds because the hook is removed again before this
    // function returns.
    Dialog_Base::setExecHook([&](Dialog_Base *d) {
        answer(d);
        return d->result();
    });
    const int result = dialog.exec();
    Dialog_Base::setExecHook({});
    return result;
}

// The pointer is given in screen coordinates: the widget moves under it.
void sendMouse(QWidget *widget, QEvent::Type type, Qt::MouseButton button, QPoint global)
{
    // Worked out at each call, because a drag moves the widget between two events and the same
    // screen point then has another local position.
    const QPoint local = widget->mapFromGlobal(global);
    // A release reports no button as still held, following Qt's rule that buttons() leaves out the
    // one just let go.
    QMouseEvent event(type, local, global, button,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : button, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

} // namespace

Q_DECLARE_METATYPE(Answer)

class TestDialogs : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        initClientValues();
        loadLanguageTable(TestHome::binDir() + QStringLiteral("/Language/ENU.xml"));
    }

    // The models' questions reach the person as a confirm box titled
    // "Confirm"; only the yes button answers yes.
    void promptAsksInAConfirmBox_data()
    {
        QTest::addColumn<bool>("yes");
        QTest::newRow("yes") << true;
        QTest::newRow("cancel") << false;
    }

    void promptAsksInAConfirmBox()
    {
        QFETCH(bool, yes);
        QString message, title;
        // Sets the hook directly instead of using runDialog(), since the dialog is created inside
        // confirm() and the test never holds it. Message and title are copied out while the dialog
        // exists.
        Dialog_Base::setExecHook([&](Dialog_Base *d) {
            auto *box = qobject_cast<Widget_ConfirmBox *>(d->contentWidget());
            // Any other content is answered with cancel and leaves message and title empty.
            if (!box)
                return int(RESULT_CANCEL);
            message = box->messageLabel()->text();
            title = d->windowTitle();
            (yes ? box->yesButton() : box->cancelButton())->click();
            // click() runs its slots before it returns, so the result is already settled here.
            return d->result();
        });
        WidgetUserPrompt prompt;
        QCOMPARE(prompt.confirm(543), yes);
        Dialog_Base::setExecHook({});
        QCOMPARE(message, languageText(543));
        QCOMPARE(title, languageText(1630));
    }

    // Windows built again and again (an alarm storm's popups) take their
    // icons from one read of each picture: the same icon for a path, its
    // own for another, and one the dialogs share.
    void iconsReadOncePerPicture()
    {
        QTemporaryDir folder;
        const QString one = folder.filePath(QStringLiteral("one.png"));
        const QString two = folder.filePath(QStringLiteral("two.png"));
        QImage picture(8, 8, QImage::Format_RGB32);
        picture.fill(Qt::red);
        QVERIFY(picture.save(one));
        picture.fill(Qt::blue);
        QVERIFY(picture.save(two));
        QVERIFY(!sharedIcon(one).isNull());
        // Equal cache keys mean that both icons share the same data, so the second call did not
        // build a new one.
        QCOMPARE(sharedIcon(one).cacheKey(), sharedIcon(one).cacheKey());
        QVERIFY(sharedIcon(one).cacheKey() != sharedIcon(two).cacheKey());
        Dialog_Base first(new QLabel(QStringLiteral("a")), QStringLiteral("one"));
        Dialog_Base second(new QLabel(QStringLiteral("b")), QStringLiteral("two"));
        QVERIFY(!first.windowIcon().isNull());
        // The two dialogs differ in title and content, yet carry one and the same window icon.
        QCOMPARE(first.windowIcon().cacheKey(), second.windowIcon().cacheKey());
        // Finds the button by its object name and gives -1 when there is none.
        const auto closeIcon = [](const Dialog_Base &d) {
            auto *close = d.findChild<QToolButton *>(QStringLiteral("toolbutton"));
            return close ? close->icon().cacheKey() : qint64(-1);
        };
        // Checked before the comparison, as two missing buttons would both give -1 and count as
        // equal.
        QVERIFY(closeIcon(first) != -1);
        QCOMPARE(closeIcon(first), closeIcon(second));
    }

    void contentResult_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<bool>("keepsObject");
        // Only code 1 hands the object over; after 0 and -1 resultObject() stays null.
        QTest::newRow("accepted carries the object") << 1 << true;
        QTest::newRow("yes leaves resultObject alone") << 0 << false;
        QTest::newRow("cancel leaves resultObject alone") << -1 << false;
    }

    void contentResult()
    {
        QFETCH(int, code);
        QFETCH(bool, keepsObject);
        // Created on the heap because the dialog becomes its parent, as the last check confirms,
        // and deletes it.
        auto *content = new Content;
        Dialog_Base dialog(content, QStringLiteral("Edit"));
        QObject result;
        int closeRequests = 0;
        connect(&dialog, &Dialog_Base::sendCloseReq, this, [&] { ++closeRequests; });
        QCOMPARE(runDialog(dialog, [&](Dialog_Base *) { content->finish(code, &result); }), code);
        QCOMPARE(dialog.resultObject(), keepsObject ? &result : nullptr);
        // The close request goes out once for each ending, whichever code was given.
        QCOMPARE(closeRequests, 1);
        QCOMPARE(content->parent(), &dialog);
    }

    void confirmBox_data()
    {
        QTest::addColumn<Answer>("answer");
        QTest::addColumn<int>("expected");
        // The answers copy this helper by value, since they run after this function has returned.
        // Its cast is unchecked and relies on confirmBox() putting a Widget_ConfirmBox into the
        // dialog.
        auto box = [](Dialog_Base *d) {
            return static_cast<Widget_ConfirmBox *>(d->contentWidget());
        };
        QTest::newRow("Yes button")
            << Answer([=](Dialog_Base *d) { box(d)->yesButton()->click(); }) << 0;
        // Return and Enter are separate key codes in Qt, the second being the one on the keypad,
        // so each needs its own row.
        QTest::newRow("Return") << Answer([=](Dialog_Base *d) {
            QTest::keyClick(box(d), Qt::Key_Return);
        }) << 0;
        QTest::newRow("Enter") << Answer([=](Dialog_Base *d) {
            QTest::keyClick(box(d), Qt::Key_Enter);
        }) << 0;
        QTest::newRow("Cancel button")
            << Answer([=](Dialog_Base *d) { box(d)->cancelButton()->click(); }) << -1;
        QTest::newRow("title bar close")
            << Answer([](Dialog_Base *d) { d->titleBar()->closeButton()->click(); }) << -1;
        QTest::newRow("Escape") << Answer([=](Dialog_Base *d) {
            QTest::keyClick(box(d), Qt::Key_Escape);
        }) << -1;
        QTest::newRow("window closed") << Answer([](Dialog_Base *d) { d->close(); }) << -1;
        // With no answer at all the result is still -1, so a dialog that ends undecided counts as
        // cancelled.
        QTest::newRow("left unanswered") << Answer([](Dialog_Base *) {}) << -1;
    }

    void confirmBox()
    {
        QFETCH(Answer, answer);
        QFETCH(int, expected);
        auto *box = new Widget_ConfirmBox(QStringLiteral("Delete the device?"));
        Dialog_Base dialog(box, QStringLiteral("Confirm"));
        QCOMPARE(box->yesButton()->text(), languageText(1498));
        QCOMPARE(box->cancelButton()->text(), languageText(1496));
        QVERIFY(!box->yesButton()->text().isEmpty());
        QCOMPARE(runDialog(dialog, answer), expected);
        // Holds for the unanswered row too: no window is left standing after exec().
        QVERIFY(!dialog.isVisible());
    }

    void closeLockedIgnoresEscapeAndClose()
    {
        auto *box = new Widget_ConfirmBox(QStringLiteral("Locked"));
        Dialog_Base dialog(box, QStringLiteral("Lock"));
        dialog.closeLocked = true;
        bool stayedOpen = false;
        const int result = runDialog(dialog, [&](Dialog_Base *d) {
            // Escape is sent to the box and then to the dialog, so the lock is tested at both
            // places where the key can arrive.
            QTest::keyClick(box, Qt::Key_Escape);
            QTest::keyClick(d, Qt::Key_Escape);
            d->close();
            QTest::keyClick(d, Qt::Key_F4, Qt::AltModifier);
            // Noted here and verified after exec(), because a failing QVERIFY inside the lambda
            // would leave only the lambda and not the test. A result of -1 means that nothing has
            // answered yet.
            stayedOpen = d->isVisible() && d->result() == -1;
            // The content's own answer still ends it.
            box->yesButton()->click();
        });
        QVERIFY(stayedOpen);
        // 0 is the yes button's code: the lock stops closing from outside but not the content's
        // own signal.
        QCOMPARE(result, 0);
    }

    void frameAndSize()
    {
        auto *box = new Widget_ConfirmBox(QStringLiteral("Size"));
        Dialog_Base dialog(box, QStringLiteral("Title text"));
        dialog.show();
        QCOMPARE(dialog.objectName(), QStringLiteral("dialog_base"));
        QCOMPARE(dialog.titleBar()->objectName(), QStringLiteral("dialog_titlebar"));
        QCOMPARE(dialog.titleBar()->title(), QStringLiteral("Title text"));
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Title text"));
        QVERIFY(dialog.windowFlags() & Qt::FramelessWindowHint);
        QVERIFY(dialog.windowFlags() & Qt::WindowStaysOnTopHint);
        // Content below a 30-pixel bar inside a 1-pixel frame.
        QCOMPARE(dialog.size(), QSize(330 + 2, 30 + 120 + 2));
        // One pixel of frame on the left; one of frame plus 30 of title bar above.
        QCOMPARE(box->geometry().topLeft(), QPoint(1, 31));
        // Passing false takes away the flag that keeps the dialog on top.
        dialog.setDialogWindowFlags(false);
        QVERIFY(!(dialog.windowFlags() & Qt::WindowStaysOnTopHint));
        dialog.hide();
    }

    void titleBarDragMovesDialog()
    {
        Dialog_Base dialog(new Content, QStringLiteral("Drag"));
        dialog.move(100, 100);
        Dialog_TitleBar *bar = dialog.titleBar();
        // In screen coordinates, 40 right of and 10 below the dialog's corner, which lies within
        // the 30-pixel title bar.
        const QPoint start(140, 110);
        // Another button does not start a drag.
        sendMouse(bar, QEvent::MouseButtonPress, Qt::RightButton, start);
        sendMouse(bar, QEvent::MouseMove, Qt::RightButton, start + QPoint(30, 20));
        QCOMPARE(dialog.pos(), QPoint(100, 100));
        sendMouse(bar, QEvent::MouseButtonRelease, Qt::RightButton, start + QPoint(30, 20));

        sendMouse(bar, QEvent::MouseButtonPress, Qt::LeftButton, start);
        sendMouse(bar, QEvent::MouseMove, Qt::LeftButton, start + QPoint(7, -5));
        sendMouse(bar, QEvent::MouseMove, Qt::LeftButton, start + QPoint(20, 15));
        // Each move counts from the point of the press, not from the move before. Adding up the
        // steps would give (127, 110) instead of (120, 115).
        QCOMPARE(dialog.pos(), QPoint(100 + 20, 100 + 15));
        sendMouse(bar, QEvent::MouseButtonRelease, Qt::LeftButton, start + QPoint(20, 15));
        // After the release a further move of the pointer leaves the dialog where it was dropped.
        sendMouse(bar, QEvent::MouseMove, Qt::NoButton, start + QPoint(60, 60));
        QCOMPARE(dialog.pos(), QPoint(120, 115));
    }

    void fileChooserContent_data()
    {
        QTest::addColumn<bool>("choose");
        QTest::addColumn<int>("expected");
        // A chooser's own codes pass through unchanged: 1 for accepted and 0 for rejected. Here 0
        // means cancel, whereas in a confirm box it means yes.
        QTest::newRow("chooser OK") << true << 1;
        QTest::newRow("chooser Cancel") << false << 0;
    }

    void fileChooserContent()
    {
        QFETCH(bool, choose);
        QFETCH(int, expected);
        QTemporaryDir dir;
        QFile file(dir.filePath(QStringLiteral("picked.txt")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        auto *chooser = new QFileDialog(nullptr, QString(), dir.path());
        // Qt's own chooser is a normal widget that can sit inside the dialog and be steered by the
        // test; the platform's chooser would open a window of its own.
        chooser->setOption(QFileDialog::DontUseNativeDialog, true);
        chooser->setFileMode(QFileDialog::ExistingFile);
        Dialog_Base dialog(chooser, QStringLiteral("Choose"));
        const int result = runDialog(dialog, [&](Dialog_Base *) {
            if (choose) {
                chooser->selectFile(file.fileName());
                static_cast<QDialog *>(chooser)->accept();
            } else {
                chooser->reject();
            }
        });
        QCOMPARE(result, expected);
        // The chooser comes out at this fixed size in both rows, whatever the answer.
        QCOMPARE(chooser->size(), QSize(590, 365));
        // The selection can still be read after the dialog has ended, because the dialog and its
        // chooser live until the end of the test.
        if (choose)
            QCOMPARE(chooser->selectedFiles().value(0), file.fileName());
    }
};

OCELLUS_TEST_MAIN(TestDialogs)
#include "tst_dialogs.moc"
