#include "remoteconfig/remoteconfigdialogbase.h"

#include "device/ludevice.h"
#include "widgets/widget_dialogbase.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

bool s_ftpUpgradePopupEnabled = false;

Widget_DialogBase *makeContent(const LUDevice *device)
{
    auto *content = new Widget_DialogBase;
    auto *layout = new QVBoxLayout(content);
    auto *text = new QLabel(
        QStringLiteral("%1\nThe configuration pages of this device are not available yet.")
            .arg(device ? device->Name : QString()),
        content);
    text->setObjectName(QStringLiteral("remoteConfigNotice"));
    auto *close = new QPushButton(QStringLiteral("OK"), content);
    layout->addWidget(text);
    layout->addWidget(close, 0, Qt::AlignRight);
    QObject::connect(close, &QPushButton::clicked, content,
                     [content] { emit content->doneRequest(RESULT_CANCEL, nullptr); });
    return content;
}

} // namespace

void setFtpUpgradePopupEnabled(bool enabled)
{
    s_ftpUpgradePopupEnabled = enabled;
}

bool ftpUpgradePopupEnabled()
{
    return s_ftpUpgradePopupEnabled;
}

RemoteConfigDialogBase::RemoteConfigDialogBase(LUDevice *device, QWidget *parent)
    : Dialog_Base(makeContent(device), device ? device->Name : QString(), parent), m_device(device)
{
}

RemoteConfigDialogBase::~RemoteConfigDialogBase() = default;
