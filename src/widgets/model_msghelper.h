#pragma once

#include "core/serviceslot.h"
#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>

// The one entry point for toasts. Every call shows its own window at the
// bottom right of the primary screen's available area; toasts that overlap
// in time lie on top of each other, the newest on top. GUI thread only.
class Model_MsgHelper : public QObject
{
    Q_OBJECT
public:
    explicit Model_MsgHelper(QObject *parent = nullptr);

    static constexpr int DefaultDurationMs = 3000;

    void showMessage(const QString &text);
    void showMessage(const QString &text, int durationMs);
    // kind: see Widget_Popup::Kind. Shows nothing for an empty text, an
    // unknown kind or a file whose suffix does not fit the kind.
    void showMessage(const QString &text, int kind, int durationMs);
    // A text toast with a link under it that runs `action` and closes the
    // toast; it stays longer, so that there is time to follow the link.
    void showMessage(const QString &text, const QString &link, std::function<void()> action);

    static constexpr int LinkDurationMs = 10000;

    void setMainWindow(QWidget *window) { m_mainWindow = window; }
    QWidget *mainWindow() const { return m_mainWindow; }

private:
    // Bottom right of the primary screen, shown.
    static void place(QWidget *popup);

    QPointer<QWidget> m_mainWindow;
};

namespace Service {
inline Model_MsgHelper *getMsgHelper()
{
    return ServiceSlot<Model_MsgHelper>::instance;
}
} // namespace Service
