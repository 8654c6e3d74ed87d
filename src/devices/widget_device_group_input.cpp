/*
 * Builds a small form with one line edit and two buttons, and runs it as a blocking dialog that
 * returns the typed name. askName puts the form into a Dialog_Base, waits in exec and then takes
 * the result back. Both ways out go through doneRequest: yes sends the accepted code with a new
 * InputText, cancel sends the cancel code with no object. The text travels in that result object,
 * so askName does not read the line edit itself.
 */
#include "widget_device_group_input.h"

#include "core/languagetable.h"
#include "widgets/dialog_base.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <memory>

Widget_Device_Group_Input::Widget_Device_Group_Input(const QString &name, QWidget *parent)
    : Widget_DialogBase(parent)
{
    setObjectName(QStringLiteral("Widget_Device_Group_Input"));
    setWindowTitle(QStringLiteral("Form"));
    setFixedSize(315, 125);

    auto *verticalLayout = new QVBoxLayout(this);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    verticalLayout->addSpacerItem(
        new QSpacerItem(20, 13, QSizePolicy::Minimum, QSizePolicy::Expanding));
    auto *horizontalLayout_2 = new QHBoxLayout;
    horizontalLayout_2->setObjectName(QStringLiteral("horizontalLayout_2"));
    horizontalLayout_2->addSpacerItem(
        new QSpacerItem(30, 20, QSizePolicy::Preferred, QSizePolicy::Minimum));
    auto *formLayout = new QFormLayout;
    formLayout->setObjectName(QStringLiteral("formLayout"));
    Namelabel = new QLabel(QStringLiteral("Name:"), this);
    Namelabel->setObjectName(QStringLiteral("Namelabel"));
    Namelabel->setFixedHeight(25);
    InputLineEdit = new QLineEdit(this);
    InputLineEdit->setObjectName(QStringLiteral("InputLineEdit"));
    InputLineEdit->setFixedHeight(25);
    InputLineEdit->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    formLayout->addRow(Namelabel, InputLineEdit);
    horizontalLayout_2->addLayout(formLayout);
    horizontalLayout_2->addSpacerItem(
        new QSpacerItem(30, 20, QSizePolicy::Preferred, QSizePolicy::Minimum));
    verticalLayout->addLayout(horizontalLayout_2);
    verticalLayout->addSpacerItem(
        new QSpacerItem(20, 14, QSizePolicy::Minimum, QSizePolicy::Expanding));

    auto *horizontalLayout = new QHBoxLayout;
    horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
    horizontalLayout->addSpacerItem(
        new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    auto *formLayout_2 = new QFormLayout;
    formLayout_2->setObjectName(QStringLiteral("formLayout_2"));
    YesBtn = new QPushButton(QStringLiteral("Yes"), this);
    YesBtn->setObjectName(QStringLiteral("YesBtn"));
    CancelBtn = new QPushButton(QStringLiteral("Cancel"), this);
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    for (QPushButton *button : {YesBtn, CancelBtn}) {
        button->setFixedWidth(75);
        // Return is answered by keyPressEvent; a default button would answer it twice.
        button->setAutoDefault(false);
    }
    // The label and field columns of one form row hold the two buttons, which puts Yes to the left
    // of Cancel.
    formLayout_2->addRow(YesBtn, CancelBtn);
    horizontalLayout->addLayout(formLayout_2);
    verticalLayout->addLayout(horizontalLayout);

    CreateConnection();
    // QLineEdit emits textEdited only for user input, so filling in the start name here does not
    // call textEditedResponse, although it is already connected.
    InputLineEdit->setText(name);
    // These names replace the ones set above. Both buttons now share one name, so a lookup by
    // object name cannot tell them apart; use yesButton and cancelButton.
    InputLineEdit->setObjectName(QStringLiteral("lineedit"));
    YesBtn->setObjectName(QStringLiteral("pushbutton"));
    CancelBtn->setObjectName(QStringLiteral("pushbutton"));
    Namelabel->setText(languageText(976));
    YesBtn->setText(languageText(1498));
    CancelBtn->setText(languageText(1496));
}

// Returns true for any accepted text, an empty one included, so the caller has to check the name.
// On false, *typed keeps its old value.
bool Widget_Device_Group_Input::askName(int titleId, const QString &name, QString *typed,
                                        QWidget *parent)
{
    auto *input = new Widget_Device_Group_Input(name);
    Dialog_Base dialog(input, languageText(titleId), parent);
    dialog.raise();
    dialog.activateWindow();
    // Qt remembers a focus request made before the widget is visible, so the cursor is in the line
    // edit once exec shows the dialog.
    input->setEditFocus();
    const int result = dialog.exec();
    // Owns the result object on every path below, so it is freed on return; the text is copied out
    // before that.
    std::unique_ptr<QObject> kept(result == RESULT_ACCEPTED ? dialog.resultObject() : nullptr);
    auto *text = qobject_cast<InputText *>(kept.get());
    if (!text)
        return false;
    if (typed)
        *typed = text->text;
    return true;
}

void Widget_Device_Group_Input::setEditFocus()
{
    InputLineEdit->setFocus(Qt::OtherFocusReason);
}

void Widget_Device_Group_Input::CreateConnection()
{
    connect(YesBtn, &QPushButton::clicked, this, &Widget_Device_Group_Input::yes);
    connect(CancelBtn, &QPushButton::clicked, this, &Widget_Device_Group_Input::cancel);
    connect(InputLineEdit, &QLineEdit::textEdited, this,
            &Widget_Device_Group_Input::textEditedResponse);
}

void Widget_Device_Group_Input::yes()
{
    // The object has no parent and holds its own copy of the text; whoever receives the accepted
    // result must free it.
    emit doneRequest(RESULT_ACCEPTED, new InputText(InputLineEdit->text()));
}

void Widget_Device_Group_Input::cancel()
{
    emit doneRequest(RESULT_CANCEL, nullptr);
}

void Widget_Device_Group_Input::textEditedResponse(const QString &text)
{
    // Any text is a candidate name; the host judges it.
    Q_UNUSED(text)
}

void Widget_Device_Group_Input::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        yes();
    // An ignored key goes on to the parent widget, so keys with no meaning here, such as Escape,
    // still reach the widget around the form.
    event->ignore();
}
