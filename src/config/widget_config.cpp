/*
 * Builds the settings window: a list picks one of three stacked pages, with a two-line header
 * above them and two buttons below. The row number ties the list, the table of texts and the stack
 * together, so all three keep one order. The pages hold the edited values until saving, which
 * checks the disk limit, copies the values into the shared Settings and then signals other parts
 * of the client. The default button acts on the shown page alone. The settings service must exist
 * before the window is built.
 */
#include "widget_config.h"

#include "config/widget_config_alarmsound.h"
#include "config/widget_config_file.h"
#include "config/widget_config_general.h"
#include "core/iconpath.h"
#include "core/languagetable.h"
#include "core/settings.h"
#include "data/dataservices.h"
#include "data/lulogtimer.h"
#include "data/luuser.h"
#include "widgets/luitemdelegate.h"
#include "widgets/model_msghelper.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

// This edition writes one record type and offers no choice.
constexpr int FixedRecordTypeFlag = 40;

namespace {
// One list row with its page header. The numbers are keys for languageText, and icon is a name
// that iconPath resolves.
struct PageRow
{
    const char *icon;
    int listText, header1, header2;
};
// The index here is also the list row and the stack index: row 1 gives config-file, list text 881
// and headers 876 and 877. A new entry needs its page at the same place in the stack and a higher
// bound in setCurrentWidget.
const PageRow pageRows[] = {
    {"config-general", 880, 872, 875},
    {"config-file", 881, 876, 877},
    {"config-alarmsound", 882, 878, 879},
};
} // namespace

Widget_Config::Widget_Config(QWidget *parent)
    : Widget_DialogBase(parent), generalPage(new Widget_Config_General),
      filePage(new Widget_Config_File), alarmSoundPage(new widget_config_alarmsound),
      configlistWidget(new QListWidget(this)), configframe(new QFrame(this)),
      configlabel(new QLabel(configframe)), configlabel_2(new QLabel(configframe)),
      configstackedWidget(new QStackedWidget(this)), configframe_2(new QFrame(this)),
      configdefaultButton(new QPushButton(QStringLiteral("Default"), configframe_2)),
      configsaveButton(new QPushButton(QStringLiteral("Save"), configframe_2))
{
    setObjectName(QStringLiteral("Widget_Config"));
    setWindowTitle(QStringLiteral("Form"));
    setFixedSize(800, 560);

    configlistWidget->setObjectName(QStringLiteral("configlistWidget"));
    configlistWidget->setFixedWidth(200);
    configlistWidget->setFrameShape(QFrame::NoFrame);
    configlistWidget->setTextElideMode(Qt::ElideLeft);
    configframe->setObjectName(QStringLiteral("configframe"));
    configframe->setFixedHeight(56);
    configframe->setFrameShape(QFrame::StyledPanel);
    configframe->setFrameShadow(QFrame::Raised);
    configlabel->setObjectName(QStringLiteral("configlabel"));
    configlabel->setFixedHeight(16);
    configlabel_2->setObjectName(QStringLiteral("configlabel_2"));
    configlabel_2->setFixedSize(599, 16);
    auto *verticalLayout = new QVBoxLayout(configframe);
    verticalLayout->addWidget(configlabel);
    verticalLayout->addWidget(configlabel_2);
    configstackedWidget->setObjectName(QStringLiteral("configstackedWidget"));
    configstackedWidget->setMinimumSize(30, 30);
    configframe_2->setObjectName(QStringLiteral("configframe_2"));
    configframe_2->setFixedHeight(45);
    configframe_2->setFrameShape(QFrame::StyledPanel);
    configframe_2->setFrameShadow(QFrame::Raised);
    configdefaultButton->setObjectName(QStringLiteral("configdefaultButton"));
    // The button frame has no layout, so both buttons sit at fixed places: this one spans x 514 to
    // 694, the save button 700 to 790, inside the window's fixed width of 800.
    configdefaultButton->setGeometry(514, 10, 180, 25);
    configsaveButton->setObjectName(QStringLiteral("configsaveButton"));
    configsaveButton->setGeometry(700, 10, 90, 25);

    auto *verticalLayout_2 = new QVBoxLayout;
    verticalLayout_2->addWidget(configframe);
    verticalLayout_2->addWidget(configstackedWidget);
    auto *horizontalLayout_2 = new QHBoxLayout;
    horizontalLayout_2->addWidget(configlistWidget);
    horizontalLayout_2->addLayout(verticalLayout_2);
    auto *verticalLayout_3 = new QVBoxLayout(this);
    verticalLayout_3->setContentsMargins(0, 0, 0, 0);
    verticalLayout_3->addLayout(horizontalLayout_2);
    verticalLayout_3->addWidget(configframe_2);

    // Added in the order of pageRows. The pages were created without a parent; the stack becomes
    // their owner here.
    configstackedWidget->addWidget(generalPage);
    configstackedWidget->addWidget(filePage);
    configstackedWidget->addWidget(alarmSoundPage);

    configlistWidget->setIconSize(QSize(32, 32));
    for (const PageRow &row : pageRows)
        configlistWidget->addItem(new QListWidgetItem(QIcon(iconPath(QLatin1String(row.icon))),
                                                      languageText(row.listText)));
    // Chosen before currentRowChanged is connected, so setCurrentWidget does not run for it. The
    // stack already shows its first page, and the header texts are set separately below.
    configlistWidget->setCurrentRow(0);
    configlistWidget->setItemDelegate(new LuItemDelegate(configlistWidget));
    configlistWidget->setSpacing(1);
    configlistWidget->setStyleSheet(QStringLiteral(" QListWidget{ font: 15px; }"));

    for (QLabel *header : {configlabel, configlabel_2})
        header->setStyleSheet(QStringLiteral("QLabel{ font: 13px; }"));
    configlabel->setText(languageText(872));
    configlabel_2->setText(languageText(873));

    // Auto login has no flag of its own in the settings: a stored user name is what ticks the box.
    generalPage->setAutoLoginChecked(!Service::getSettings()->autoLoginUserName.value().isEmpty());

    connect(configlistWidget, &QListWidget::currentRowChanged, this,
            &Widget_Config::setCurrentWidget);
    connect(configsaveButton, &QPushButton::clicked, this, &Widget_Config::SaveSet);
    connect(configdefaultButton, &QPushButton::clicked, this, &Widget_Config::DefaultSet);
    // If there is no log timer at this moment, the signal stays unconnected and a later save does
    // not reach autoDelLogs.
    if (LULogTimer *logTimer = Service::getLogTimer())
        connect(this, &Widget_Config::triggerTimer, logTimer, &LULogTimer::autoDelLogs);

    configlistWidget->setFocusPolicy(Qt::NoFocus);
    configdefaultButton->setText(languageText(871));
    configsaveButton->setText(languageText(870));
}

