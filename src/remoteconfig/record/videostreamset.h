#pragma once

#include "remoteconfig/framework/paramdlg.h"

#include <array>

class QPushButton;
class QStackedWidget;
class RemoteSetWidget;

// The stream settings container of older recorders (page 7): the record,
// sub and mobile stream pages under three buttons. It has no block of its
// own: reading and saving go to the inner page shown. The inner pages are
// the window's pages 5, 8 and 9, made through the window (or taken as the
// window made them earlier), so the window queries, saves and marks them
// like any page.
class VideoStreamSet : public ParamDlg
{
    Q_OBJECT
public:
    explicit VideoStreamSet(QWidget *parent = nullptr);

    void initPage() override;
    int getParam() override;
    // Nothing to restore here: success without a change.
    int getDefaultParam() override { return 0; }
    int setParam() override;

    QStackedWidget *stack() const { return m_stack; }
    QPushButton *button(int position) const;
    ParamDlg *innerPage(int position) const;

public slots:
    void ShowMainStreamPage() { showInner(0); }
    void ShowSubStreamPage() { showInner(1); }
    void ShowMobileStreamPage() { showInner(2); }

private:
    void createStreamPages();
    void showInner(int position);
    void followStack(int position);

    RemoteSetWidget *m_window;
    QStackedWidget *m_stack;
    std::array<QPushButton *, 3> m_buttons{};
    std::array<ParamDlg *, 3> m_inner{};
};
