/*
 * Leads the user through a welcome page, an import step and a completion step. Two pages sit in a
 * stack: the welcome page, and one widget that shows the later steps itself. next() and previous()
 * move m_step, tell that widget which step to show, and then have setButtons() match the buttons
 * to the step.
 */
#include "widget_wizard.h"

#include "formrow.h"
#include "widget_wizard_1234.h"
#include "widget_wizard_first.h"

#include "core/languagetable.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QSpacerItem>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

constexpr int CancelText = 1496;
constexpr int FinishText = 1196;

} // namespace

Widget_Wizard::Widget_Wizard(QWidget *parent) : Widget_DialogBase(parent)
{
    buildForm();
    m_first = new Widget_Wizard_First(m_pMainContent);
    m_steps = new Widget_Wizard_1234(m_pMainContent);
    m_pMainContent->addWidget(m_first);
    m_pMainContent->addWidget(m_steps);
    m_pMainContent->setCurrentIndex(0);
    connect(m_pBtnNext, &QPushButton::clicked, this, &Widget_Wizard::next);
    connect(m_pBtnPrevious, &QPushButton::clicked, this, &Widget_Wizard::previous);
    connect(m_pBtnCancel, &QPushButton::clicked, this, &Widget_Wizard::cancel);
    connect(this, &Widget_Wizard::showStepRequest, m_steps, &Widget_Wizard_1234::showStep);
    setButtons();
}

void Widget_Wizard::buildForm()
{
    setObjectName(QStringLiteral("Widget_Wizard"));
    resize(900, 660);
    setMinimumSize(900, 660);
    // The width is fixed at 900, while the height may go from 660 to 860.
    setMaximumSize(900, 860);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setWindowTitle(languageText(1193));
    verticalLayout = new QVBoxLayout(this);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    m_pMainContent = new QStackedWidget(this);
    m_pMainContent->setObjectName(QStringLiteral("m_pMainContent"));
    verticalLayout->addWidget(m_pMainContent);
    m_pBottom = new QWidget(this);
    m_pBottom->setObjectName(QStringLiteral("m_pBottom"));
    horizontalLayout = new QHBoxLayout(m_pBottom);
    horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
    horizontalLayout->addItem(
        new QSpacerItem(604, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    const auto makeButton = [this](const char *name, int textId) {
        QPushButton *b = FormRow::rowButton(horizontalLayout, m_pBottom, name);
        b->setText(languageText(textId));
        b->setBaseSize(0, 25);
        b->setObjectName(QStringLiteral("pushbutton"));
        return b;
    };
    m_pBtnPrevious = makeButton("m_pBtnPrevious", 1194);
    m_pBtnNext = makeButton("m_pBtnNext", 1195);
    m_pBtnCancel = makeButton("m_pBtnCancel", CancelText);
    verticalLayout->addWidget(m_pBottom);
}

// Must run after every change of m_step. Welcome does not show Next again: only Completion hides
// it, and previous() never goes back past Import.
void Widget_Wizard::setButtons()
{
    switch (m_step) {
    case Welcome:
        m_pBtnPrevious->hide();
        m_pBtnCancel->setText(languageText(CancelText));
        break;
    case Import:
        m_pBtnPrevious->hide();
        m_pBtnNext->show();
        m_pBtnCancel->setText(languageText(CancelText));
        break;
    case Completion:
        m_pBtnPrevious->show();
        m_pBtnNext->hide();
        m_pBtnCancel->setText(languageText(FinishText));
        break;
    default:
        break;
    }
}

void Widget_Wizard::next()
{
    if (m_step >= Completion)
        return;
    ++m_step;
    // The first move only turns the stack to the steps widget. Later moves stay on that page and
    // ask it for another step, numbered one lower because the welcome page is not among its steps.
    if (m_step == Import)
        m_pMainContent->setCurrentIndex(1);
    else
        emit showStepRequest(m_step - 1);
    setButtons();
}

// The welcome page is not shown again: Previous exists on the completion
// page only.
void Widget_Wizard::previous()
{
    // Stops at Import, so the stack never has to turn back to the welcome page.
    if (m_step <= Import)
        return;
    --m_step;
    emit showStepRequest(m_step - 1);
    setButtons();
}

// Serves the same button under both texts, so Finish on the completion page also closes with
// RESULT_CANCEL and no result object.
void Widget_Wizard::cancel()
{
    emit doneRequest(RESULT_CANCEL, nullptr);
}