// Follows the list selection. The list reports -1 when no row is current; the header then keeps
// its texts and the stack ignores the index.
void Widget_Config::setCurrentWidget(int row)
{
    if (row >= 0 && row < 3) {
        configlabel->setText(languageText(pageRows[row].header1));
        configlabel_2->setText(languageText(pageRows[row].header2));
    }
    configstackedWidget->setCurrentIndex(row);
}

// Finds the page by comparing pointers, so it does not depend on the row order. Nothing is written
// to Settings here; that is left to SaveSet.
void Widget_Config::DefaultSet()
{
    QWidget *shown = configstackedWidget->currentWidget();
    if (shown == generalPage)
        generalPage->restoreDefaults();
    else if (shown == filePage)
        filePage->restoreDefaults();
    else if (shown == alarmSoundPage)
        alarmSoundPage->restoreDefaults();
}

void Widget_Config::SaveSet()
{
    // Checked before the first setValue, so a refused save leaves every setting as it was. A limit
    // equal to the minimum passes, and the check applies even when the disk check box is off.
    if (filePage->diskFreeLimit() < Widget_Config_File::MinimumDiskFree) {
        filePage->warnDiskFreeTooSmall();
        return;
    }
    Settings *s = Service::getSettings();
    s->languageCurrent.setValue(generalPage->currentLanguageBit());
    s->logKeepingTime.setValue(generalPage->logKeepingIndex());
    // There may be no current user; a ticked box then stores no name.
    const LUUser *user = Service::getCurUser();
    s->autoLoginUserName.setValue(generalPage->isAutoLoginChecked() && user ? user->Name
                                                                            : QString(""));
    // With the edition flag set, 1 is stored whatever the page shows: a chosen index of 0 still
    // becomes 1. Otherwise the index goes in unchanged.
    s->recordType.setValue(s->editionFlag(FixedRecordTypeFlag) ? 1 : filePage->recordTypeIndex());
    s->multipleSounds.setValue(generalPage->isMultiSoundChecked());
    s->autoOpenSound.setValue(generalPage->isAutoOpenSoundChecked());
    s->liveViewStatus.setValue(generalPage->isResumeLiveViewChecked());
    s->autoLive.setValue(generalPage->isAutoConnectChecked());
    s->videoFolder.setValue(filePage->videoPath());
    s->diskFree.setValue(filePage->diskFreeLimit());
    s->diskFreeCheck.setValue(filePage->isDiskFreeChecked());
    s->pictureFolder.setValue(filePage->picturePath());
    s->reportFolder.setValue(filePage->reportPath());
    s->motionSound.setValue(alarmSoundPage->motionSoundPath());
    s->videoExceptionSound.setValue(alarmSoundPage->videoExceptionSoundPath());
    s->alarmInputSound.setValue(alarmSoundPage->alarmInputSoundPath());

    // With one channel's audio at a time, the sounds now open are closed by the
    // device message hub; no video pane that could play sound exists yet.
    emit recordFilePathSwitchReq();
    // Sent after logKeepingTime is stored, so that a clean-up run from here can already work with
    // the new value.
    emit triggerTimer();
    if (Model_MsgHelper *toasts = Service::getMsgHelper())
        toasts->showMessage(languageText(874));
}
