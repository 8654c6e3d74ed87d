/*
 * Plays one local video file at a time from a playlist and drives the session that the device
 * facade opens for it. openFile, the list and the buttons lead to play(position), which opens the
 * session; the transport, sound, zoom and capture slots then act on that session and its handle,
 * and do nothing without one. A one-second timer carries the played time to the label and slider,
 * and the player's events arrive in customEvent. stop() undoes what play set up and has to run
 * before another file is opened, because play with an open session merely resumes it.
 */
#include "localplayback/widget_menu_openvideo.h"

#include "localplayback/playmodes.h"

#include "core/iconpath.h"
#include "core/languagetable.h"
#include "core/settings.h"
#include "device/devicecustomevents.h"
#include "device/devicefacade.h"
#include "distributor/devmsgdistributor.h"
#include "localrecord/filesearch.h"
#include "mediaui/playbackicons.h"
#include "mediaui/playerwindowcommands.h"
#include "mediaui/widget_video.h"
#include "widgets/dialog_base.h"
#include "widgets/luitemdelegate.h"
#include "widgets/model_msghelper.h"

#include <QDebug>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QSlider>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <cstring>

namespace {

constexpr int PlayValue = 256;
// Open with the surface, start at once and post the player's events.
constexpr qint32 OpenFlags = 0x140;
// customEvent saves a frame as a snapshot when this bit is set in its frame value, and drops the
// frame otherwise.
constexpr unsigned CaptureFrameBit = 0x20;
constexpr int FileToastKind = 1;
constexpr int ToastMs = 3000;
const char *const IdleTime = "00:00:00/00:00:00";

// Holds the one chooser shared by all instances, created on first use. It stays empty until
// setFileChooser is called, and addNewFile takes an empty one as the sign to run defaultChooser.
Widget_Menu_OpenVideo::FileChooser &fileChooser()
{
    static Widget_Menu_OpenVideo::FileChooser chooser;
    return chooser;
}

void toast(const QString &text, int kind = 0)
{
    // Without a helper the message is dropped silently. Kind 0 selects the overload that takes no
    // kind.
    if (Model_MsgHelper *helper = Service::getMsgHelper()) {
        if (kind)
            helper->showMessage(text, kind, ToastMs);
        else
            helper->showMessage(text, ToastMs);
    }
}

QString defaultChooser(const QString &startFolder)
{
    QStringList patterns;
    for (const QString &suffix : FileSearch::videoSuffixes())
        patterns << QStringLiteral("*.") + suffix;
    auto *files = new QFileDialog;
    // The file dialog is placed inside a Dialog_Base as an ordinary widget, which a native system
    // dialog could not be. Its accepted and rejected signals are therefore passed on to the outer
    // dialog, so that exec() returns.
    files->setOption(QFileDialog::DontUseNativeDialog);
    files->setFileMode(QFileDialog::ExistingFile);
    files->setNameFilter(patterns.join(QLatin1Char(' ')));
    files->setDirectory(startFolder);
    files->setItemDelegate(new LuItemDelegate(files));
    Dialog_Base dialog(files, languageText(1081));
    QObject::connect(files, &QFileDialog::accepted, &dialog, &QDialog::accept);
    QObject::connect(files, &QFileDialog::rejected, &dialog, &QDialog::reject);
    // Counts as cancelled only when neither dialog reports acceptance. The caller sees an empty
    // string for that, as for an empty selection.
    if (dialog.exec() == 0 && files->result() != QDialog::Accepted)
        return QString();
    const QStringList chosen = files->selectedFiles();
    return chosen.isEmpty() ? QString() : chosen.first();
}

} // namespace

void Widget_Menu_OpenVideo::setFileChooser(FileChooser chooser)
{
    fileChooser() = std::move(chooser);
}

Widget_Menu_OpenVideo::Widget_Menu_OpenVideo(QWidget *parent)
    : Widget_DialogBase(parent), m_soundWanted(Settings::instance()->autoOpenSound.value())
{
    // The form comes first: updateButtons below writes to the buttons, the slider and the speed
    // label that buildForm creates.
    buildForm();
    m_playTimer = new QTimer(this);
    m_playTimer->setInterval(1000);
    connect(m_playTimer, &QTimer::timeout, this, &Widget_Menu_OpenVideo::OnTimer);
    updateButtons(PlayMode::Stopped);
}

