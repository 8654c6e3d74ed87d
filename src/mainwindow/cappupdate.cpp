#include "cappupdate.h"

#include "appupdatecheck.h"

#include "core/languagetable.h"
#include "core/logcategories.h"

#include <QDebug>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QUrl>

#include <curl/curl.h>

#include <algorithm>
#include <memory>

// Texts of the failures the user sees.
namespace {

constexpr int TextTransferFailed = 91000;
constexpr int TextSizeMismatch = 91001;
constexpr int TextCannotSave = 91002;
constexpr int TextBadSignature = 91003;
constexpr int TextBadName = 91004;
constexpr int TextTooSlow = 91006;
constexpr int TextTooLarge = 91007;
constexpr int TextMoreThanAnnounced = 91008;

// curl_global_init is not thread-safe; it runs once before any transfer.
void initCurlOnce()
{
    static const bool done = [] { return curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK; }();
    Q_UNUSED(done)
}

} // namespace

struct CAppUpdate::Transfer
{
    enum class Stop { None, TooLarge, MoreThanAnnounced, TooSlow };

    CAppUpdate *self = nullptr;
    QIODevice *sink = nullptr;
    bool reportProgress = false;
    qint64 expected = -1;
    qint64 maxBytes = 0;
    qint64 received = 0;
    bool writeFailed = false;
    bool probing = false;
    Stop stop = Stop::None;
    QElapsedTimer clock;

    static size_t write(char *data, size_t size, size_t count, void *user)
    {
        auto *t = static_cast<Transfer *>(user);
        const qint64 n = qint64(size * count);
        // Asked for the size only, libcurl hands over header-like lines.
        if (t->probing)
            return size_t(n);
        // Ended at the first byte too many, not after the server is done.
        if (t->expected >= 0 && n > t->expected - t->received) {
            t->stop = Stop::MoreThanAnnounced;
            return 0;
        }
        if (n > t->maxBytes - t->received) {
            t->stop = Stop::TooLarge;
            return 0;
        }
        if (t->sink->write(data, n) != n) {
            t->writeFailed = true;
            return 0;
        }
        t->received += n;
        return size_t(n);
    }

    // Called about once a second even while nothing arrives, so the
    // deadline also ends a server that went silent mid-reply.
    static int progress(void *user, curl_off_t total, curl_off_t done, curl_off_t, curl_off_t)
    {
        auto *t = static_cast<Transfer *>(user);
        if (t->self->m_cancel)
            return 1;
        const qint64 announced = t->expected >= 0 ? t->expected : qint64(total);
        if (announced > t->maxBytes) {
            t->stop = Stop::TooLarge;
            return 1;
        }
        // Scaled to what the server announced, or without an announcement
        // to what it sent: a slow link gets the time a large file needs, a
        // trickle just above the minimum rate does not get for ever.
        const qint64 size = std::max(announced, t->received);
        const qint64 deadlineMs =
            qint64(t->self->m_deadlineBaseSeconds) * 1000 + size * 1000 / kDeadlineRate;
        if (t->clock.elapsed() > deadlineMs) {
            t->stop = Stop::TooSlow;
            return 1;
        }
        if (t->reportProgress)
            t->self->reportProgress(qint64(done), t->expected > 0 ? t->expected : qint64(total));
        return 0;
    }
};

CAppUpdate::CAppUpdate(QObject *parent) : QObject(parent)
{
    connect(this, &CAppUpdate::compareVersionRequest, this, &CAppUpdate::compareVersionResponse);
}

CAppUpdate::~CAppUpdate()
{
    if (!m_localIniCopy.isEmpty())
        QFile::remove(m_localIniCopy);
    if (!m_ownFolder.isEmpty() && !m_keepOwnFolder)
        QDir(m_ownFolder).removeRecursively();
}

QString CAppUpdate::workFolder()
{
    if (!m_downloadFolder.isEmpty())
        return m_downloadFolder;
    if (m_ownFolder.isEmpty()) {
        // A name nobody could have planted, mode 0700: in the shared
        // temporary folder fixed names were open to every local user.
        QTemporaryDir folder(QDir::tempPath() + QStringLiteral("/ocellus-update-XXXXXX"));
        if (!folder.isValid()) {
            qCDebug(lcUpdate) << "client update: no private folder:" << folder.errorString();
            return QString();
        }
        folder.setAutoRemove(false);
        m_ownFolder = folder.path();
    }
    return m_ownFolder;
}

