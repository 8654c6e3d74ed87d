#pragma once

#include <QObject>
#include <QString>

#include <atomic>

class QFileDevice;

// The client's self-update, run in a thread of its own: fetches the update
// INI from the FTP server (FTPS when the server offers it), compares the
// versions, and after the user's yes downloads the installer and its
// detached signature into the download folder. It meets the main window
// only through queued signals; a cancel also reaches a running transfer
// directly (requestCancel), which the blocking transfer checks as it goes.
//
// A server is never trusted with time or space: every transfer ends below
// a minimum rate, past a deadline scaled to the size it announced, and as
// soon as it passes its cap or what it announced. Files are only ever
// created new (never opened where something was planted) in a folder of
// this run's own (mode 0700) unless a download folder is set; that folder
// goes when the run ends, unless it holds an installer to open or to show.
class CAppUpdate : public QObject
{
    Q_OBJECT
public:
    explicit CAppUpdate(QObject *parent = nullptr);
    // Removes the run's own folder unless it holds an installer, and an
    // INI copy not yet read.
    ~CAppUpdate() override;

    void setParams(const QString &host, const QString &user, const QString &password,
                   const QString &localVersion, const QString &localIniPath, int port);
    void setPublicKey(const QByteArray &rawKey) { m_publicKey = rawKey; }
    // Where the INI and the installer are stored; a new private folder in
    // the temporary folder by default.
    void setDownloadFolder(const QString &folder) { m_downloadFolder = folder; }
    // Seconds a stalled or trickling transfer (under kMinRate bytes a
    // second) may go on before it fails; also the wait for a server reply.
    void setStallSeconds(int seconds) { m_stallSeconds = seconds; }
    // The largest installer taken ("update/maxInstallerMB").
    void setMaxInstallerBytes(qint64 bytes) { m_maxInstallerBytes = bytes; }
    // The deadline of a transfer: this, plus the announced size at
    // kDeadlineRate.
    void setDeadlineBaseSeconds(int seconds) { m_deadlineBaseSeconds = seconds; }

    static constexpr qint64 kMinRate = 1024;
    static constexpr qint64 kDeadlineRate = 64 * 1024;
    static constexpr qint64 kDefaultMaxInstallerBytes = qint64(512) << 20;
    // The INI and the listing: small text files.
    static constexpr qint64 kMaxTextBytes = 1 << 20;

    // The four keys of group "Version_Info"; false when the file is missing.
    bool readVersionInfo(const QString &iniPath);
    QString serverVersion() const { return m_serverVersion; }
    QString installerName() const { return m_installerName; }

    // Thread-safe: the transfer in progress ends at its next progress step.
    void requestCancel() { m_cancel = true; }

signals:
    void compareVersionRequest();
    // -1: a newer version is there; 0 to 100: download progress.
    void updateCommandRequest(int command);
    void downloadAppFinishRequest(const QString &installerPath);
    // The download failed after the user said yes; the text says why.
    void updateFailed(const QString &message);
    // The version check is over: newer or not (also after a silent failure).
    void checkEnded(bool newer);

public slots:
    void StartUpdate();
    void StopUpdate();
    void compareVersionResponse();
    void updateOrNotResponse(bool agreed);

private:
    enum class Result { Done, Failed, Cancelled };
    struct Transfer;

    QString url(const QString &remotePath) const;
    // The folder files of this run go to; empty when none can be made.
    QString workFolder();
    // Into `file`, opened for writing and empty; on failure the caller
    // removes it.
    Result fetch(const QString &remotePath, QFileDevice &file, bool reportProgress,
                 qint64 expectedSize, qint64 maxBytes, QString *why);
    // fetch() into a file made new at localPath, removed when it fails.
    Result fetchNew(const QString &remotePath, const QString &localPath, bool reportProgress,
                    qint64 expectedSize, qint64 maxBytes, QString *why);
    qint64 listedSize(const QString &folder, const QString &name);
    void reportProgress(qint64 done, qint64 total);
    void downloadInstaller();
    void fail(const QString &message);

    QString m_host;
    QString m_user;
    QString m_password;
    QString m_localVersion;
    QString m_localIniPath;
    int m_port = 21;
    QString m_installerName;
    QString m_iniName;
    QString m_serverPath;
    QString m_serverVersion;
    QString m_downloadFolder;
    QString m_localIniCopy;
    QString m_ownFolder; // made by this run; removed with it
    bool m_keepOwnFolder = false;
    qint64 m_maxInstallerBytes = kDefaultMaxInstallerBytes;
    int m_deadlineBaseSeconds = 60;
    QByteArray m_publicKey;
    int m_lastPercent = -1;
    qint64 m_installerSize = -1;
    int m_stallSeconds = 30;
    std::atomic<bool> m_cancel{false};
};