Widget_Menu_OpenVideo::~Widget_Menu_OpenVideo()
{
    // Closes the session while the child widgets still exist. They are destroyed after this body,
    // and stop() still writes to the surface, the slider and the labels.
    stop();
}

void Widget_Menu_OpenVideo::buildForm()
{
    auto tool = [this](const char *name, int tip, const QString &icon) {
        auto *b = new QToolButton(this);
        b->setObjectName(QLatin1String(name));
        b->setToolTip(languageText(tip));
        b->setIconSize(QSize(20, 20));
        // A picture missing from the theme leaves the button's words, not
        // an empty square.
        playback::setButtonIcon(b, icon, languageText(tip));
        return b;
    };
    m_video = new Widget_Video(this);
    m_video->setObjectName(QStringLiteral("widget"));
    m_video->setMinimumSize(704, 470);
    // Lets eventFilter see the mouse on the surface, which is how a zoom area is dragged out.
    m_video->installEventFilter(this);
    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("listWidget"));
    m_list->setMinimumWidth(160);
    m_list->setMaximumWidth(200);
    m_list->setAlternatingRowColors(true);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_buttonPanel = new QFrame(this);
    m_buttonPanel->setObjectName(QStringLiteral("buttonPanel"));
    m_slider = new QSlider(Qt::Horizontal, this);
    m_slider->setObjectName(QStringLiteral("videoSlider"));
    m_slider->setMinimumWidth(330);
    m_slider->setPageStep(1);
    m_slider->setTracking(false);
    // The slider counts in parts of the file's length, not in time: with a scale of 100 one step
    // is one percent, whatever the length.
    m_slider->setRange(0, m_sliderScale);

    m_addRecFile = tool("addRecFile", 1067, QStringLiteral("add16"));
    m_deleteRecFile = tool("deleteRecFile", 1069, QStringLiteral("minus16"));
    m_clearRecFiles = tool("ClearRecFiles", 1070, QStringLiteral("del16"));
    m_showOrHide = new QPushButton(this);
    m_showOrHide->setObjectName(QStringLiteral("showOrHideBtn"));
    m_showOrHide->setToolTip(languageText(1071));
    m_showOrHide->setIcon(QIcon(iconPath(QStringLiteral("show"))));
    m_playBtn = tool("playBtn", 1072, QStringLiteral("mainview-play"));
    m_pauseBtn = tool("pauseBtn", 1073, QStringLiteral("playback-stop"));
    m_stopBtn = tool("stopBtn", 1074, QStringLiteral("playback-exit"));
    m_slowBtn = tool("slowBtn", 1075, playback::backIconName());
    m_fastBtn = tool("fastBtn", 1076, QStringLiteral("playback-forward"));
    m_singleBtn = tool("single_stepBtn", 1077, QStringLiteral("playback-ff"));
    m_zoomBtn = tool("zoomBtn", 1078, QStringLiteral("playback-zoomout"));
    m_captureBtn = tool("captureBtn", 1079, QStringLiteral("playback-capture"));
    m_soundBtn = tool("soundBtn", 1080, QStringLiteral("playback-sound_off"));
    m_speed = new QLabel(this);
    m_speed->setObjectName(QStringLiteral("Speed"));
    m_speed->setFixedWidth(30);
    m_time = new QLabel(QLatin1String(IdleTime), this);
    m_time->setObjectName(QStringLiteral("label"));

    auto *listColumn = new QVBoxLayout;
    listColumn->addWidget(m_list, 1);
    auto *listButtons = new QHBoxLayout;
    listButtons->addWidget(m_addRecFile);
    listButtons->addWidget(m_deleteRecFile);
    listButtons->addWidget(m_clearRecFiles);
    listColumn->addLayout(listButtons);
    auto *top = new QHBoxLayout;
    top->setContentsMargins(0, 0, 0, 0);
    top->addWidget(m_video, 1);
    top->addLayout(listColumn);
    auto *bar = new QHBoxLayout(m_buttonPanel);
    for (QWidget *w : {static_cast<QWidget *>(m_playBtn), static_cast<QWidget *>(m_pauseBtn),
                       static_cast<QWidget *>(m_stopBtn), static_cast<QWidget *>(m_slowBtn),
                       static_cast<QWidget *>(m_fastBtn), static_cast<QWidget *>(m_singleBtn),
                       static_cast<QWidget *>(m_speed), static_cast<QWidget *>(m_slider),
                       static_cast<QWidget *>(m_time), static_cast<QWidget *>(m_zoomBtn),
                       static_cast<QWidget *>(m_captureBtn), static_cast<QWidget *>(m_soundBtn),
                       static_cast<QWidget *>(m_showOrHide)})
        bar->addWidget(w);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addLayout(top, 1);
    column->addWidget(m_buttonPanel);

    // Matches the initial m_listHidden of true. The add button stays visible, so a file can be
    // opened with the list folded away.
    m_list->hide();
    m_deleteRecFile->hide();
    m_clearRecFiles->hide();

    connect(m_addRecFile, &QToolButton::clicked, this, &Widget_Menu_OpenVideo::addNewFile);
    connect(m_deleteRecFile, &QToolButton::clicked, this, &Widget_Menu_OpenVideo::deleteOneItem);
    connect(m_clearRecFiles, &QToolButton::clicked, this, &Widget_Menu_OpenVideo::clearAllItems);
    connect(m_showOrHide, &QPushButton::clicked, this, &Widget_Menu_OpenVideo::hideListWidget);
    connect(m_list, &QListWidget::doubleClicked, this, &Widget_Menu_OpenVideo::itemDoubleClicked);
    // play is overloaded, so the version without an argument has to be picked by name for the
    // connection.
    connect(m_playBtn, &QToolButton::clicked, this, qOverload<>(&Widget_Menu_OpenVideo::play));
    connect(m_pauseBtn, &QToolButton::clicked, this, &Widget_Menu_OpenVideo::pause);
    connect(m_stopBtn, &QToolButton::clicked, this, &Widget_Menu_OpenVideo::stop);
    connect(m_slowBtn, &QToolButton::clicked, this, &Widget_Menu_OpenVideo::slow);
    connect(m_fastBtn, &QToolButton::clicked, this, &Widget_Menu_OpenVideo::fast);
    connect(m_singleBtn, &QToolButton::clicked, this, &Widget_Menu_OpenVideo::single_step);
    connect(m_zoomBtn, &QToolButton::clicked, this, &Widget_Menu_OpenVideo::zoom);
    connect(m_captureBtn, &QToolButton::clicked, this, &Widget_Menu_OpenVideo::capture);
    connect(m_soundBtn, &QToolButton::clicked, this, &Widget_Menu_OpenVideo::sound);
    connect(m_slider, &QSlider::sliderPressed, this, &Widget_Menu_OpenVideo::videoSliderPressed);
    connect(m_slider, &QSlider::sliderReleased, this, &Widget_Menu_OpenVideo::videoSliderReleased);
}

