// The two small prompts: the name input hands back exactly what was typed,
// and the maintenance prompt accepts only the exact device password.
#include "core/languagetable.h"
#include "widgets/widget_check_password.h"
#include "devices/widget_device_group_input.h"
#include "support/dbfixture.h"
#include "support/testhome.h"
#include "widgets/dialog_base.h"
#include "widgets/dialog_titlebar.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QTest>

#include <functional>
#include <memory>

namespace {

// Runs the dialog through the hook; the answer acts on its content.
int runDialog(Dialog_Base &dialog, const std::function<void(Dialog_Base *)> &answer)
{
    // The hook stands in for a user: the answer works the widgets, and whatever result its clicks
    // left on the dialog goes back as the return value. An answer that clicks nothing therefore
    // reports an unanswered dialog.
    Dialog_Base::setExecHook([&](Dialog_Base *d) {
        answer(d);
        return d->result();
    });
    const int result = dialog.exec();
    // The hook refers to answer, a parameter that ends with this call, so it must be taken out
    // before returning.
    Dialog_Base::setExecHook({});
    return result;
}

} // namespace

Q_DECLARE_METATYPE(std::function<void(Widget_Device_Group_Input *)>)

class TestSmallDialogs : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { ClientDb::setUp(); }

    void nameInputGivesTheTypedText_data();
    void nameInputGivesTheTypedText();
    void nameInputCancelled_data();
    void nameInputCancelled();
    void askNameUsesTitleAndPrefill();

    void passwordComparison_data();
    void passwordComparison();
    void passwordRetryAndCancel();
};

void TestSmallDialogs::nameInputGivesTheTypedText_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("byReturn");
    // An empty name is a valid answer and has to come back as accepted, with an empty text.
    QTest::newRow("empty, OK") << QString() << false;
    QTest::newRow("underscore, Return") << QStringLiteral("_") << true;
    // The spaces at both ends must survive, so trimming the input anywhere on the way would fail
    // this row.
    QTest::newRow("non-ASCII with spaces, OK") << QStringLiteral(" Überwachung 東門 ") << false;
    QTest::newRow("non-ASCII, Enter") << QStringLiteral("Überwachung") << true;
}

void TestSmallDialogs::nameInputGivesTheTypedText()
{
    QFETCH(QString, typed);
    QFETCH(bool, byReturn);
    // The prefill differs from each typed value, so a result that still carried the old text would
    // be noticed, even in the empty row.
    auto *input = new Widget_Device_Group_Input(QStringLiteral("old"));
    Dialog_Base dialog(input, QStringLiteral("title"));
    const int result = runDialog(dialog, [&](Dialog_Base *) {
        input->lineEdit()->setText(typed);
        if (byReturn)
            QTest::keyClick(input->lineEdit(), Qt::Key_Return);
        else
            input->yesButton()->click();
    });
    QCOMPARE(result, int(RESULT_ACCEPTED));
    // The unique_ptr takes over the result object, so the test deletes it, also when a check below
    // returns early.
    std::unique_ptr<QObject> kept(dialog.resultObject());
    // The cast gives null both for a missing object and for one of another type, so the one check
    // after it covers both.
    auto *text = qobject_cast<InputText *>(kept.get());
    QVERIFY(text);
    QCOMPARE(text->text, typed);
}

void TestSmallDialogs::nameInputCancelled_data()
{
    QTest::addColumn<bool>("byTitleBar");
    QTest::newRow("Cancel") << false;
    QTest::newRow("title-bar close") << true;
}

void TestSmallDialogs::nameInputCancelled()
{
    QFETCH(bool, byTitleBar);
    auto *input = new Widget_Device_Group_Input(QStringLiteral("kept"));
    Dialog_Base dialog(input, QStringLiteral("title"));
    const int result = runDialog(dialog, [&](Dialog_Base *d) {
        // The field is edited first, so that cancelling has a changed text to throw away.
        input->lineEdit()->setText(QStringLiteral("typed"));
        if (byTitleBar)
            d->titleBar()->closeButton()->click();
        else
            input->cancelButton()->click();
    });
    QCOMPARE(result, int(RESULT_CANCEL));
    QVERIFY(!dialog.resultObject());
}

