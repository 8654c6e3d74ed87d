/*
 * Shows one of two pages at a time, with a pair of checkable buttons as the switch. The
 * constructor builds both pages up front, puts them in the same inner layout and hides the
 * schedule page. From then on a click runs the slot of its button, which only swaps visibility, so
 * neither page is rebuilt on a switch. The slots are also callable from code, which is why they
 * check their button themselves.
 */
#include "widhet_local_record_scheandmng.h"

#include "core/languagetable.h"
#include "widget_local_record_runninginfo.h"
#include "widget_local_record_schedule.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

Widhet_Local_record_ScheAndMng::Widhet_Local_record_ScheAndMng(QWidget *parent)
    : QFrame(parent), TabPage(parent)
{
    m_recordMngShow = new QPushButton(this);
    m_recordScheShow = new QPushButton(this);
    for (QPushButton *button : {m_recordMngShow, m_recordScheShow}) {
        button->setMinimumSize(130, 30);
        button->setMaximumSize(170, 30);
        button->setCheckable(true);
        // Exclusivity holds among buttons with the same parent, so both must stay direct children
        // of this widget for one to uncheck the other.
        button->setAutoExclusive(true);
    }
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(2);
    buttons->addWidget(m_recordMngShow);
    buttons->addWidget(m_recordScheShow);
    buttons->addStretch();

    m_cutoffFrame = new QFrame(this);
    m_cutoffFrame->setObjectName(QStringLiteral("cutoffFram"));
    m_cutoffFrame->setFixedHeight(5);
    m_cutoffFrame->setStyleSheet(QStringLiteral(
        "QFrame#cutoffFram{background: qlineargradient(x1:0, y1:0, x2:0, y2:1, "
        "stop:0 #9a9a9a, stop:1 #e4e4e4);}"));

    m_widgetlayput = new QVBoxLayout;
    m_widgetlayput->setContentsMargins(0, 0, 0, 0);
    m_management = new Widget_local_record_RunningInfo(this);
    m_schedule = new Widget_local_record_schedule(this);
    m_widgetlayput->addWidget(m_management);
    m_widgetlayput->addWidget(m_schedule);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 4, 0, 0);
    layout->setSpacing(0);
    layout->addLayout(buttons);
    layout->addWidget(m_cutoffFrame);
    layout->addLayout(m_widgetlayput, 1);

    m_schedule->hide();
    m_management->show();
    m_recordMngShow->setChecked(true);

    // setChecked() does not emit clicked, so the slots can check their button without triggering
    // themselves.
    connect(m_recordMngShow, &QPushButton::clicked, this,
            &Widhet_Local_record_ScheAndMng::RecoedmanagerShow);
    connect(m_recordScheShow, &QPushButton::clicked, this,
            &Widhet_Local_record_ScheAndMng::ReocrdSCheduleShow);
    setObjectName(PageName::of(ViewType::LocalRecordSchedule));
    m_recordMngShow->setText(languageText(1291));
    m_recordScheShow->setText(languageText(1292));
}

void Widhet_Local_record_ScheAndMng::RecoedmanagerShow()
{
    // Hiding comes first so that the two pages never compete for the layout's space.
    m_schedule->hide();
    m_management->show();
    m_recordMngShow->setChecked(true);
}

void Widhet_Local_record_ScheAndMng::ReocrdSCheduleShow()
{
    m_management->hide();
    m_schedule->show();
    m_recordScheShow->setChecked(true);
}
