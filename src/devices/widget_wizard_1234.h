#pragma once

#include <QWidget>

class QStackedWidget;
class QVBoxLayout;
class Widget_Wizard_Completed;
class Widget_Wizard_ImportGroup;
class Widget_Wizard_Info;
class Widget_Wizard_Step;

// The wizard's steps after the welcome: step bar, step information, and
// the import page or the completion page below them.
class Widget_Wizard_1234 : public QWidget
{
    Q_OBJECT
public:
    explicit Widget_Wizard_1234(QWidget *parent = nullptr);

    Widget_Wizard_Step *stepBar() const { return m_step; }
    Widget_Wizard_Info *info() const { return m_info; }
    QStackedWidget *pages() const { return m_pages; }
    Widget_Wizard_ImportGroup *importPage() const { return m_import; }

public slots:
    void showStep(int step);

signals:
    void showInfoRequest(int step);

private:
    QVBoxLayout *m_layout = nullptr;
    Widget_Wizard_Step *m_step = nullptr;
    Widget_Wizard_Info *m_info = nullptr;
    QStackedWidget *m_pages = nullptr;
    Widget_Wizard_ImportGroup *m_import = nullptr;
    Widget_Wizard_Completed *m_completed = nullptr;
};
