/*
 * Starts firmware upgrades of the device and of chosen cameras, and shows how they go. Each
 * section has its own library handle, where 0 means that nothing runs. A start slot passes the
 * page to the library in the request, and customEvent turns the posted codes into status texts and
 * a progress bar; a final code goes through report to stopSection, which frees the handle for the
 * next start. Most codes don't name a section, so m_deviceSectionRunning, set by the Start button
 * pressed last, decides where they appear.
 */
#include "firmwarepage.h"

#include "remoteconfig/framework/pagerows.h"

#include "remoteconfig/framework/paramwidgets.h"
#include "remoteconfig/framework/remotedeviceinfo.h"

#include "core/editionflags.h"
#include "core/languagetable.h"
#include "core/settings.h"
#include "device/channelstates.h"
#include "device/devicecustomevents.h"
#include "device/devicefacade.h"
#include "widgets/dialog_base.h"
#include "widgets/model_msghelper.h"

#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedLayout>
#include <QToolTip>
#include <QVBoxLayout>

namespace {

// A read-only status line and a progress bar sharing one place 360 wide.
// Its height follows the status line: the style sheet's padding makes a
// line edit a pixel taller than 23, and a 23 high place cut off its frame.
QWidget *progressArea(QWidget *parent, QLineEdit **status, QProgressBar **bar)
{
    auto *area = new QWidget(parent);
    area->setFixedWidth(360);
    // Line and bar sit side by side. During progress customEvent makes them 100 and 260 wide,
    // which fills the 360 of the area; at other times one of them is hidden.
    auto *layout = new QHBoxLayout(area);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    *status = new QLineEdit(area);
    (*status)->setReadOnly(true);
    (*status)->setFixedSize(360, 23);
    *bar = new QProgressBar(area);
    (*bar)->setRange(0, 100);
    (*bar)->setValue(0);
    (*bar)->setFixedSize(360, 23);
    (*bar)->hide();
    layout->addWidget(*status);
    layout->addWidget(*bar);
    layout->addStretch();
    return area;
}

QLabel *rowLabel(int id, QWidget *parent)
{
    auto *label = new QLabel(languageText(id), parent);
    label->setFixedSize(150, 23);
    return label;
}

QPushButton *button(const QString &text, int width, QWidget *parent)
{
    auto *b = new QPushButton(text, parent);
    b->setFixedSize(width, 23);
    return b;
}

QLineEdit *pathField(QWidget *parent)
{
    auto *field = new QLineEdit(parent);
    field->setFixedSize(360, 23);
    return field;
}

// Tells whether the chosen path names a model that fits the camera type. Types other than 1 and 2
// have no marker and never match, which keeps their boxes disabled for a type 5 file.
bool hasMarker(const QString &name, int cameraType)
{
    const auto has = [&name](const char *marker) {
        return name.contains(QLatin1String(marker), Qt::CaseInsensitive);
    };
    if (cameraType == 1)
        return has("PV418") || has("PV416");
    if (cameraType == 2)
        return has("PV50X") || has("PV503");
    return false;
}

} // namespace

