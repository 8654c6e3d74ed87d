#pragma once

#include "os/cpuload.h"

#include <QFrame>

class LuCpuToolTip;
class QLabel;
class myProgressBar1;

// Clock and CPU meter at the right end of a window's tab row: time above
// date, the caption and a bar with the whole machine's load, refreshed
// every second. Hovering shows who is logged in.
class Widget_Cpu : public QFrame
{
    Q_OBJECT
public:
    explicit Widget_Cpu(QWidget *parent = nullptr);

    int load() const { return m_load; }
    myProgressBar1 *bar() const { return m_bar; }
    LuCpuToolTip *toolTipWindow() const { return m_toolTip; }
    QLabel *timeLabel() const { return m_pLbTime; }
    QLabel *dateLabel() const { return m_pLbDate; }

public slots:
    void xytimerUpDate();
    // Takes a sample of the CPU times; the load between it and the previous
    // one goes to the bar.
    void cpuUpDate();

protected:
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    QLabel *m_pLbTime = nullptr;
    QLabel *m_pLbDate = nullptr;
    QLabel *m_cpuLabel = nullptr;
    myProgressBar1 *m_bar = nullptr;
    LuCpuToolTip *m_toolTip = nullptr;
    int m_load = 0;
    CpuLoad m_cpuLoad;
};
