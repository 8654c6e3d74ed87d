#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <optional>

class QComboBox;
class QWidget;

// Points out a bit rate the page changed because the operator chose another
// frame rate: the window's status line names the rate before and after, so
// the change is never made behind his back. It watches the frame rate list
// for the operator's own press, key or wheel, takes the bit rate shown then,
// and compares once his choice is made (the list's activated signal, after
// the page has followed it); a change made while the page loads is no news.
class RateNotice : public QObject
{
    Q_OBJECT
public:
    // BITRATE gives the bit rate as the page shows it; the notice belongs
    // to PAGE.
    RateNotice(QComboBox *frameRate, std::function<QString()> bitrate, QWidget *page);

    // The status line text for a change from BEFORE to AFTER at FRAMES.
    static QString text(const QString &before, const QString &after, const QString &frames);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void chosen();

    QComboBox *m_frameRate;
    std::function<QString()> m_bitrate;
    QWidget *m_page;
    std::optional<QString> m_before;
};