FirmwareUpdatePage::FirmwareUpdatePage(QWidget *parent)
    : ParamDlg(parent), m_devicePath(pathField(this)),
      m_deviceStart(button(languageText(116), 124, this)),
      m_stop(button(languageText(117), 124, this)), m_cameraSection(new QWidget(this)),
      m_cameraPath(pathField(m_cameraSection)),
      m_channelGroup(new QGroupBox(m_cameraSection)),
      m_cameraStart(button(languageText(116), 124, m_cameraSection))
{
    infoLabel()->setText(languageText(112));
    // The call also fills m_deviceStatus and m_deviceProgress, which the initialiser list leaves
    // unset, so it must come before they are used. The camera section does the same below.
    QWidget *deviceArea = progressArea(this, &m_deviceStatus, &m_deviceProgress);
    auto *browse = button(languageText(114), 80, this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->addWidget(infoLabel());
    layout->addSpacing(20);
    layout->addLayout(spacedRow({{21, rowLabel(113, this)}, {0, m_devicePath}, {8, browse}}));
    layout->addLayout(spacedRow({{21, rowLabel(115, this)}, {0, deviceArea}}));
    layout->addSpacing(23);
    layout->addLayout(spacedRow({{205, m_deviceStart}, {30, m_stop}}));
    layout->addSpacing(60);

    QWidget *cameraArea = progressArea(m_cameraSection, &m_cameraStatus, &m_cameraProgress);
    auto *cameraBrowse = button(languageText(114), 80, m_cameraSection);
    m_channelGroup->setFixedHeight(120);
    auto *grid = new QGridLayout(m_channelGroup);
    grid->setContentsMargins(2, 2, 2, 2);
    grid->setSpacing(3);
    // All 32 boxes are created once, and initPage hides those the device has no channel for. Index
    // 31 lands in row 3, column 4.
    for (int i = 0; i < MaxCameraChannels; ++i) {
        auto *box = new CheckBox(m_channelGroup);
        box->setText(languageText(1487) + QString::number(i + 1));
        box->setEnabled(false);
        grid->addWidget(box, i / 9, i % 9);
        connect(box, &QCheckBox::clicked, this, &FirmwareUpdatePage::clickCheckbox);
        m_channels[size_t(i)] = box;
    }
    // Stays disabled until clickCheckbox reports a click on a channel box.
    m_cameraStart->setEnabled(false);
    auto *cameraLayout = new QVBoxLayout(m_cameraSection);
    cameraLayout->setContentsMargins(0, 0, 0, 0);
    cameraLayout->addLayout(
        spacedRow({{21, rowLabel(2167, m_cameraSection)}, {0, m_cameraPath}, {8, cameraBrowse}}));
    cameraLayout->addLayout(spacedRow({{21, rowLabel(115, m_cameraSection)}, {0, cameraArea}}));
    cameraLayout->addSpacing(23);
    cameraLayout->addLayout(spacedRow({{21, m_channelGroup}}));
    cameraLayout->addLayout(spacedRow({{21, m_cameraStart}}));
    layout->addWidget(m_cameraSection);
    layout->addStretch();

    connect(browse, &QPushButton::clicked, this, &FirmwareUpdatePage::showfiledialog);
    connect(cameraBrowse, &QPushButton::clicked, this, &FirmwareUpdatePage::showIPCfiledialog);
    connect(m_deviceStart, &QPushButton::clicked, this, &FirmwareUpdatePage::clickedButtonStart);
    connect(m_stop, &QPushButton::clicked, this, &FirmwareUpdatePage::clickedButtonStop);
    connect(m_cameraStart, &QPushButton::clicked, this,
            &FirmwareUpdatePage::IPCclickedButtonStart);
}

void FirmwareUpdatePage::initPage()
{
    m_deviceStart->setEnabled(true);
    m_stop->setEnabled(false);
    m_deviceProgress->setValue(0);
    m_deviceStatus->clear();
    // Camera upgrades need both device type 3 and the edition flag; otherwise the whole section is
    // hidden.
    const bool cameras =
        deviceType() == 3 && Service::getSettings()->editionFlag(EditionFlag::CameraSectionA);
    m_cameraSection->setVisible(cameras);
    // A channel count above 32 is harmless here, because the loop is bound by the array.
    for (int i = 0; i < MaxCameraChannels; ++i)
        m_channels[size_t(i)]->setVisible(cameras && i < channelCount());
}

// Runs a file dialog inside the program's own dialog frame and returns the chosen path. The result
// is empty when the user cancels, and the callers then keep the file chosen before.
QString FirmwareUpdatePage::chooseFile(const QString &start, const QString &filter)
{
    auto *files = new QFileDialog(nullptr, QString(), start, filter);
    Dialog_Base host(files, languageText(119), this);
    host.setFixedSize(600, 400);
    QString chosen;
    // The frame runs the modal loop, not the file dialog, so accepting or rejecting must close the
    // frame or exec would not return.
    connect(files, &QFileDialog::accepted, &host, [&] {
        if (!files->selectedFiles().isEmpty())
            chosen = files->selectedFiles().first();
        host.close();
    });
    connect(files, &QFileDialog::rejected, &host, &QWidget::close);
    host.exec();
    return chosen;
}

void FirmwareUpdatePage::showfiledialog()
{
    const QString path =
        chooseFile(m_deviceFile, languageText(118) + QStringLiteral("(*.sw*  *.SW*)"));
    if (!path.isEmpty())
        chooseDeviceFile(path);
}

void FirmwareUpdatePage::showIPCfiledialog()
{
    const QString path =
        chooseFile(m_cameraFile, languageText(118) + QStringLiteral("(*.img* *.sw* *.SW*)"));
    if (!path.isEmpty())
        chooseCameraFile(path);
}

// The member is the value that counts: paintEvent copies it over the field, so a new path must be
// put in both.
void FirmwareUpdatePage::chooseDeviceFile(const QString &path)
{
    m_deviceFile = path;
    m_devicePath->setText(path);
}

// Remembers the camera file and enables the boxes of the cameras it can be sent to. A type 5 file
// suits protocol 0 cameras whose type has a marker in the path; a type 4 file suits protocol 5
// cameras. For example, PV503.sw enables an online protocol 0 camera of type 2 but not one of type
// 1.
void FirmwareUpdatePage::chooseCameraFile(const QString &path)
{
    m_cameraFile = path;
    m_cameraPath->setText(path);
    const ChannelStates &states = channelStates();
    const int type = cameraUpgradeType(path);
    if (type < 0)
        return; // neither kind of camera file: the boxes stay as they are
    for (int n = 0; n < qMin(channelCount(), int(MaxCameraChannels)); ++n) {
        // A channel without a record, or with its camera offline, stays disabled whatever the file
        // is.
        bool usable = false;
        if (states.hasRecord(n)) {
            const bool online = states.connected(n);
            const int cameraType = states.cameraType(n);
            const quint32 protocol = states.protocol(n);
            usable = online && (type == 5 ? protocol == 0 && hasMarker(path, cameraType)
                                          : protocol == 5);
        }
        m_channels[size_t(n)]->setEnabled(usable);
    }
}

void FirmwareUpdatePage::clickCheckbox()
{
    m_cameraStart->setEnabled(true);
}

int FirmwareUpdatePage::deviceUpgradeType() const
{
    // This bit is tested before the device type, so a type 4 device that has it gets 3 and not 0.
    // Without device information the type alone decides.
    if (deviceInfo() && deviceInfo()->bit(DevInfo::Flags230, 7))
        return 3;
    return deviceType() == 4 ? 0 : 1;
}

// Compares without regard to case, so CAM.IMG gives 4. The .sw test comes first, and a path
// containing both endings gives 5.
int FirmwareUpdatePage::cameraUpgradeType(const QString &path)
{
    if (path.contains(QLatin1String(".sw"), Qt::CaseInsensitive))
        return 5;
    if (path.contains(QLatin1String(".img"), Qt::CaseInsensitive))
        return 4;
    return -1;
}

void FirmwareUpdatePage::refuseStart()
{
    if (Model_MsgHelper *toasts = Service::getMsgHelper())
        toasts->showMessage(QStringLiteral("The upgrade could not be started."));
}

void FirmwareUpdatePage::askForFile(QLineEdit *path)
{
    QToolTip::showText(path->mapToGlobal(QPoint(0, 0)), noFileNote(), path);
}

void FirmwareUpdatePage::clickedButtonStart()
{
    m_deviceSectionRunning = true;
    if (m_devicePath->text().isEmpty())
        askForFile(m_devicePath);
    // A handle that is still held blocks a second start, which would overwrite it and leave the
    // first upgrade with no way to be stopped.
    if (m_devicePath->text().isEmpty() || m_deviceHandle)
        return;
    m_deviceStatus->hide();
    m_deviceProgress->setValue(0);
    m_deviceProgress->show();
    // The request keeps a bare pointer into this array, so the array must live until the start
    // call has returned.
    const QByteArray file = m_devicePath->text().toLocal8Bit();
    const UpgradeRequest request{file.constData(), deviceUpgradeType(), 0, this};
    // Without a session the handle stays 0 and takes the same path as a start the library refused.
    m_deviceHandle = session() ? DevStartRemoteUpgrade(session(), &request) : 0;
    if (!m_deviceHandle) {
        // Nothing runs: Start stays usable and the user learns why.
        refuseStart();
        return;
    }
    // The upgrade runs from here on. The empty status line stands in until the first progress
    // event brings the bar back.
    m_deviceProgress->hide();
    m_deviceStatus->clear();
    m_deviceStatus->show();
    // Stop acts on the device's upgrade alone, so the camera start leaves it untouched.
    m_stop->setEnabled(true);
}

void FirmwareUpdatePage::IPCclickedButtonStart()
{
    m_deviceSectionRunning = false;
    if (m_cameraPath->text().isEmpty())
        askForFile(m_cameraPath);
    if (m_cameraPath->text().isEmpty() || m_cameraHandle)
        return;
    const int type = cameraUpgradeType(m_cameraPath->text());
    // Checked before any widget changes, so a file of neither kind leaves the camera status as it
    // was.
    if (type < 0) {
        refuseStart();
        return;
    }
    m_cameraStatus->hide();
    m_cameraProgress->setValue(0);
    m_cameraProgress->show();
    // Bit n for each ticked channel n below the channel count.
    quint32 mask = 0;
    // Ticks on the boxes labelled 1 and 3 are n 0 and 2 and give mask 5. The limit of 32 keeps
    // both the array index and the shift in range.
    for (int n = 0; n < qMin(channelCount(), int(MaxCameraChannels)); ++n) {
        if (m_channels[size_t(n)]->isChecked())
            mask |= 1u << n;
    }
    const QByteArray file = m_cameraPath->text().toLocal8Bit();
    const UpgradeRequest request{file.constData(), type, 0, this, mask};
    m_cameraHandle = session() ? DevStartRemoteUpgrade(session(), &request) : 0;
    if (!m_cameraHandle) {
        refuseStart();
        return;
    }
    m_cameraProgress->hide();
    m_cameraStatus->clear();
    m_cameraStatus->show();
}

// Used by the Stop button and by each final status. Clearing the handle lets the section start
// again, and it also makes a second call do nothing.
void FirmwareUpdatePage::stopSection(bool device)
{
    // A reference, so that setting it to 0 below clears the member of the chosen section.
    DevLibHandle &handle = device ? m_deviceHandle : m_cameraHandle;
    if (!handle)
        return;
    DevStopRemoteUpgrade(session(), handle);
    handle = 0;
    (device ? m_deviceProgress : m_cameraProgress)->setValue(0);
    if (device)
        m_stop->setEnabled(false);
}

void FirmwareUpdatePage::clickedButtonStop()
{
    stopSection(true);
}

void FirmwareUpdatePage::report(bool device, int textId, bool final)
{
    (device ? m_deviceProgress : m_cameraProgress)->hide();
    QLineEdit *status = device ? m_deviceStatus : m_cameraStatus;
    status->setText(languageText(textId));
    // Progress left the line 100 wide: a final text gets the whole place.
    status->setFixedWidth(360);
    status->show();
    // A final status hands back the upgrade of the section it belongs to,
    // so that a later upgrade of that section can start.
    if (final)
        stopSection(device);
}

void FirmwareUpdatePage::customEvent(QEvent *event)
{
    if (event->type() != QEvent::Type(UpgradeProgressEventType))
        return;
    // The cast relies on the event type tested above, so that test has to stay in front of it.
    const auto *progress = static_cast<QFileEvent *>(event);
    // The codes from 390 up are shared by both sections, and this flag picks the one that shows
    // them.
    const bool active = m_deviceSectionRunning;
    switch (progress->code()) {
    // Codes 0, 1, -1 and -2 go to the camera section whatever the flag says. This one shows its
    // text without a bar, so the line takes the full width.
    case 0:
        m_cameraStatus->setText(languageText(124));
        m_cameraStatus->setFixedWidth(360);
        m_cameraProgress->setFixedWidth(260);
        m_cameraProgress->hide();
        m_cameraStatus->show();
        break;
    // One camera's outcome: the upgrade goes on to the next ticked camera
    // and ends with a code of its own. Handed back here, it was stopped
    // after the first camera, and what the library had already posted of
    // the next one ("Upgrading") could come after the end.
    case 1:
        report(false, 121, false);
        break;
    case -1:
        report(false, 122, false);
        break;
    case -2:
        report(false, 120, false);
        break;
    // The text follows from the code: 390 gives text 120, 392 gives 122 and 393 gives 123. These
    // are final, so report also releases the handle.
    case 390:
    case 392:
    case 393:
        report(active, 120 + progress->code() - 390);
        break;
    case 391: {
        // report sets the plain text first; the note is then added to it, so the two steps can't
        // be swapped.
        report(active, 121);
        QLineEdit *status = active ? m_deviceStatus : m_cameraStatus;
        status->setText(status->text() + u' ' + refusedNote());
        break;
    }
    // Final as well, with texts 125 and 126.
    case 395:
    case 396:
        report(active, 125 + progress->code() - 395);
        break;
    // Progress is the one shared code that leaves the upgrade running: it shows line and bar
    // together and does not call report.
    case 394: {
        QLineEdit *status = active ? m_deviceStatus : m_cameraStatus;
        QProgressBar *bar = active ? m_deviceProgress : m_cameraProgress;
        status->setText(languageText(124));
        status->setFixedWidth(100);
        bar->setFixedWidth(260);
        status->show();
        bar->show();
        bar->setValue(progress->value());
        break;
    }
    // An unknown code changes nothing, and the upgrade keeps its handle.
    default:
        break;
    }
}

// Puts the chosen paths back into the fields, so text typed there lasts only until the page's next
// paint. The comparison avoids setting the text again on each paint.
void FirmwareUpdatePage::paintEvent(QPaintEvent *event)
{
    if (m_devicePath->text() != m_deviceFile)
        m_devicePath->setText(m_deviceFile);
    if (m_cameraPath->text() != m_cameraFile)
        m_cameraPath->setText(m_cameraFile);
    ParamDlg::paintEvent(event);
}