void TestSmallDialogs::askNameUsesTitleAndPrefill()
{
    QString title, prefill;
    // askName builds its dialog itself, so the title and the prefill are copied out here, while
    // that dialog exists.
    Dialog_Base::setExecHook([&](Dialog_Base *d) {
        auto *input = qobject_cast<Widget_Device_Group_Input *>(d->contentWidget());
        title = d->windowTitle();
        prefill = input->lineEdit()->text();
        // The host gave the line edit the focus before the dialog ran.
        if (d->focusWidget() == input->lineEdit())
            input->yesButton()->click();
        // Without the focus on the line edit nothing was clicked, the dialog counts as not
        // accepted, and the check on accepted fails.
        return d->result();
    });
    QString name;
    const bool accepted = Widget_Device_Group_Input::askName(587, QStringLiteral("Lobby"), &name);
    // This comes before the first check because a failing check leaves the function at once, and
    // the hook refers to locals of this test.
    Dialog_Base::setExecHook({});
    QVERIFY(accepted);
    QCOMPARE(title, languageText(587));
    QCOMPARE(prefill, QStringLiteral("Lobby"));
    QCOMPARE(name, QStringLiteral("Lobby"));
}

void TestSmallDialogs::passwordComparison_data()
{
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("accepted");
    // Ten digits and the 22 letters from a to v make exactly 32 characters.
    const QString full = QStringLiteral("0123456789abcdefghijklmnopqrstuv");
    QTest::newRow("same") << "demo1234"
                          << "demo1234" << true;
    QTest::newRow("other case") << "demo1234"
                                << "DEMO1234" << false;
    QTest::newRow("leading space") << "demo1234"
                                   << " demo1234" << false;
    QTest::newRow("trailing space") << "demo1234"
                                    << "demo1234 " << false;
    QTest::newRow("expected with a space") << "demo 1234"
                                           << "demo 1234" << true;
    QTest::newRow("empty typed") << "demo1234"
                                 << "" << false;
    QTest::newRow("a whole 32-character device password") << full << full << true;
    // The field drops the 33rd key, the w, so what is compared is again the full password.
    QTest::newRow("33 characters are cut to 32") << full << full + "w" << true;
    QTest::newRow("the first 8 characters are not enough") << full << full.left(8) << false;
}

void TestSmallDialogs::passwordComparison()
{
    QFETCH(QString, expected);
    QFETCH(QString, typed);
    QFETCH(bool, accepted);
    auto *prompt = new Widget_Check_Password(expected);
    Dialog_Base dialog(prompt, QString());
    prompt->setPasswordFocus();
    const int result = runDialog(dialog, [&](Dialog_Base *) {
        // Typed key by key, as the field's limit applies to typing.
        QTest::keyClicks(prompt->passwordEdit(), typed);
        QTest::keyClick(prompt->passwordEdit(), Qt::Key_Return);
    });
    // Nobody cancels here: a refused password leaves the dialog unanswered, and RESULT_CANCEL is
    // what it reports in that state.
    QCOMPARE(result, accepted ? int(RESULT_ACCEPTED) : int(RESULT_CANCEL));
    if (!accepted) {
        // A refusal empties the field for the next try and changes the message from text 308 to
        // text 309.
        QVERIFY(prompt->passwordEdit()->text().isEmpty());
        QCOMPARE(prompt->messageLabel()->text(), languageText(309));
    }
}

void TestSmallDialogs::passwordRetryAndCancel()
{
    auto *prompt = new Widget_Check_Password(QStringLiteral("Secret"));
    Dialog_Base dialog(prompt, QString());
    QCOMPARE(prompt->messageLabel()->text(), languageText(308));
    int tries = 0;
    const int result = runDialog(dialog, [&](Dialog_Base *d) {
        // The first attempt differs in case, the second lacks the last letter, and the third is
        // exact.
        for (const char *attempt : {"secret", "Secre", "Secret"}) {
            // Stopping at the first accepted attempt makes the count meaningful: had "secret"
            // passed, tries would be 1 and not 3.
            if (d->result() == RESULT_ACCEPTED)
                break;
            ++tries;
            prompt->passwordEdit()->setText(QString::fromLatin1(attempt));
            prompt->okButton()->click();
            // A failing comparison returns from the lambda, not from the test; Qt still records
            // the failure.
            if (d->result() != RESULT_ACCEPTED)
                QCOMPARE(d->focusWidget(), prompt->passwordEdit());
        }
    });
    QCOMPARE(result, int(RESULT_ACCEPTED));
    QCOMPARE(tries, 3);

    auto *cancelled = new Widget_Check_Password(QStringLiteral("Secret"));
    Dialog_Base second(cancelled, QString());
    QCOMPARE(runDialog(second,
                       [&](Dialog_Base *) {
                           // The right password stands in the field, yet Cancel decides the
                           // result.
                           cancelled->passwordEdit()->setText(QStringLiteral("Secret"));
                           cancelled->cancelButton()->click();
                       }),
             int(RESULT_CANCEL));
}

OCELLUS_TEST_MAIN(TestSmallDialogs)
#include "tst_smalldialogs.moc"
