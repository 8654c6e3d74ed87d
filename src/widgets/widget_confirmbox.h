#pragma once

#include "widget_dialogbase.h"

class QCheckBox;
class QLabel;
class QPushButton;

// The shared Yes/Cancel question: Yes, Return and Enter end the dialog with
// RESULT_YES; Cancel with RESULT_CANCEL.
class Widget_ConfirmBox : public Widget_DialogBase
{
    Q_OBJECT
public:
    explicit Widget_ConfirmBox(const QString &message, QWidget *parent = nullptr);

    QLabel *messageLabel() const { return m_pMsg; }
    QPushButton *yesButton() const { return m_pBtnYes; }
    QPushButton *cancelButton() const { return m_pBtnCancel; }

public slots:
    void yesRequest();
    void cancelRequest();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    QLabel *m_pMsg = nullptr;
    QCheckBox *m_checkBox = nullptr;
    QPushButton *m_pBtnYes = nullptr;
    QPushButton *m_pBtnCancel = nullptr;
};
