#include "cappupdate.h"

#include "appupdatecheck.h"

#include "core/languagetable.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QUrl>

#include <curl/curl.h>

#include <memory>

// Texts of the failures the user sees.
namespace {

constexpr int TextTransferFailed = 91000;
constexpr int TextSizeMismatch = 91001;
constexpr int TextCannotSave = 91002;
constexpr int TextBadSignature = 91003;
constexpr int TextBadName = 91004;

// curl_global_init is not thread-safe; it runs once before any transfer.
void initCurlOnce()
{
    static const bool done = [] { return curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK; }();
    Q_UNUSED(done)
}

} // namespace

struct CAppUpdate::Transfer
{
    CAppUpdate *self = nullptr;
    QIODevice *sink = nullptr;
    bool reportProgress = false;
    qint64 expected = -1;
    qint64 received = 0;
    bool writeFailed = false;

    static size_t write(char *data, size_t size, size_t count, void *user)
    {
        auto *t = static_cast<Transfer *>(user);
        const qint64 n = qint64(size * count);
        if (t->sink->write(data, n) != n) {
            t->writeFailed = true;
            return 0;
        }
        t->received += n;
        return size_t(n);
    }

    static int progress(void *user, curl_off_t total, curl_off_t done, curl_off_t, curl_off_t)
    {
        auto *t = static_cast<Transfer *>(user);
        if (t->self->m_cancel)
            return 1;
        if (t->reportProgress)
            t->self->reportProgress(qint64(done), t->expected > 0 ? t->expected : qint64(total));
        return 0;
    }
};

CAppUpdate::CAppUpdate(QObject *parent) : QObject(parent), m_downloadFolder(QDir::tempPath())
{
    connect(this, &CAppUpdate::compareVersionRequest, this, &CAppUpdate::compareVersionResponse);
}

CAppUpdate::~CAppUpdate() = default;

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

CAppUpdate::Result CAppUpdate::fetch(const QString &remotePath, const QString &localPath,
                                     bool reportProgress, qint64 expectedSize, QString *why)
{
    initCurlOnce();
    QFile file(localPath);
    if (!file.open(QIODevice::WriteOnly)) {
        qDebug() << "client update: cannot write" << localPath;
        *why = languageText(TextCannotSave);
        return Result::Failed;
    }
    Transfer transfer;
    transfer.self = this;
    transfer.sink = &file;
    transfer.reportProgress = reportProgress;
    transfer.expected = expectedSize;

    std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), curl_easy_cleanup);
    if (!curl) {
        file.remove();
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
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, long(m_stallSeconds));
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &Transfer::write);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, &Transfer::progress);
    curl_easy_setopt(c, CURLOPT_XFERINFODATA, &transfer);
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    const CURLcode code = curl_easy_perform(c);
    file.close();

    if (m_cancel) {
        file.remove();
        return Result::Cancelled;
    }
    if (code != CURLE_OK || transfer.writeFailed) {
        qDebug() << "client update: transfer of" << remotePath << "failed:" << curl_easy_strerror(code);
        file.remove();
        if (transfer.writeFailed)
            *why = languageText(TextCannotSave);
        else if (code == CURLE_PARTIAL_FILE)
            *why = languageText(TextSizeMismatch);
        else
            *why = languageText(TextTransferFailed);
        return Result::Failed;
    }
    curl_off_t total = -1;
    curl_easy_getinfo(c, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &total);
    const qint64 expected = expectedSize >= 0 ? expectedSize : qint64(total);
    if (expected >= 0 && transfer.received != expected) {
        qDebug() << "client update: received" << transfer.received << "bytes of" << expected;
        file.remove();
        *why = languageText(TextSizeMismatch);
        return Result::Failed;
    }
    return Result::Done;
}

// The size the server's listing gives the file, or -1 when it lists none.
qint64 CAppUpdate::listedSize(const QString &folder, const QString &name)
{
    QByteArray listing;
    {
        const QString path = m_downloadFolder + QStringLiteral("/.ocellus-update-listing");
        QString why;
        if (fetch(folder + QLatin1Char('/'), path, false, -1, &why) != Result::Done)
            return -1;
        QFile file(path);
        if (file.open(QIODevice::ReadOnly))
            listing = file.read(1 << 20);
        file.remove();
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
    m_localIniCopy = m_downloadFolder + QLatin1Char('/') + name;
    QString why;
    if (fetch(m_serverPath + QStringLiteral("/Windows/") + name, m_localIniCopy, false, -1, &why) !=
        Result::Done) {
        emit checkEnded(false);
        return;
    }
    emit compareVersionRequest();
}

void CAppUpdate::compareVersionResponse()
{
    const bool read = readVersionInfo(m_localIniCopy);
    QFile::remove(m_localIniCopy);
    const bool newer = read && AppUpdateCheck::isNewerVersion(m_localVersion, m_serverVersion);
    qDebug() << "LocalVersion:" << m_localVersion << "ServerVersion:" << m_serverVersion;
    if (newer)
        emit updateCommandRequest(-1);
    else
        qDebug() << "No need update";
    emit checkEnded(newer);
}

void CAppUpdate::updateOrNotResponse(bool agreed)
{
    if (!agreed) {
        qDebug() << "No need update";
        return;
    }
    // A cancel is final for the run, even one that came before this.
    qDebug() << "Need update";
    downloadInstaller();
}

void CAppUpdate::downloadInstaller()
{
    const QString name = AppUpdateCheck::safeBaseName(m_installerName);
    if (name.isEmpty()) {
        qDebug() << "client update: refused installer name" << m_installerName;
        fail(languageText(TextBadName));
        return;
    }
    const QString folder = m_serverPath + QStringLiteral("/Windows");
    m_installerSize = listedSize(folder, name);
    m_lastPercent = -1;
    reportProgress(0, 1);
    const QString local = m_downloadFolder + QLatin1Char('/') + name;
    QString why;
    switch (fetch(folder + QLatin1Char('/') + name, local, true, m_installerSize, &why)) {
    case Result::Cancelled:
        return;
    case Result::Failed:
        fail(why);
        return;
    case Result::Done:
        break;
    }
    const QString signature = AppUpdateCheck::signaturePathOf(local);
    switch (fetch(folder + QLatin1Char('/') + name + QStringLiteral(".sig"), signature, false, -1,
                  &why)) {
    case Result::Cancelled:
        QFile::remove(local);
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
    qDebug() << "client update:" << message;
    emit updateFailed(message);
}

void CAppUpdate::StopUpdate()
{
    requestCancel();
}
