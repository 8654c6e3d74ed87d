#include "window_main.h"

#include "config/widget_config.h"
#include "core/languagetable.h"
#include "core/settings.h"
#include "data/lulogwriter.h"
#include "widgets/dialog_base.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

Window_Main::Window_Main(QWidget *parent) : QWidget(parent)
{
    resize(Service::getSettings()->windowSize.value());

    auto *configButton = new QPushButton(languageText(1330), this);
    configButton->setObjectName(QStringLiteral("localConfigButton"));
    connect(configButton, &QPushButton::clicked, this, &Window_Main::openLocalConfig);
    auto *bar = new QHBoxLayout;
    bar->addStretch();
    bar->addWidget(configButton);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(bar);
    layout->addStretch();

    LULogWriter::startThread();
}

void Window_Main::openLocalConfig()
{
    Dialog_Base dialog(new Widget_Config, languageText(1330), this);
    dialog.exec();
}