void CAppUpdate::setParams(const QString &host, const QString &user, const QString &password,
                           const QString &localVersion, const QString &localIniPath, int port)
{
    m_host = host;
    m_user = user;
    m_password = password;
    m_localVersion = localVersion;
    m_localIniPath = localIniPath;
    m_port = port;
}

bool CAppUpdate::readVersionInfo(const QString &iniPath)
{
    if (!QFile::exists(iniPath))
        return false;
    QSettings ini(iniPath, QSettings::IniFormat);
    ini.beginGroup(QStringLiteral("Version_Info"));
    m_serverVersion = ini.value(QStringLiteral("version"), QStringLiteral("1.0.0")).toString();
    m_installerName =
        ini.value(QStringLiteral("app_file_name"), QStringLiteral("ocellus-setup.run")).toString();
    m_iniName = ini.value(QStringLiteral("ini_file_name"), QStringLiteral("RUZUpdateCfg.ini")).toString();
    m_serverPath = ini.value(QStringLiteral("server_path"), QStringLiteral("ocellus")).toString();
    return true;
}

QString CAppUpdate::url(const QString &remotePath) const
{
    QUrl u;
    u.setScheme(QStringLiteral("ftp"));
    u.setHost(m_host);
    u.setPort(m_port);
    u.setPath(QLatin1Char('/') + QString(remotePath).replace(QLatin1Char('\\'), QLatin1Char('/')));
    return u.toString(QUrl::FullyEncoded);
}

CAppUpdate::Result CAppUpdate::fetch(const QString &remotePath, QFileDevice &file,
                                     bool reportProgress, qint64 expectedSize, qint64 maxBytes,
                                     QString *why)
{
    initCurlOnce();
    Transfer transfer;
    transfer.self = this;
    transfer.sink = &file;
    transfer.reportProgress = reportProgress;
    transfer.expected = expectedSize;
    transfer.maxBytes = maxBytes;

    std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), curl_easy_cleanup);
    if (!curl) {
        *why = languageText(TextTransferFailed);
        return Result::Failed;
    }
    const QByteArray target = url(remotePath).toUtf8();
    const QByteArray user = m_user.toUtf8();
    const QByteArray password = m_password.toUtf8();
    CURL *c = curl.get();
    curl_easy_setopt(c, CURLOPT_URL, target.constData());
    curl_easy_setopt(c, CURLOPT_USERNAME, user.constData());
    curl_easy_setopt(c, CURLOPT_PASSWORD, password.constData());
    curl_easy_setopt(c, CURLOPT_USE_SSL, long(CURLUSESSL_TRY));
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "ftp,ftps");
    curl_easy_setopt(c, CURLOPT_TRANSFERTEXT, 0L);
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, 10L);
    // Under 1 KB/s for the stall time is a trickle, not a download: at
    // 2 bytes a second the old limit of 1 let a transfer run for ever.
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, long(kMinRate));
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, long(m_stallSeconds));
    curl_easy_setopt(c, CURLOPT_SERVER_RESPONSE_TIMEOUT, long(m_stallSeconds));
    curl_easy_setopt(c, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(maxBytes));
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &Transfer::write);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, &Transfer::progress);
    curl_easy_setopt(c, CURLOPT_XFERINFODATA, &transfer);
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    transfer.clock.start();
    CURLcode code = CURLE_OK;
    // Left to itself, libcurl reads a file only up to the size the server
    // gave in its reply to SIZE and calls that a success: a server sending
    // more than it announced went unnoticed. The size is asked for first,
    // on the same connection, and the file is then read to its real end,
    // which the write callback holds to the announcement.
    if (expectedSize < 0 && !remotePath.endsWith(QLatin1Char('/'))) {
        curl_easy_setopt(c, CURLOPT_NOBODY, 1L);
        transfer.probing = true;
        code = curl_easy_perform(c);
        transfer.probing = false;
        curl_off_t announced = -1;
        if (code == CURLE_OK &&
            curl_easy_getinfo(c, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced) == CURLE_OK &&
            announced >= 0)
            expectedSize = qint64(announced);
        curl_easy_setopt(c, CURLOPT_NOBODY, 0L);
    }
    if (expectedSize > maxBytes) {
        qCDebug(lcUpdate) << "client update:" << remotePath << "announced with" << expectedSize
                          << "bytes";
        *why = languageText(TextTooLarge).arg(maxBytes >> 20);
        return Result::Failed;
    }
    transfer.expected = expectedSize;
    if (code == CURLE_OK) {
        curl_easy_setopt(c, CURLOPT_IGNORE_CONTENT_LENGTH, 1L);
        code = curl_easy_perform(c);
    }
    const bool flushed = file.flush();

    if (m_cancel)
        return Result::Cancelled;
    if (code != CURLE_OK || transfer.writeFailed || !flushed) {
        qCDebug(lcUpdate) << "client update: transfer of" << remotePath
                          << "failed:" << curl_easy_strerror(code) << "after" << transfer.received
                          << "bytes";
        if (transfer.writeFailed || !flushed)
            *why = languageText(TextCannotSave);
        else if (transfer.stop == Transfer::Stop::TooLarge || code == CURLE_FILESIZE_EXCEEDED)
            *why = languageText(TextTooLarge).arg(maxBytes >> 20);
        else if (transfer.stop == Transfer::Stop::MoreThanAnnounced)
            *why = languageText(TextMoreThanAnnounced);
        else if (transfer.stop == Transfer::Stop::TooSlow || code == CURLE_OPERATION_TIMEDOUT)
            *why = languageText(TextTooSlow);
        else if (code == CURLE_PARTIAL_FILE)
            *why = languageText(TextSizeMismatch);
        else
            *why = languageText(TextTransferFailed);
        return Result::Failed;
    }
    if (expectedSize >= 0 && transfer.received != expectedSize) {
        qCDebug(lcUpdate) << "client update: received" << transfer.received << "bytes of"
                          << expectedSize;
        *why = languageText(TextSizeMismatch);
        return Result::Failed;
    }
    return Result::Done;
}

