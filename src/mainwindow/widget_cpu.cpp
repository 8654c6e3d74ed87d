/*
 * Shows the time, the date and the CPU load in a strip of fixed size, all refreshed by one timer
 * that ticks every second. The constructor takes a first CPU sample as the start of the first
 * interval; each tick takes the next one and hands it to m_cpuLoad, and the resulting load goes to
 * m_load and the bar. The mouse entering the widget opens the tool tip window just below it, and
 * leaving hides it.
 */
#include "widget_cpu.h"

#include "lucputooltip.h"
#include "myprogressbar1.h"

#include "core/languagetable.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Time, caption and bar share the fixed 180 px with a little room at the
// right end, where the row meets the window's edge.
constexpr int kClockWidth = 70;

QLabel *clockLabel(const QString &placeholder, const QString &styleSheet)
{
    auto *label = new QLabel(placeholder);
    label->setFixedSize(kClockWidth, 17);
    label->setAlignment(Qt::AlignCenter);
    label->setStyleSheet(styleSheet);
    return label;
}

} // namespace

Widget_Cpu::Widget_Cpu(QWidget *parent)
    : QFrame(parent),
      m_pLbTime(clockLabel(QStringLiteral("09:31:25"), QStringLiteral("QLabel{font:14px;}"))),
      m_pLbDate(clockLabel(QStringLiteral("1999-01-01"), QStringLiteral("QLabel{font:11px;}"))),
      m_cpuLabel(new QLabel(QStringLiteral(" CPU")))
{
    setObjectName(QStringLiteral("Widget_Cpu"));
    setFixedSize(180, 38);
    m_pLbTime->setObjectName(QStringLiteral("m_pLbTime"));
    m_pLbDate->setObjectName(QStringLiteral("m_pLbDate"));
    m_cpuLabel->setObjectName(QStringLiteral("Cpu_label"));
    m_cpuLabel->setStyleSheet(QStringLiteral("QLabel{font:13px;}"));

    auto *clock = new QVBoxLayout;
    clock->setSpacing(0);
    clock->setContentsMargins(0, 0, 0, 0);
    clock->addStretch();
    clock->addWidget(m_pLbTime);
    clock->addWidget(m_pLbDate);
    clock->addStretch();
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 4, 0);
    layout->setSpacing(2);
    layout->addLayout(clock);
    layout->addWidget(m_cpuLabel);
    // Replaces the placeholder texts at once; the timer's first tick comes a full second later.
    xytimerUpDate();

    m_bar = new myProgressBar1(this);
    m_bar->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    layout->addWidget(m_bar);
    m_toolTip = new LuCpuToolTip(this);
    // The fixed size set above already applies, so this gives 180 + 40 = 220 px.
    m_toolTip->setFixedWidth(width() + 40);
    if (const std::optional<CpuTimes> first = CpuSampler::instance()->sample())
        m_cpuLoad = CpuLoad(*first);

    auto *timer = new QTimer(this);
    connect(timer, &QTimer::timeout, this, &Widget_Cpu::xytimerUpDate);
    connect(timer, &QTimer::timeout, this, &Widget_Cpu::cpuUpDate);
    timer->start(1000);
    m_cpuLabel->setText(languageText(936));
}

void Widget_Cpu::xytimerUpDate()
{
    const QDateTime now = QDateTime::currentDateTime();
    // The trailing blank keeps the time clear of the caption beside it.
    m_pLbTime->setText(now.toString(QStringLiteral("hh:mm:ss ")));
    m_pLbDate->setText(now.toString(QStringLiteral("yyyy-MM-dd")));
}

void Widget_Cpu::cpuUpDate()
{
    // When the sample or the load is missing, m_load and the bar keep their last values rather
    // than falling to 0.
    const std::optional<CpuTimes> current = CpuSampler::instance()->sample();
    if (!current)
        return;
    const std::optional<int> load = m_cpuLoad.update(*current);
    if (!load)
        return;
    m_load = *load;
    m_bar->setValue(m_load);
}

void Widget_Cpu::enterEvent(QEnterEvent *event)
{
    QFrame::enterEvent(event);
    // The lower left corner in screen coordinates, moved 5 px left: a widget at (1000, 0) gives
    // (995, 38).
    const QPoint below = mapToGlobal(QPoint(0, 0)) + QPoint(-5, height());
    m_toolTip->showCurrentUser();
    // Must follow showCurrentUser() and precede setGeometry(), which reads the size found here;
    // the width is fixed, so only the height can change.
    m_toolTip->adjustSize();
    m_toolTip->setGeometry(QRect(below, QSize(m_toolTip->width(), m_toolTip->height())));
    m_toolTip->show();
}

void Widget_Cpu::leaveEvent(QEvent *event)
{
    QFrame::leaveEvent(event);
    m_toolTip->hide();
}