QWidget *Widget_Menu_OpenVideo::videoSurface() const
{
    return m_video;
}

QToolButton *Widget_Menu_OpenVideo::button(const QString &objectName) const
{
    // Finds the button by the object name given in buildForm. An unknown name gives null, and so
    // does "showOrHideBtn", because that one is a QPushButton and not a QToolButton.
    return findChild<QToolButton *>(objectName);
}

QStringList Widget_Menu_OpenVideo::playlist() const
{
    QStringList files;
    // The tool tip holds an item's absolute path, while its text is just the file name. openFile
    // and play rely on the same rule, so a changed tool tip would break both the duplicate check
    // and the playing.
    for (int row = 0; row < m_list->count(); ++row)
        files << m_list->item(row)->toolTip();
    return files;
}

QString Widget_Menu_OpenVideo::currentFile() const
{
    // The path is kept after stop(), so the open session decides whether a file counts as current.
    return m_playSession ? m_currentFilePath : QString();
}

QString Widget_Menu_OpenVideo::timeText() const
{
    return m_time->text();
}

int Widget_Menu_OpenVideo::sliderValue() const
{
    return m_slider->value();
}

int Widget_Menu_OpenVideo::familyOfFile(const QString &path)
{
    // The markers are looked for anywhere in the path and with exact case: "a.rm.264.mp4" gives 1,
    // "a.264.mp4" gives 0.
    for (const char *marker : {".rm.rf.mp4", ".rm.avi.mp4", ".rm.264.mp4"}) {
        if (path.contains(QLatin1String(marker)))
            return 1;
    }
    return 0;
}

