#pragma once

#include <QWidget>

// The client's main window.
class Window_Main : public QWidget
{
    Q_OBJECT
public:
    explicit Window_Main(QWidget *parent = nullptr);

public slots:
    // Opens the local settings dialog.
    void openLocalConfig();
};
