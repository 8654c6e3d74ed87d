#pragma once

#include "widgets/widget_dialogbase.h"

class QFrame;
class QLabel;
class QListWidget;
class QPushButton;
class QStackedWidget;
class Widget_Config_File;
class Widget_Config_General;
class widget_config_alarmsound;

// The local settings dialog's content: the page list on the left, the page
// on show with its two-line header on the right, Default and Save below.
// Save writes all three pages in one fixed order and leaves the dialog
// open; closing it drops what was not saved.
class Widget_Config : public Widget_DialogBase
{
    Q_OBJECT
public:
    explicit Widget_Config(QWidget *parent = nullptr);

    Widget_Config_General *generalPage;
    Widget_Config_File *filePage;
    widget_config_alarmsound *alarmSoundPage;

signals:
    void triggerTimer();
    // The folders were saved; the local record tree reads them again. The
    // composition root connects it, through the main window that runs this.
    void recordFilePathSwitchReq();

public slots:
    void setCurrentWidget(int row);
    void SaveSet();
    void DefaultSet();

private:
    QListWidget *configlistWidget;
    QFrame *configframe;
    QLabel *configlabel;
    QLabel *configlabel_2;
    QStackedWidget *configstackedWidget;
    QFrame *configframe_2;
    QPushButton *configdefaultButton;
    QPushButton *configsaveButton;
};