QString Widget_Menu_OpenVideo::formatTimes(qint64 elapsedUs, qint64 durationUs)
{
    // Parts of a second are cut off, not rounded. 3,725,000,000 microseconds are 3725 s: 3725 /
    // 3600 = 1, 125 / 60 = 2 and 5 left over, so "01:02:05". The width of 2 is a minimum, and 100
    // hours show three digits.
    auto split = [](qint64 us) {
        const qint64 s = us / 1000000;
        return QStringLiteral("%1:%2:%3")
            .arg(s / 3600, 2, 10, QLatin1Char('0'))
            .arg(s % 3600 / 60, 2, 10, QLatin1Char('0'))
            .arg(s % 60, 2, 10, QLatin1Char('0'));
    };
    return split(elapsedUs) + QLatin1Char('/') + split(durationUs);
}

void Widget_Menu_OpenVideo::openFile(const QString &fileName, qint64 startMicroseconds)
{
    // Has to come before play, which would otherwise resume the old file and ignore the new one.
    // An empty name thus still stops the playback.
    if (m_playSession)
        stop();
    if (fileName.isEmpty())
        return;
    // Paths are compared in absolute form, so a file given once by a relative and once by an
    // absolute path gets a single entry.
    const QString absolute = QFileInfo(fileName).absoluteFilePath();
    QListWidgetItem *item = nullptr;
    for (int row = 0; row < m_list->count() && !item; ++row) {
        if (m_list->item(row)->toolTip() == absolute)
            item = m_list->item(row);
    }
    if (!item) {
        item = new QListWidgetItem(QFileInfo(absolute).fileName(), m_list);
        item->setToolTip(absolute);
    }
    // play takes its file from the list's current item, so the selection must be set first.
    m_list->setCurrentItem(item);
    play(quint64(startMicroseconds));
}

void Widget_Menu_OpenVideo::addNewFile()
{
    // The setting is read only while no folder is remembered. After a successful choice the chosen
    // file's folder is the start for the next one; a cancelled choice leaves it as it was.
    if (m_startFolder.isEmpty())
        m_startFolder = Settings::instance()->videoFolder.value();
    const QString chosen = fileChooser() ? fileChooser()(m_startFolder)
                                         : defaultChooser(m_startFolder);
    if (chosen.isEmpty())
        return;
    openFile(chosen, 0);
    m_startFolder = QFileInfo(chosen).absolutePath();
}

void Widget_Menu_OpenVideo::play()
{
    play(0);
}

