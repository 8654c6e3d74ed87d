/*
 * Stacks a step bar, an information panel and a two-page area in one column and moves them to a
 * step together. The bar and the panel follow the showInfoRequest signal, while showStep switches
 * the page area directly.
 */
#include "widget_wizard_1234.h"

#include "widget_wizard_completed.h"
#include "widget_wizard_importgroup.h"
#include "widget_wizard_info.h"
#include "widget_wizard_step.h"

#include <QStackedWidget>
#include <QVBoxLayout>

Widget_Wizard_1234::Widget_Wizard_1234(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("Widget_Wizard_1234"));
    m_layout = new QVBoxLayout(this);
    m_layout->setSpacing(0);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_step = new Widget_Wizard_Step(this);
    m_info = new Widget_Wizard_Info(this);
    m_info->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    m_info->setMinimumWidth(250);
    m_pages = new QStackedWidget(this);
    m_import = new Widget_Wizard_ImportGroup(this);
    m_completed = new Widget_Wizard_Completed(m_pages);
    // The order of these calls fixes the page numbers showStep takes: 0 is the import page, 1 the
    // completion page.
    m_pages->addWidget(m_import);
    m_pages->addWidget(m_completed);
    m_pages->setCurrentIndex(0);
    m_layout->addWidget(m_step);
    m_layout->addWidget(m_info);
    m_layout->addWidget(m_pages);
    connect(this, &Widget_Wizard_1234::showInfoRequest, m_step,
            &Widget_Wizard_Step::setCurrentIndex);
    connect(this, &Widget_Wizard_1234::showInfoRequest, m_info,
            &Widget_Wizard_Info::setCurrentIndex);
}

void Widget_Wizard_1234::showStep(int step)
{
    // The bar and the panel have changed by the time the page does.
    emit showInfoRequest(step);
    m_pages->setCurrentIndex(step);
}