CAppUpdate::Result CAppUpdate::fetchNew(const QString &remotePath, const QString &localPath,
                                        bool reportProgress, qint64 expectedSize, qint64 maxBytes,
                                        QString *why)
{
    QFile file(localPath);
    // Only ever a new file: whatever was there (a file, a link planted to
    // point elsewhere) is neither written through nor replaced.
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        qCDebug(lcUpdate) << "client update: cannot create" << localPath << file.errorString();
        *why = languageText(TextCannotSave);
        return Result::Failed;
    }
    const Result result = fetch(remotePath, file, reportProgress, expectedSize, maxBytes, why);
    file.close();
    if (result != Result::Done)
        file.remove();
    return result;
}

// The size the server's listing gives the file, or -1 when it lists none.
qint64 CAppUpdate::listedSize(const QString &folder, const QString &name)
{
    QByteArray listing;
    {
        QTemporaryFile file(workFolder() + QStringLiteral("/listing-XXXXXX"));
        QString why;
        if (!file.open() ||
            fetch(folder + QLatin1Char('/'), file, false, -1, kMaxTextBytes, &why) != Result::Done)
            return -1;
        file.seek(0);
        listing = file.read(kMaxTextBytes);
    }
    // Unix-style lines: mode, links, owner, group, size, month, day, time
    // or year, then the name.
    for (const QByteArray &rawLine : listing.split('\n')) {
        const QString line = QString::fromUtf8(rawLine).trimmed();
        const QStringList fields = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (fields.size() < 9 || line.startsWith(QLatin1Char('d')))
            continue;
        if (fields.mid(8).join(QLatin1Char(' ')) != name)
            continue;
        bool ok = false;
        const qint64 size = fields.at(4).toLongLong(&ok);
        return ok && size >= 0 ? size : -1;
    }
    return -1;
}