void Widget_Menu_OpenVideo::play(quint64 position)
{
    // With a session open this is the way back from pause or a changed speed: normal mode, and the
    // timer that pause() stopped runs again. The position is ignored here.
    if (m_playSession) {
        setMode(PlayMode::Normal);
        if (!m_playTimer->isActive())
            m_playTimer->start();
        return;
    }
    QListWidgetItem *item = m_list->currentItem();
    if (!item)
        return;
    m_playingItem = item;
    m_currentFilePath = item->toolTip();
    if (!QFileInfo::exists(m_currentFilePath)) {
        // takeItem hands the item over to the caller, so it must be deleted here. m_playingItem is
        // cleared with it, or it would point to freed memory.
        delete m_list->takeItem(m_list->row(item));
        m_playingItem = nullptr;
        toast(languageText(1082));
        return;
    }
    m_fileFamily = familyOfFile(m_currentFilePath);

    PlayFileRequest request;
    // Zeroed as a whole, so that fields not set below have a defined value when the request is
    // handed over.
    std::memset(&request, 0, sizeof request);
    request.receiver = this;
    request.userValue = reinterpret_cast<qintptr>(this);
    copyStringToBuffer(request.path, m_currentFilePath, int(sizeof request.path));
    const PreviewWindow window{m_video, 0, OpenFlags, 0};
    QLUFactory *session = DevOpenPlayFile(m_fileFamily, &window, &request);
    if (!session) {
        m_playingItem = nullptr;
        return;
    }
    m_playSession = session;
    // The open call leaves the player's handle in the request. Later calls need it together with
    // the session, so both are stored before anything else is done with the file.
    m_playHandle = request.playerInstance;
    if (position != 0)
        DevSetCurPlayedTime(m_playSession, m_playHandle, qint64(position), 0);
    m_playMode = PlayMode::Normal;
    updateButtons(m_playMode);
    // The surface keeps its own copy of session and handle. stop() must clear them too, or the
    // surface would go on holding a closed session.
    m_video->session = m_playSession;
    m_video->playerInstance = m_playHandle;
    m_video->videoShown = true;
    // closeSound is called even though nothing was opened yet, because it also brings the button
    // and m_soundOn into the off state.
    if (m_soundWanted)
        openSound();
    else
        closeSound();
    m_playingItem->setIcon(QIcon(iconPath(QStringLiteral("mainview-play"))));
    // Values of the former file must not leak into this one. For family 0 the range is read at
    // once, with 0 as the sign of success; for family 1 the length stays 0 until OnTimer fetches
    // it.
    m_fileStart = m_fileEnd = 0;
    m_duration = 0;
    if (m_fileFamily == 0 &&
        DevGetPlayFileTimeRange(m_playSession, m_playHandle, &m_fileStart, &m_fileEnd) == 0)
        m_duration = m_fileEnd - m_fileStart;
    m_playTimer->start();
}

void Widget_Menu_OpenVideo::setMode(int mode)
{
    if (!m_playSession)
        return;
    // The mode is recorded without looking at the result of the device call. slow() and fast()
    // take their next step from this value, and the buttons follow it.
    m_playMode = mode;
    DevSetPlayMode(m_playSession, m_playHandle, m_playMode, PlayValue, 0, 0);
    updateButtons(m_playMode);
}

void Widget_Menu_OpenVideo::pause()
{
    if (!m_playSession)
        return;
    m_playTimer->stop();
    setMode(PlayMode::Paused);
}

void Widget_Menu_OpenVideo::slow()
{
    if (m_playSession)
        setMode(PlayMode::slowStep(m_playMode));
}

void Widget_Menu_OpenVideo::fast()
{
    if (m_playSession)
        setMode(PlayMode::fastStep(m_playMode));
}

void Widget_Menu_OpenVideo::single_step()
{
    if (m_playSession)
        setMode(PlayMode::SingleFrame);
}

void Widget_Menu_OpenVideo::closeSession()
{
    // Needs an open session, which stop() has checked. The file is closed before the logout, and
    // the pointer is cleared last, since a null session is what the other slots test for.
    DevClosePlayFile(m_playSession);
    // The facade leaves the emptied session to its caller.
    DevLogout(m_playSession);
    m_playSession = nullptr;
    m_playHandle = 0;
}

void Widget_Menu_OpenVideo::stop()
{
    if (!m_playSession)
        return;
    // Zoom and sound are ended while the session is still open, as both need it and its handle.
    // zoom() is a toggle, so it may be called only when zoom is on. closeSound leaves
    // m_soundWanted alone, and the next file starts with the user's last choice.
    if (m_zoomOn)
        zoom();
    if (m_soundOn)
        closeSound();
    closeSession();
    // Takes the play mark off the list entry. The item must still exist here, which is why the
    // methods that delete items call stop() first.
    if (m_playingItem)
        m_playingItem->setIcon(QIcon());
    m_playingItem = nullptr;
    m_video->setAttribute(Qt::WA_PaintOnScreen, false);
    m_video->session = nullptr;
    m_video->playerInstance = 0;
    m_video->videoShown = false;
    m_playMode = PlayMode::Stopped;
    m_fileStart = m_fileEnd = m_duration = 0;
    m_playTimer->stop();
    m_time->setText(QLatin1String(IdleTime));
    m_slider->setValue(0);
    updateButtons(PlayMode::Stopped);
    update();
}

