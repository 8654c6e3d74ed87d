#pragma once

#include "widgets/widget_dialogbase.h"

#include <QString>

class QLabel;
class QLineEdit;
class QPushButton;

// The name handed over with result 1 of Widget_Device_Group_Input; the
// opener owns it.
class InputText : public QObject
{
    Q_OBJECT
public:
    explicit InputText(const QString &value) : text(value) {}
    QString text;
};

// Asks for one name. It checks nothing: every host applies its own name
// rules to what was typed.
class Widget_Device_Group_Input : public Widget_DialogBase
{
    Q_OBJECT
public:
    Widget_Device_Group_Input(const QString &name, QWidget *parent = nullptr);

    void setEditFocus();
    QLineEdit *lineEdit() const { return InputLineEdit; }
    QPushButton *yesButton() const { return YesBtn; }
    QPushButton *cancelButton() const { return CancelBtn; }

    // Runs the dialog titled with the language text, the line edit holding
    // name; true and the typed text on result 1.
    static bool askName(int titleId, const QString &name, QString *typed,
                        QWidget *parent = nullptr);

public slots:
    void CreateConnection();
    void yes();
    void cancel();
    void textEditedResponse(const QString &text);

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    QLabel *Namelabel = nullptr;
    QLineEdit *InputLineEdit = nullptr;
    QPushButton *YesBtn = nullptr;
    QPushButton *CancelBtn = nullptr;
};