void CAppUpdate::reportProgress(qint64 done, qint64 total)
{
    if (total <= 0)
        return;
    const int percent = int(qBound(qint64(0), done * 100 / total, qint64(100)));
    // 100 is sent only once the file is complete and its size checked.
    if (percent == m_lastPercent || percent == 100)
        return;
    m_lastPercent = percent;
    emit updateCommandRequest(percent);
}

// The check is silent: nobody asked for it, so a failure shows nothing.
void CAppUpdate::StartUpdate()
{
    if (!readVersionInfo(m_localIniPath)) {
        emit checkEnded(false);
        return;
    }
    const QString name = AppUpdateCheck::safeBaseName(m_iniName);
    if (name.isEmpty()) {
        emit checkEnded(false);
        return;
    }
    const QString folder = workFolder();
    QTemporaryFile copy(folder + QStringLiteral("/update-ini-XXXXXX"));
    QString why;
    if (folder.isEmpty() || !copy.open() ||
        fetch(m_serverPath + QStringLiteral("/Windows/") + name, copy, false, -1, kMaxTextBytes,
              &why) != Result::Done) {
        emit checkEnded(false);
        return;
    }
    copy.close();
    copy.setAutoRemove(false); // read and removed by compareVersionResponse
    m_localIniCopy = copy.fileName();
    emit compareVersionRequest();
}

void CAppUpdate::compareVersionResponse()
{
    const bool read = readVersionInfo(m_localIniCopy);
    QFile::remove(m_localIniCopy);
    m_localIniCopy.clear();
    const bool newer = read && AppUpdateCheck::isNewerVersion(m_localVersion, m_serverVersion);
    qCDebug(lcUpdate) << "client update: local version" << m_localVersion << "server version"
                      << m_serverVersion;
    if (newer)
        emit updateCommandRequest(-1);
    else
        qCDebug(lcUpdate) << "client update: none needed";
    emit checkEnded(newer);
}

void CAppUpdate::updateOrNotResponse(bool agreed)
{
    if (!agreed) {
        qCDebug(lcUpdate) << "client update: none needed";
        return;
    }
    // A cancel is final for the run, even one that came before this.
    qCDebug(lcUpdate) << "client update: needed";
    downloadInstaller();
}

void CAppUpdate::downloadInstaller()
{
    const QString name = AppUpdateCheck::safeBaseName(m_installerName);
    if (name.isEmpty()) {
        qCDebug(lcUpdate) << "client update: refused installer name" << m_installerName;
        fail(languageText(TextBadName));
        return;
    }
    const QString folder = m_serverPath + QStringLiteral("/Windows");
    const QString localFolder = workFolder();
    if (localFolder.isEmpty()) {
        fail(languageText(TextCannotSave));
        return;
    }
    m_installerSize = listedSize(folder, name);
    m_lastPercent = -1;
    reportProgress(0, 1);
    const QString local = localFolder + QLatin1Char('/') + name;
    QString why;
    switch (fetchNew(folder + QLatin1Char('/') + name, local, true, m_installerSize,
                     m_maxInstallerBytes, &why)) {
    case Result::Cancelled:
        return;
    case Result::Failed:
        fail(why);
        return;
    case Result::Done:
        break;
    }
    // From here the installer stays: to be opened, or shown as refused.
    m_keepOwnFolder = true;
    const QString signature = AppUpdateCheck::signaturePathOf(local);
    switch (fetchNew(folder + QLatin1Char('/') + name + QStringLiteral(".sig"), signature, false,
                     -1, kMaxTextBytes, &why)) {
    case Result::Cancelled:
        QFile::remove(local);
        m_keepOwnFolder = false;
        return;
    case Result::Failed:
        // Kept, like any installer that does not verify.
        fail(languageText(TextBadSignature).arg(local));
        return;
    case Result::Done:
        break;
    }
    if (!AppUpdateCheck::verifySignature(local, signature, m_publicKey)) {
        fail(languageText(TextBadSignature).arg(local));
        return;
    }
    m_lastPercent = 100;
    emit updateCommandRequest(100);
    emit downloadAppFinishRequest(local);
}

void CAppUpdate::fail(const QString &message)
{
    qCDebug(lcUpdate) << "client update:" << message;
    emit updateFailed(message);
}

void CAppUpdate::StopUpdate()
{
    requestCancel();
}
