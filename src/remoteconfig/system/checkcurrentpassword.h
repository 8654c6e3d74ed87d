#pragma once

#include "widgets/widget_dialogbase.h"

class QLineEdit;
class QPushButton;

// Asks for the current device password before a change of accounts goes
// on. It only collects the text (the caller compares it): OK ends the
// dialog with 1 and a result object whose "text" property holds the entry,
// Cancel with -1. The edit takes a whole device password (maxLength).
class CheckCurrentPassword : public Widget_DialogBase
{
    Q_OBJECT
public:
    explicit CheckCurrentPassword(int maxLength, QWidget *parent = nullptr);

    QLineEdit *lineEdit() const { return m_edit; }
    QPushButton *okButton() const { return m_pBtnOK; }
    QPushButton *cancelButton() const { return m_pBtnCancel; }

public slots:
    void OnBtnOkClicked();
    void OnBtnCancelClicked();

private:
    QLineEdit *m_edit;
    QPushButton *m_pBtnOK;
    QPushButton *m_pBtnCancel;
};