void Widget_Menu_OpenVideo::updateButtons(int mode)
{
    auto rest = {static_cast<QWidget *>(m_stopBtn), static_cast<QWidget *>(m_slowBtn),
                 static_cast<QWidget *>(m_fastBtn), static_cast<QWidget *>(m_singleBtn),
                 static_cast<QWidget *>(m_zoomBtn), static_cast<QWidget *>(m_captureBtn),
                 static_cast<QWidget *>(m_soundBtn), static_cast<QWidget *>(m_slider)};
    using PlayerWindowCommands::PlayState;
    // Reduces the play modes to the few states the button rules know. The slow modes, single frame
    // and the fast modes except FastThirtyTwo count as Changed; FastThirtyTwo and anything unknown
    // fall to Other.
    const PlayState state =
        mode == PlayMode::Normal    ? PlayState::Playing
        : mode == PlayMode::Stopped ? PlayState::Stopped
        : mode == PlayMode::Paused  ? PlayState::Paused
        : PlayMode::isSlow(mode) || (PlayMode::isFast(mode) && mode != PlayMode::FastThirtyTwo)
                || mode == PlayMode::SingleFrame
            ? PlayState::Changed
            : PlayState::Other;
    // The list always holds a file to play once the player is open.
    if (const auto buttons = PlayerWindowCommands::transportButtons(state, true)) {
        m_playBtn->setEnabled(buttons->play);
        m_pauseBtn->setEnabled(buttons->pause);
        for (QWidget *w : rest)
            w->setEnabled(buttons->rest);
    }
    m_speed->setText(PlayMode::speedText(mode));
}

void Widget_Menu_OpenVideo::OnTimer()
{
    if (!m_playSession)
        return;
    const qint64 t = DevGetCurPlayedTime(m_playSession, m_playHandle, PlayValue, 0);
    // A time of 0 is taken as no position yet, so label and slider stay as they are for this tick.
    if (t == 0) {
        // The second family reports its length only once it plays.
        if (m_fileFamily == 1) {
            m_fileStart = m_fileEnd = 0;
            DevGetPlayFileTimeRange(m_playSession, m_playHandle, &m_fileStart, &m_fileEnd);
            // Scaled by 1,000,000 because m_duration is held in microseconds, the unit formatTimes
            // divides by.
            m_duration = (m_fileEnd - m_fileStart) * 1000000;
        }
        return;
    }
    // A time before the file's start would give a negative elapsed time, so it is cut to 0.
    const qint64 elapsed = std::max<qint64>(0, t - m_fileStart);
    m_time->setText(formatTimes(elapsed, m_duration));
    // The check avoids a division by zero while the length is unknown. With 90 s elapsed of 360 s
    // the result is 0.25 * 100, so the slider stands at 25.
    if (m_duration != 0)
        m_slider->setValue(int(double(elapsed) / double(m_duration) * m_sliderScale));
}

void Widget_Menu_OpenVideo::videoSliderPressed()
{
    // Otherwise the next tick would set the slider's value while the user is holding the handle.
    // The release starts the timer again.
    m_playTimer->stop();
}

void Widget_Menu_OpenVideo::videoSliderReleased()
{
    if (!m_playSession)
        return;
    // The reverse of the sum in OnTimer: the slider's share of the length is added to the file's
    // start. A value of 25 with a length of 600 s gives the start plus 150 s.
    const auto position =
        qint64(double(m_fileStart) + double(m_slider->value()) / m_sliderScale * double(m_duration));
    DevSetCurPlayedTime(m_playSession, m_playHandle, position, 0);
    m_playTimer->start();
}

void Widget_Menu_OpenVideo::deleteOneItem()
{
    QListWidgetItem *item = m_list->currentItem();
    if (!item)
        return;
    // stop() still touches the playing item's icon, so it has to run before the item is deleted.
    // Removing another entry leaves the playback alone.
    if (item == m_playingItem)
        stop();
    delete m_list->takeItem(m_list->row(item));
}

