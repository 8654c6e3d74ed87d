#pragma once

#include "widgets/widget_dialogbase.h"

class QHBoxLayout;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;
class Widget_Wizard_1234;
class Widget_Wizard_First;

// The first-run wizard: a welcome page, then the device import page, then
// a completion page. What the user does on the import page takes effect
// at once, so the wizard keeps nothing and every way out just closes it.
class Widget_Wizard : public Widget_DialogBase
{
    Q_OBJECT
public:
    enum Step { Welcome = 0, Import = 1, Completion = 2 };

    explicit Widget_Wizard(QWidget *parent = nullptr);

    int currentStep() const { return m_step; }
    Widget_Wizard_First *welcomePage() const { return m_first; }
    Widget_Wizard_1234 *steps() const { return m_steps; }
    QStackedWidget *mainContent() const { return m_pMainContent; }
    QPushButton *previousButton() const { return m_pBtnPrevious; }
    QPushButton *nextButton() const { return m_pBtnNext; }
    QPushButton *cancelButton() const { return m_pBtnCancel; }

public slots:
    void next();
    void previous();
    void cancel();

signals:
    void showStepRequest(int step);

private:
    void buildForm();
    void setButtons();

    int m_step = Welcome;
    QVBoxLayout *verticalLayout = nullptr;
    QStackedWidget *m_pMainContent = nullptr;
    QWidget *m_pBottom = nullptr;
    QHBoxLayout *horizontalLayout = nullptr;
    QPushButton *m_pBtnPrevious = nullptr;
    QPushButton *m_pBtnNext = nullptr;
    QPushButton *m_pBtnCancel = nullptr;
    Widget_Wizard_First *m_first = nullptr;
    Widget_Wizard_1234 *m_steps = nullptr;
};
