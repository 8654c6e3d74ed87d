/*
 * Builds a fixed-size question with two buttons and turns the user's choice into a doneRequest
 * signal. Clicks go through yesRequest and cancelRequest, while Return and Enter arrive in
 * keyPressEvent and give the same result as Yes. The widget does not close itself; whoever
 * receives the signal has to do that.
 */
#include "widget_confirmbox.h"

#include "uifont.h"

#include "core/languagetable.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

Widget_ConfirmBox::Widget_ConfirmBox(const QString &message, QWidget *parent)
    : Widget_DialogBase(parent)
{
    setObjectName(QStringLiteral("Widget_ConfirmBox"));
    setFixedSize(330, 120);

    auto *verticalLayout = new QVBoxLayout(this);
    // The side margins leave the message 290 of the 330 pixels; longer text wraps.
    verticalLayout->setContentsMargins(20, 20, 20, 15);

    m_pMsg = new QLabel(this);
    m_pMsg->setObjectName(QStringLiteral("m_pMsg"));
    m_pMsg->setFont(uiFont(11));
    m_pMsg->setAlignment(Qt::AlignCenter);
    m_pMsg->setWordWrap(true);
    // Stretch 1 gives the message the spare height, which keeps the buttons at the bottom.
    verticalLayout->addWidget(m_pMsg, 1);

    m_checkBox = new QCheckBox(QStringLiteral("CheckBox"), this);
    m_checkBox->hide();
    verticalLayout->addWidget(m_checkBox);

    auto *horizontalLayout = new QHBoxLayout;
    // The expanding spacer takes the spare width and pushes both buttons to the right.
    horizontalLayout->addSpacerItem(
        new QSpacerItem(60, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    m_pBtnYes = new QPushButton(this);
    m_pBtnCancel = new QPushButton(this);
    horizontalLayout->addWidget(m_pBtnYes);
    horizontalLayout->addWidget(m_pBtnCancel);
    verticalLayout->addLayout(horizontalLayout);

    m_pMsg->setText(message);
    m_pBtnYes->setText(languageText(1498));
    m_pBtnCancel->setText(languageText(1496));
    m_pBtnYes->setObjectName(QStringLiteral("pushbutton"));
    m_pBtnCancel->setObjectName(QStringLiteral("pushbutton"));
    // Return is answered by keyPressEvent; a default button would answer it twice.
    m_pBtnYes->setAutoDefault(false);
    m_pBtnCancel->setAutoDefault(false);

    connect(m_pBtnYes, &QPushButton::clicked, this, &Widget_ConfirmBox::yesRequest);
    connect(m_pBtnCancel, &QPushButton::clicked, this, &Widget_ConfirmBox::cancelRequest);
}

void Widget_ConfirmBox::yesRequest()
{
    // No result object is passed, as one is looked at only for RESULT_ACCEPTED.
    emit doneRequest(RESULT_YES, nullptr);
}

void Widget_ConfirmBox::cancelRequest()
{
    emit doneRequest(RESULT_CANCEL, nullptr);
}

void Widget_ConfirmBox::keyPressEvent(QKeyEvent *event)
{
    // Qt reports the main key as Key_Return and the keypad's as Key_Enter, so both are tested.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        emit doneRequest(RESULT_YES, nullptr);
    // Escape and every other key still reach the dialog.
    event->ignore();
}
