#pragma once

#include "widget_dialogbase.h"

#include <QDialog>

#include <functional>

class Dialog_TitleBar;
class QVBoxLayout;

// The frameless window every dialog of the client runs in: a drawn title
// bar above exactly one content widget. exec returns a ResultType value.
class Dialog_Base : public QDialog
{
    Q_OBJECT
public:
    using ExecHook = std::function<int(Dialog_Base *)>;

    Dialog_Base(QWidget *content, const QString &title, QWidget *parent = nullptr);
    ~Dialog_Base() override;

    // When a hook is set, exec shows the dialog without a modal loop, calls
    // the hook and returns what it returns. Tests answer dialogs this way;
    // an empty hook restores the real modal loop.
    static void setExecHook(ExecHook hook);
    static bool hasExecHook();

    int exec() override;

    QWidget *contentWidget() const { return m_hostedWidget; }
    Dialog_TitleBar *titleBar() const { return m_titleBar; }
    QObject *resultObject() const { return m_resultObject; }

    void setCloseButtonVisible(bool visible);
    void setDialogWindowFlags(bool stayOnTop);

    // While set, Escape and closing the window leave the dialog open.
    bool closeLocked = false;

signals:
    void sendCloseReq();

public slots:
    void closeDialog();
    void closeDialog(int result);
    void MoveWindow(const QPoint &delta);
    void doneResponse(ResultType result, QObject *resultObject);
    void reject() override;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    QObject *m_resultObject = nullptr;
    QVBoxLayout *m_mainLayout = nullptr;
    QVBoxLayout *m_verticalLayout = nullptr;
    Dialog_TitleBar *m_titleBar = nullptr;
    QWidget *m_hostedWidget = nullptr;
};
