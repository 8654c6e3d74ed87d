// The main window's side of the client update: the question, the progress
// dialog, a failure's toast, and the close once the installer is there.

#include "window_main.h"

#include "appupdatecheck.h"
#include "cappupdate.h"
#include "cappupdateprogress.h"

#include "core/languagetable.h"
#include "core/settings.h"
#include "core/userprompt.h"
#include "widgets/dialog_base.h"
#include "widgets/widget_confirmbox.h"

#include <QDebug>
#include <QFileInfo>
#include <QProgressBar>
#include <QRegularExpression>
#include <QSettings>
#include <QThread>

#include <algorithm>

Dialog_Base *Window_Main::updateProgressDialog() const
{
    // Null while no progress dialog is open.
    return m_updateProgress.data();
}

void Window_Main::startAppUpdate()
{
    Settings *settings = Service::getSettings();
    const QString localIni =
        QFileInfo(appSettingsFileName()).absolutePath() + QStringLiteral("/RUZUpdateCfg.ini");
    // The server and its account are settings: the local update INI may
    // name the server, "default.ini" holds the account (no code holds it).
    QSettings ini(localIni, QSettings::IniFormat);
    // The local INI wins, then the distributed setting, then the loopback address. The port below
    // follows the same order and ends at 21.
    const QString host =
        ini.value(QStringLiteral("Server/host"),
                  Settings::distValue(QStringLiteral("function-customize/update_host"),
                                      QStringLiteral("127.0.0.1")))
            .toString();
    const int port = ini.value(QStringLiteral("Server/port"),
                               Settings::distValue(QStringLiteral("function-customize/update_port"), 21))
                         .toInt();
    auto *update = new CAppUpdate;
    update->setParams(host,
                      Settings::distValue(QStringLiteral("function-customize/update_user")).toString(),
                      Settings::distValue(QStringLiteral("function-customize/update_password"))
                          .toString(),
                      settings->version, localIni, port);
    update->setPublicKey(AppUpdateCheck::updatePublicKey());
    // The setting counts in MB while the updater takes bytes: shifting right by 20 turns the
    // built-in default into MB, and the shift left below turns the result back. The clamp keeps
    // the value between 1 and 1048576 MB, so a setting of 0 gives 1 MB, or 1048576 bytes, and a
    // huge one cannot overflow the shift.
    const ConfigItem<qint64> maxInstallerMB(QStringLiteral("update/maxInstallerMB"),
                                            CAppUpdate::kDefaultMaxInstallerBytes >> 20);
    update->setMaxInstallerBytes(std::clamp<qint64>(maxInstallerMB.value(), 1, qint64(1) << 20)
                                 << 20);
    startAppUpdate(update);
}

void Window_Main::startAppUpdate(CAppUpdate *update)
{
    // A null update does nothing, and neither does a call while m_update is still set;
    // stopAppUpdate() resets it.
    if (!update || m_update)
        return;
    m_update = update;
    // The connections are made before the thread starts, so no early signal is lost. Qt chooses
    // the delivery at emit time: what the updater emits from its own thread is queued to the
    // window's thread, where these slots may open dialogs.
    connect(update, &CAppUpdate::updateCommandRequest, this, &Window_Main::updateCommandResponse);
    connect(update, &CAppUpdate::downloadAppFinishRequest, this,
            &Window_Main::downloadAppFinishResponse);
    connect(update, &CAppUpdate::updateFailed, this, &Window_Main::updateFailedResponse);
    connect(this, &Window_Main::updateOrNotRequest, update, &CAppUpdate::updateOrNotResponse);
    m_updateThread = new QThread;
    m_updateThread->setObjectName(QStringLiteral("client update"));
    connect(m_updateThread, &QThread::started, update, &CAppUpdate::StartUpdate);
    // The updater lives in the worker thread, so it is deleted as that thread ends and not by the
    // window.
    connect(m_updateThread, &QThread::finished, update, &QObject::deleteLater);
    // Moved before the start, so that StartUpdate runs in the new thread and not in the window's.
    update->moveToThread(m_updateThread);
    m_updateThread->start(QThread::InheritPriority);
}

// A transfer still running is cut at its next step; the thread is waited
// for so nothing writes into the temporary folder after the client.
void Window_Main::stopAppUpdate()
{
    if (!m_updateThread)
        return;
    // The cancel comes first: quit() only ends the thread's event loop, which cannot return while
    // a slot of the updater is still running.
    m_update->requestCancel();
    m_updateThread->quit();
    m_updateThread->wait();
    // Destroying a QThread that still runs aborts the program, so this must stay behind wait().
    delete m_updateThread;
    m_updateThread = nullptr;
    m_update = nullptr; // deleted as its thread finished
}

void Window_Main::updateCommandResponse(int command)
{
    // -1 asks the question below. 0 to 100 is the progress in percent, shown when the dialog is
    // open; other values are ignored.
    if (command != -1) {
        if (m_updateProgress && command >= 0 && command <= 100) {
            if (auto *content = qobject_cast<CAppUpdateProgress *>(m_updateProgress->contentWidget()))
                content->progressBar()->setValue(command);
        }
        return;
    }
    const QString message = QStringLiteral("%1<br>%2</br><br><font color=red>%3</font></br>")
                                .arg(languageText(1354))
                                .arg(languageText(1355))
                                .arg(languageText(1356));
    Dialog_Base question(new Widget_ConfirmBox(message), languageText(1353));
    const bool agreed = question.exec() == RESULT_YES;
    // Sent for a no as well, so the updater learns of either answer.
    emit updateOrNotRequest(agreed);
    if (!agreed)
        return;
    // Progress emitted by the worker is queued, so it is handled after this function returns, when
    // m_updateProgress is already set.
    auto *dialog = new Dialog_Base(new CAppUpdateProgress, languageText(1666));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // Closing the progress dialog by hand counts as a cancel.
    connect(dialog, &Dialog_Base::sendCloseReq, this, &Window_Main::closeUpdateResponse);
    dialog->show();
    m_updateProgress = dialog;
}

void Window_Main::closeUpdateResponse()
{
    m_updateProgress = nullptr;
    if (m_update)
        m_update->requestCancel();
    emit updateOrNotRequest(false);
}

void Window_Main::updateFailedResponse(const QString &message)
{
    if (Dialog_Base *dialog = m_updateProgress) {
        m_updateProgress = nullptr;
        // Disconnected before close(), so that closing from code is not taken for the operator's
        // cancel.
        disconnect(dialog, &Dialog_Base::sendCloseReq, this, &Window_Main::closeUpdateResponse);
        dialog->close();
    }
    // Told even when no progress dialog was open, as with a failure before the question.
    UserPrompt::tell(message);
}

void Window_Main::downloadAppFinishResponse(const QString &installerPath)
{
    if (Dialog_Base *dialog = m_updateProgress) {
        m_updateProgress = nullptr;
        disconnect(dialog, &Dialog_Base::sendCloseReq, this, &Window_Main::closeUpdateResponse);
        dialog->hide();
        dialog->close();
    }
    // Switched off before close() below, so that the exit for the installer is not held up by a
    // question.
    setConfirmClose(false);
    Service::getSettings()->pendingInstallerUrl =
        QStringLiteral("file:///") +
        QString(installerPath).replace(QLatin1Char('\\'), QLatin1Char('/')).remove(QRegularExpression(QStringLiteral("^/+")));
    close();
}
