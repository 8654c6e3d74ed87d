/*
 * Remembers the bit rate shown at an operator's input on the frame rate list and, once a choice
 * follows, reports a difference in the window's status line.
 */
#include "ratenotice.h"

#include "remoteconfig/framework/windowstatus.h"

#include "core/languagetable.h"

#include <QComboBox>
#include <QEvent>

RateNotice::RateNotice(QComboBox *frameRate, std::function<QString()> bitrate, QWidget *page)
    : QObject(page), m_frameRate(frameRate), m_bitrate(std::move(bitrate)), m_page(page)
{
    m_frameRate->installEventFilter(this);
    // Connected after the page's own slots: the page has followed the
    // choice when this runs.
    connect(m_frameRate, &QComboBox::activated, this, &RateNotice::chosen);
}

QString RateNotice::text(const QString &before, const QString &after, const QString &frames)
{
    return languageText(94040).arg(before, after, frames);
}

bool RateNotice::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_frameRate) {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::KeyPress:
        case QEvent::Wheel:
            // Taken before the list handles the input, as an event filter runs first; each new
            // input replaces the value.
            m_before = m_bitrate();
            break;
        default:
            break;
        }
    }
    return QObject::eventFilter(watched, event);
}

void RateNotice::chosen()
{
    if (!m_before)
        return;
    const QString before = *m_before;
    // Used up here, so one input leads to one notice at most and a later activation without input
    // finds nothing.
    m_before.reset();
    const QString after = m_bitrate();
    if (after != before && !before.isEmpty() && !after.isEmpty())
        SystemPages::showWindowStatus(m_page, text(before, after, m_frameRate->currentText()));
}