void Widget_Menu_OpenVideo::clearAllItems()
{
    // clear() deletes the items, so m_playingItem must be let go by stop() beforehand.
    stop();
    m_list->clear();
}

void Widget_Menu_OpenVideo::itemDoubleClicked()
{
    // Without the stop, play would just resume the open file instead of starting the chosen one.
    stop();
    play(0);
}

void Widget_Menu_OpenVideo::hideListWidget()
{
    // The former hidden state is at the same time the new visibility, and it picks the icon for
    // the next click: "hide" once the list is shown.
    const bool wasHidden = m_listHidden;
    m_listHidden = !m_listHidden;
    m_list->setVisible(wasHidden);
    m_deleteRecFile->setVisible(wasHidden);
    m_clearRecFiles->setVisible(wasHidden);
    m_showOrHide->setIcon(
        QIcon(iconPath(wasHidden ? QStringLiteral("hide") : QStringLiteral("show"))));
}

void Widget_Menu_OpenVideo::sound()
{
    if (!m_playSession)
        return;
    const bool wasOn = m_soundOn;
    // The user's choice goes into m_soundWanted as well, which outlasts stop() and decides whether
    // the next file opens with sound.
    m_soundOn = m_soundWanted = !wasOn;
    if (wasOn)
        closeSound();
    else
        openSound();
}

void Widget_Menu_OpenVideo::openSound()
{
    if (!m_playSession)
        return;
    if (DevMsgDistributor *distributor = Service::getDevMsgDistributor()) {
        distributor->openSound(m_playSession, &m_playHandle, 1);
        // The old connection is dropped first, so that repeated opening does not pile up several
        // calls of closeSound for one request. m_soundConnection must hold the latest one, because
        // closeSound disconnects through it.
        disconnect(m_soundConnection);
        m_soundConnection = connect(distributor, &DevMsgDistributor::closeSoundRequest, this,
                                    &Widget_Menu_OpenVideo::closeSound);
    } else {
        DevOpenSound(m_playSession, m_playHandle, 1, 0);
    }
    m_soundOn = true;
    PlayerWindowCommands::showSound(m_soundBtn, true);
}

// Serves the sound button, stop() and the distributor's closeSoundRequest alike. It does not
// change m_soundWanted, so a request from the distributor silences this file without altering the
// choice for the next one.
void Widget_Menu_OpenVideo::closeSound()
{
    if (!m_playSession)
        return;
    PlayerWindowCommands::showSound(m_soundBtn, false);
    DevCloseSound(m_playSession, m_playHandle, 1, 0);
    m_soundOn = false;
    disconnect(m_soundConnection);
}

void Widget_Menu_OpenVideo::zoom()
{
    if (!m_playSession)
        return;
    if (!m_zoomOn) {
        // If zoom cannot be started, m_zoomOn stays false: eventFilter goes on ignoring the mouse,
        // and the next click tries again.
        if (!PlayerWindowCommands::startZoom(m_playSession, m_playHandle, &zoomDrawCallback, this,
                                             m_video))
            return;
        m_zoomOn = true;
        return;
    }
    PlayerWindowCommands::endZoom(m_playSession, m_playHandle, this, m_video);
    // Reset so that the next zoom does not build on the area of this one.
    m_viewArea = ZoomRect();
    m_zoomOn = false;
}

void Widget_Menu_OpenVideo::zoomDrawCallback(QPainter *painter, int32_t, int32_t, void *user,
                                             int32_t, int32_t)
{
    // The callback is static and has no object of its own; user is the pointer that zoom() passed
    // to startZoom.
    if (painter && user)
        static_cast<Widget_Menu_OpenVideo *>(user)->drawSelection(painter);
}

void Widget_Menu_OpenVideo::drawSelection(QPainter *painter) const
{
    // The frame is drawn only during a drag. QRect made from two points includes both corners, so
    // left 10 and right 50 give a width of 41.
    if (!m_dragging)
        return;
    const ZoomRect r = m_selection;
    PlayerWindowCommands::paintSelection(painter,
                                         QRect(QPoint(r.left, r.top), QPoint(r.right, r.bottom)));
}

