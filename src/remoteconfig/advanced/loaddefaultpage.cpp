/*
 * Builds a page of category check boxes and turns the ticks into a 12-byte record that setParam
 * writes to the device once the user agrees. The select-all box and the category boxes keep each
 * other in step through selectAll and selectOther, and both pass over hidden boxes. initPage and
 * getParam decide what the device at hand is offered, so they have to run before the ticks mean
 * anything. The camera boxes are separate: setIPCDefault sends their ticks at once as a command,
 * outside the record.
 */
#include "loaddefaultpage.h"

#include "cameraboxes.h"

#include "remoteconfig/framework/paramexchange.h"
#include "remoteconfig/framework/paramwidgets.h"
#include "remoteconfig/framework/remotedeviceinfo.h"

#include "core/editionflags.h"
#include "core/languagetable.h"
#include "core/settings.h"
#include "device/devicefacade.h"
#include "widgets/dialog_base.h"
#include "widgets/widget_confirmbox.h"

#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <QtEndian>


namespace {

constexpr int DefaultsParam = 521;
constexpr int CameraDefaultsCommand = 330;
constexpr int CameraDefaultsTimeoutMs = 10000;
// The order matters: text i labels box i, and setParam stores that box in record byte 4 + i. Text
// 247 at index 1 therefore lands in byte 5.
constexpr int CategoryTexts[LoadDefaultPage::Categories] = {246, 247, 248, 249,
                                                            250, 251, 252, 2164};
// The category of text 2164 (offset 11) and that of text 247 (offset 5).
constexpr int LastCategory = 7;
constexpr int StorageCategory = 1;

} // namespace

LoadDefaultPage::LoadDefaultPage(QWidget *parent)
    : ParamDlg(parent), m_record(RecordSize, '\0'), m_selectAll(new CheckBox(this)),
      m_cameraDefaults(new QPushButton(languageText(2168), this)),
      m_cameraGroup(new QGroupBox(this))
{
    setObjectName(QStringLiteral("pageWidget"));
    infoLabel()->setText(languageText(244));
    m_selectAll->setText(languageText(245));
    auto *frame = new QFrame(this);
    frame->setFrameShape(QFrame::HLine);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->addWidget(infoLabel());
    layout->addWidget(m_selectAll);
    layout->addWidget(frame);
    for (int id : CategoryTexts) {
        auto *box = new CheckBox(this);
        box->setText(languageText(id));
        layout->addWidget(box);
        m_categories.append(box);
        // clicked comes from user action and not from setChecked(), so selectAll and selectOther
        // can set boxes without calling each other.
        connect(box, &QAbstractButton::clicked, this, &LoadDefaultPage::selectOther);
    }
    // Hidden until initPage finds that the device offers this category.
    m_categories[LastCategory]->hide();
    connect(m_selectAll, &QAbstractButton::clicked, this, &LoadDefaultPage::selectAll);

    m_cameraDefaults->setFixedSize(150, 23);
    m_cameraDefaults->setObjectName(QStringLiteral("pushbutton"));
    // Disabled until clickCheckbox hears of a click on a camera box.
    m_cameraDefaults->setEnabled(false);
    m_cameraDefaults->hide();
    connect(m_cameraDefaults, &QPushButton::clicked, this, &LoadDefaultPage::setIPCDefault);
    m_cameras = addCameraBoxes(m_cameraGroup, CameraBoxes);
    for (CheckBox *box : m_cameras)
        connect(box, &QAbstractButton::clicked, this, &LoadDefaultPage::clickCheckbox);
    layout->addWidget(m_cameraDefaults);
    layout->addWidget(m_cameraGroup);
    layout->addStretch();
}

void LoadDefaultPage::detachReplyReceivers()
{
    m_command.detach(session());
}

void LoadDefaultPage::initPage()
{
    const ChannelStates &states = channelStates();
    // There are always 32 boxes; those past the device's channel count are hidden, and the rest
    // can be ticked only for connected channels of a type 3 device.
    for (int i = 0; i < CameraBoxes; ++i) {
        if (i >= channelCount()) {
            m_cameras[i]->hide();
            continue;
        }
        m_cameras[i]->setEnabled(deviceType() == 3 && states.connected(i));
    }
    m_categories[LastCategory]->setVisible(deviceInfo() && deviceInfo()->bit(DevInfo::Flags230, 6) &&
                                           deviceType() == 4);
    const bool cameras =
        deviceType() == 3 && Service::getSettings()->editionFlag(EditionFlag::CameraSectionA);
    m_cameraGroup->setVisible(cameras);
    m_cameraDefaults->setVisible(cameras);
}

// Nothing is read here, so the page is ready at once and the result is 0.
int LoadDefaultPage::getParam()
{
    setPageReady();
    if (deviceType() == 4 && sdCardPageShown() == 0)
        m_categories[StorageCategory]->hide();
    return 0;
}

int LoadDefaultPage::getDefaultParam()
{
    return 0;
}

// Unticking works the same way: every category box, hidden or not, ends up unticked.
void LoadDefaultPage::selectAll()
{
    // A category the device does not offer is never restored by it.
    const bool on = m_selectAll->isChecked();
    for (CheckBox *box : std::as_const(m_categories)) {
        const QSignalBlocker quiet(box);
        box->setChecked(on && !box->isHidden());
    }
}

void LoadDefaultPage::selectOther()
{
    // A hidden box counts as ticked, or select-all could not be reached on a device that lacks a
    // category. isHidden() is used because isVisible() is also false while the page itself is not
    // on show.
    bool all = true;
    for (CheckBox *box : std::as_const(m_categories))
        all = all && (box->isHidden() || box->isChecked());
    const QSignalBlocker quiet(m_selectAll);
    m_selectAll->setChecked(all);
}

void LoadDefaultPage::clickCheckbox()
{
    m_cameraDefaults->setEnabled(true);
}

// Returns 1 with nothing sent when there is no device info or the user declines. With no category
// ticked no question is asked and the record goes out with zero category bytes.
int LoadDefaultPage::setParam()
{
    if (!deviceInfo())
        return 1;
    m_record.fill('\0', RecordSize);
    // The first four bytes hold the record's own length, little-endian. Ticks in boxes 0 and 7
    // give 0C 00 00 00 01 00 00 00 00 00 00 01.
    qToLittleEndian<qint32>(RecordSize, m_record.data());
    for (int i = 0; i < Categories; ++i) {
        const CheckBox *box = m_categories[i];
        // A hidden box may hold a tick from before it was hidden.
        m_record[4 + i] = char(box->isChecked() && !box->isHidden() ? 1 : 0);
    }
    // The device's present values of the ticked categories are lost for
    // good: asked first, as a reboot is.
    if (m_record.mid(4).contains('\x01')) {
        Dialog_Base box(new Widget_ConfirmBox(languageText(94031)), languageText(1631), this);
        if (box.exec() != RESULT_YES)
            return 1;
    }
    return RemoteConfig::writeParam(session(), DefaultsParam, m_record);
}

void LoadDefaultPage::setIPCDefault()
{
    // The count is limited to the boxes that exist, as a device may report more than 32 channels.
    const QByteArray block = cameraMaskBlock(m_cameras, qMin(channelCount(), CameraBoxes));
    m_command.send(session(), CameraDefaultsCommand, block, CameraDefaultsTimeoutMs);
    // No answer is shown: the window does not wait for one.
    m_command.setReplyPending(false);
}

void LoadDefaultPage::customEvent(QEvent *event)
{
    // A reply to the camera command ends here; other events go on to the base class.
    if (m_command.takeReply(event))
        return;
    ParamDlg::customEvent(event);
}
