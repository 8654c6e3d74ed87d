#include "window_main.h"

#include "app/settings.h"

Window_Main::Window_Main(QWidget *parent) : QWidget(parent)
{
    resize(Service::getSettings()->windowSize.value());
}