bool Widget_Menu_OpenVideo::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_video || !m_zoomOn)
        return Widget_DialogBase::eventFilter(watched, event);
    if (event->type() == QEvent::MouseButtonPress) {
        const QPoint p = static_cast<QMouseEvent *>(event)->position().toPoint();
        m_dragging = true;
        m_pressPoint = m_currentPoint = p;
        m_moved = false;
    } else if (event->type() == QEvent::MouseMove && m_dragging) {
        const QPoint p = static_cast<QMouseEvent *>(event)->position().toPoint();
        // Any movement sets m_moved, but the selection is taken over only once the drag reaches
        // MinZoomDrag in one direction. releaseZoom receives both and can tell a plain click from
        // a drag that stayed too short.
        m_moved = true;
        if (std::abs(p.x() - m_pressPoint.x()) >= MinZoomDrag ||
            std::abs(p.y() - m_pressPoint.y()) >= MinZoomDrag) {
            m_currentPoint = p;
            m_selection = {m_pressPoint.x(), m_pressPoint.y(), p.x(), p.y()};
            m_video->update();
        }
    } else if (event->type() == QEvent::MouseButtonRelease && m_dragging) {
        const ZoomRelease r =
            releaseZoom(m_viewArea, m_selection, m_moved, m_video->width(), m_video->height());
        // The resulting area is kept because releaseZoom takes it as input the next time, so one
        // zoom can start from another. The device gets the handed rectangle along with the
        // reference size it is measured against.
        m_viewArea = r.viewArea;
        DevAdjustViewArea(m_playSession, m_playHandle, &r.handed, r.referenceWidth,
                          r.referenceHeight);
        m_dragging = false;
        m_selection = ZoomRect();
        m_video->update();
    }
    // Handled mouse events are passed on to the base class too, rather than being swallowed here.
    return Widget_DialogBase::eventFilter(watched, event);
}

void Widget_Menu_OpenVideo::showCaptureResult(bool ok, const QString &path)
{
    if (ok)
        toast(path, FileToastKind);
    else
        toast(languageText(1083));
}

void Widget_Menu_OpenVideo::capture()
{
    if (!m_playSession)
        return;
    const QString path = FileSearch::capturePathForFile(m_currentFilePath);
    CaptureRequest request;
    std::memset(&request, 0, sizeof request);
    copyStringToBuffer(request.path, path, int(sizeof request.path));
    setCaptureSource(request, PlayValue);
    // An empty path fails before the device is asked, because && stops at the first false part.
    // DevCapture reports success with 0.
    showCaptureResult(!path.isEmpty() && DevCapture(m_playSession, &request, 1, m_playHandle) == 0,
                      path);
}

void Widget_Menu_OpenVideo::customEvent(QEvent *event)
{
    switch (int(event->type())) {
    case PlayStatusEventType:
        // Code 11 ends the playback in the same way as the stop button; other codes are ignored.
        if (static_cast<QConnectEvent *>(event)->code() == 11)
            stop();
        break;
    case RGBImageEventType: {
        auto *frame = static_cast<QRGBImageEvent *>(event);
        if (!(frame->frameValue() & CaptureFrameBit))
            break;
        // m_currentFilePath survives stop(), so a frame that arrives late still gets its name from
        // the file it was taken from, unless another one has been started.
        const QString path = FileSearch::capturePathForFile(m_currentFilePath);
        if (path.isEmpty())
            break;
        // PNG is lossless, so the quality of 100 affects the compression and file size, not the
        // picture.
        showCaptureResult(QPixmap::fromImage(frame->image()).save(path, "PNG", 100), path);
        break;
    }
    case RMDrawRectEventType:
        // The second family's overlay is redrawn on the surface's next paint.
        m_video->update();
        break;
    default:
        break;
    }
}

void Widget_Menu_OpenVideo::closeRsp()
{
    // Playlist, start folder and the sound choice are left in place for the next time the dialog
    // is shown.
    stop();
}
