/*
 * Shows and stores a device's automatic upgrade setting and lets the user ask for new firmware.
 * The setting is a fixed-size record: readValues fills m_record and the controls from it, and
 * setParam puts the controls back into the same record and writes it. Detection runs apart from
 * that: the button sends a command, and the answer comes back later through showUpgradeState,
 * which can hand the device on for upgrading.
 */
#include "autoupgradepage.h"

#include "remoteconfig/framework/paramexchange.h"
#include "remoteconfig/framework/paramwidgets.h"
#include "remoteconfig/framework/remotesetwidget.h"
#include "remoteconfig/advanced/ftpupgradedialog.h"

#include "device/devicefacade.h"
#include "device/ludevice.h"
#include "widgets/dialog_base.h"
#include "widgets/widget_confirmbox.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>
#include <QtEndian>

#include <cstring>

AutoUpgrade::AutoUpgrade(QWidget *parent)
    : ParamDlg(parent), m_switch(new ComboBox(this)), m_check(new CheckBox(this)),
      m_detect(new QPushButton(QStringLiteral("Detect"), this))
{
    infoLabel()->setText(QStringLiteral("auto Upgrade"));
    setObjectName(QStringLiteral("pageWidget"));
    auto *label = new QLabel(QStringLiteral("AutoUpgrade"), this);
    label->setFixedSize(115, 23);
    m_switch->setFixedSize(135, 23);
    m_check->setText(QStringLiteral("check for update"));
    m_detect->setFixedSize(120, 23);
    auto *row = new QHBoxLayout;
    row->addSpacing(8);
    row->addWidget(label);
    row->addSpacing(20);
    row->addWidget(m_switch);
    row->addStretch();
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->addSpacing(6);
    layout->addWidget(infoLabel());
    layout->addSpacing(20);
    layout->addLayout(row);
    layout->addSpacing(20);
    layout->addWidget(m_check);
    layout->addSpacing(20);
    layout->addWidget(m_detect);
    layout->addStretch();
    connect(m_detect, &QPushButton::clicked, this, &AutoUpgrade::OnDetectBtnClicked);
}

void AutoUpgrade::initPage()
{
    m_switch->clear();
    m_switch->addItems({QStringLiteral("Disable"), QStringLiteral("Enable")});
    m_check->setChecked(false);
}

int AutoUpgrade::readValues(bool defaults)
{
    QByteArray block(RecordSize, '\0');
    // The record starts with its own length as a 32-bit little-endian number, set before the block
    // is passed to the read.
    qToLittleEndian<qint32>(RecordSize, block.data());
    const int result = RemoteConfig::readHeadInto(session(), ParamId, &block, defaults);
    if (result != 0)
        return result;
    // Reached only after a successful read, so a failure leaves the previous record and the
    // controls as they were.
    m_record = block;
    // Byte 4 is the list index: 0 is Disable, 1 is Enable. A larger value, say 7, becomes -1 and
    // selects nothing.
    m_switch->setCurrentIndex(quint8(m_record.at(4)) < 2 ? quint8(m_record.at(4)) : -1);
    m_check->setChecked(m_record.at(5) == 1);
    setPageReady();
    return 0;
}

int AutoUpgrade::setParam()
{
    if (!session() || !deviceInfo())
        return 1;
    qToLittleEndian<qint32>(RecordSize, m_record.data());
    // With nothing selected the index is -1, which is stored as 0, Disable. Only the length and
    // bytes 4 and 5 are replaced; the rest of m_record is written back as it stands.
    m_record[4] = char(qMax(0, m_switch->currentIndex()));
    m_record[5] = char(m_check->isChecked() ? 1 : 0);
    return RemoteConfig::writeParam(session(), ParamId, m_record);
}

void AutoUpgrade::OnDetectBtnClicked()
{
    // The device answers with status report 610, whose upgrade state the
    // connection object hands to the last page that asked.
    if (LUDevice *d = device())
        d->upgradeChecker = this;
    // Sent after the page has registered itself, so that even a quick answer finds it.
    if (session())
        DevSimpleCmd(session(), 610, 890, 0, 0);
}

LUDevice *AutoUpgrade::device() const
{
    // The page keeps no device of its own; it takes the one of the nearest RemoteSetWidget above
    // it, or null when there is none.
    for (QWidget *w = parentWidget(); w; w = w->parentWidget()) {
        if (auto *window = qobject_cast<RemoteSetWidget *>(w))
            return window->device();
    }
    return nullptr;
}

void AutoUpgrade::showUpgradeState(int state)
{
    QString message;
    if (state == 1)
        message = QStringLiteral("New firmware update is available ! Do you want to upgrade?");
    else if (state == 2)
        message = QStringLiteral("Remote upgrading...");
    else
        message = QStringLiteral("The current version is the latest.");
    QPointer<AutoUpgrade> alive(this);
    Dialog_Base box(new Widget_ConfirmBox(message), QStringLiteral("Inform"), this);
    const int result = box.exec();
    // Only state 1 asks a question, so Yes counts only there; in the other states the box just
    // informs.
    if (state == 1 && result == RESULT_YES && alive) {
        if (LUDevice *d = device())
            addFtpUpgradeDevice(d);
    }
}
