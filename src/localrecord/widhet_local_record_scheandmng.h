#pragma once

#include "widgets/tabpage.h"

#include <QFrame>

class QPushButton;
class QVBoxLayout;
class Widget_local_record_RunningInfo;
class Widget_local_record_schedule;

// The local record tab: the running info with its settings, or the
// schedule editor, one at a time; the running info comes up first.
class Widhet_Local_record_ScheAndMng : public QFrame, public TabPage
{
    Q_OBJECT
public:
    explicit Widhet_Local_record_ScheAndMng(QWidget *parent = nullptr);

    ViewType viewType() const override { return ViewType::LocalRecordSchedule; }
    bool isBusy() const override { return false; }
    void stop() override {}

    Widget_local_record_schedule *schedulePage() const { return m_schedule; }
    Widget_local_record_RunningInfo *managementFrame() const { return m_management; }
    QPushButton *managementButton() const { return m_recordMngShow; }
    QPushButton *scheduleButton() const { return m_recordScheShow; }

public slots:
    void RecoedmanagerShow();
    void ReocrdSCheduleShow();

private:
    QPushButton *m_recordMngShow = nullptr;
    QPushButton *m_recordScheShow = nullptr;
    QFrame *m_cutoffFrame = nullptr;
    QVBoxLayout *m_widgetlayput = nullptr;
    Widget_local_record_RunningInfo *m_management = nullptr;
    Widget_local_record_schedule *m_schedule = nullptr;
};
