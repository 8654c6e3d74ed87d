/*
 * Builds a text above a percent bar above a cancel button, and turns a click on that button into
 * doneRequest with RESULT_CANCEL. The bar starts at 0 and stays there until a caller moves it
 * through progressBar().
 */
#include "cappupdateprogress.h"

#include "core/languagetable.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

CAppUpdateProgress::CAppUpdateProgress(QWidget *parent) : Widget_DialogBase(parent)
{
    setObjectName(QStringLiteral("CAppUpdateProgress"));
    resize(400, 102);
    setMinimumSize(400, 100);
    auto *vertical = new QVBoxLayout(this);
    vertical->setObjectName(QStringLiteral("verticalLayout"));
    m_label = new QLabel(languageText(1667), this);
    m_label->setObjectName(QStringLiteral("label"));
    m_bar = new QProgressBar(this);
    m_bar->setObjectName(QStringLiteral("progressBar"));
    m_bar->setRange(0, 100);
    m_bar->setValue(0);
    auto *horizontal = new QHBoxLayout;
    horizontal->setObjectName(QStringLiteral("horizontalLayout"));
    // The expanding spacer takes up the spare width, which keeps the button at the right edge.
    horizontal->addSpacerItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    m_cancel = new QPushButton(languageText(1496), this);
    m_cancel->setObjectName(QStringLiteral("pushButton"));
    m_cancel->setMinimumWidth(80);
    horizontal->addWidget(m_cancel);
    vertical->addWidget(m_label);
    vertical->addWidget(m_bar);
    vertical->addLayout(horizontal);
    connect(m_cancel, &QPushButton::clicked, this, &CAppUpdateProgress::OnClickCancel);
}

void CAppUpdateProgress::OnClickCancel()
{
    // The click is only reported: nothing is closed or stopped here, so that is up to the
    // receiver.
    emit doneRequest(RESULT_CANCEL, nullptr);
}
