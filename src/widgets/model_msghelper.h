#pragma once

#include "core/serviceslot.h"
#include <QObject>
#include <QPointer>
#include <QWidget>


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

    void setMainWindow(QWidget *window) { m_mainWindow = window; }
    QWidget *mainWindow() const { return m_mainWindow; }

private:
    QPointer<QWidget> m_mainWindow;
};

namespace Service {
inline Model_MsgHelper *getMsgHelper()
{
    return ServiceSlot<Model_MsgHelper>::instance;
}
} // namespace Service
