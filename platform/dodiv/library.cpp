#include "library.h"

#include "connection.h"
#include "log.h"
#include "stream.h"
#include "transport.h"

#include <openssl/ssl.h>

#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace dodiv {

Library &Library::instance()
{
    static Library library;
    return library;
}

bool Library::init()
{
    std::lock_guard lock(m_mutex);
    if (m_initialized)
        return true;
    if (!m_ssl)
        m_ssl = newClientContext();
    if (!m_ssl)
        return false;
    m_initialized = true;
    return true;
}

void Library::release()
{
    std::map<DODivHandle, std::shared_ptr<Connection>> connections;
    std::map<DODivHandle, std::shared_ptr<Stream>> streams;
    std::vector<Worker> workers;
    {
        std::lock_guard lock(m_mutex);
        m_initialized = false;
        connections.swap(m_connections);
        streams.swap(m_streams);
        workers.swap(m_workers);
    }
    m_releasing = true;
    for (auto &[handle, stream] : streams)
        stream->stop();
    for (auto &[handle, connection] : connections)
        connection->stop();
    for (Worker &w : workers) {
        if (w.thread.joinable())
            w.thread.join();
    }
    m_releasing = false;
}

bool Library::initialized()
{
    std::lock_guard lock(m_mutex);
    return m_initialized;
}

Options Library::options()
{
    std::lock_guard lock(m_mutex);
    return m_options;
}

bool Library::setOption(int option, int value)
{
    std::lock_guard lock(m_mutex);
    auto positive = [value](int &slot, int min) {
        if (value < min)
            return false;
        slot = value;
        return true;
    };
    switch (option) {
    case DODIV_OPT_RECONNECT_MS:
        return positive(m_options.reconnectMs, 1);
    case DODIV_OPT_RECONNECT_TRIES:
        return positive(m_options.reconnectTries, 0);
    case DODIV_OPT_LOGIN_RETRIES:
        return positive(m_options.loginRetries, 0);
    case DODIV_OPT_CONNECT_TIMEOUT_MS:
        return positive(m_options.connectTimeoutMs, 1);
    case DODIV_OPT_KEEPALIVE_MS:
        return positive(m_options.keepaliveMs, 10);
    case DODIV_OPT_REQUEST_TIMEOUT_MS:
        return positive(m_options.requestTimeoutMs, 1);
    case DODIV_OPT_REPLY_TIMEOUT_MS:
        return positive(m_options.replyTimeoutMs, 1);
    case DODIV_OPT_SEARCH_PORT:
        return value > 0 && value < 65536 && positive(m_options.searchPort, 1);
    case DODIV_OPT_SEARCH_MS:
        return positive(m_options.searchMs, 1);
    case DODIV_OPT_FRAME_TIMEOUT_MS:
        return positive(m_options.frameTimeoutMs, 10);
    default:
        return false;
    }
}

bool Library::setOptionText(int option, const char *value)
{
    if (!value)
        return false;
    switch (option) {
    case DODIV_OPT_SEARCH_ADDRESS: {
        std::lock_guard lock(m_mutex);
        if (!*value)
            return false;
        m_options.searchAddress = value;
        return true;
    }
    case DODIV_OPT_PIN_STORE:
        m_pins.setFile(value);
        return true;
    case DODIV_OPT_FORGET_PIN:
        m_pins.forget(value);
        return true;
    default:
        return false;
    }
}

void Library::setEncryption(bool on)
{
    std::lock_guard lock(m_mutex);
    m_encryption = on;
}

bool Library::encryption()
{
    std::lock_guard lock(m_mutex);
    return m_encryption;
}

SSL_CTX *Library::sslContext()
{
    std::lock_guard lock(m_mutex);
    return m_ssl;
}

DODivHandle Library::nextHandleLocked()
{
    DODivHandle handle;
    do {
        handle = m_nextHandle++;
    } while (handle == 0 || m_connections.count(handle) || m_streams.count(handle));
    return handle;
}

DODivHandle Library::add(std::shared_ptr<Connection> connection)
{
    std::lock_guard lock(m_mutex);
    if (!m_initialized)
        return 0;
    const DODivHandle handle = nextHandleLocked();
    m_connections[handle] = std::move(connection);
    return handle;
}

DODivHandle Library::addStream(std::shared_ptr<Stream> stream)
{
    std::lock_guard lock(m_mutex);
    if (!m_initialized)
        return 0;
    const DODivHandle handle = nextHandleLocked();
    m_streams[handle] = std::move(stream);
    return handle;
}

std::shared_ptr<Stream> Library::streamOf(DODivHandle handle)
{
    std::lock_guard lock(m_mutex);
    auto it = m_streams.find(handle);
    return it == m_streams.end() ? nullptr : it->second;
}

std::shared_ptr<Stream> Library::takeStream(DODivHandle handle)
{
    std::lock_guard lock(m_mutex);
    auto it = m_streams.find(handle);
    if (it == m_streams.end())
        return nullptr;
    auto stream = std::move(it->second);
    m_streams.erase(it);
    return stream;
}

std::shared_ptr<Connection> Library::find(DODivHandle handle)
{
    std::lock_guard lock(m_mutex);
    auto it = m_connections.find(handle);
    return it == m_connections.end() ? nullptr : it->second;
}

std::shared_ptr<Connection> Library::take(DODivHandle handle)
{
    std::lock_guard lock(m_mutex);
    auto it = m_connections.find(handle);
    if (it == m_connections.end())
        return nullptr;
    auto connection = std::move(it->second);
    m_connections.erase(it);
    return connection;
}

void Library::addWorker(std::thread worker, std::shared_ptr<std::atomic<bool>> done)
{
    std::vector<Worker> finished;
    {
        std::lock_guard lock(m_mutex);
        // Finished searches are reaped here so the list stays short.
        for (auto it = m_workers.begin(); it != m_workers.end();) {
            if (it->done->load()) {
                finished.push_back(std::move(*it));
                it = m_workers.erase(it);
            } else {
                ++it;
            }
        }
        m_workers.push_back(Worker{std::move(worker), std::move(done)});
    }
    for (Worker &w : finished)
        w.thread.join();
}

void PinStore::setFile(const std::string &path)
{
    std::lock_guard lock(m_mutex);
    m_file = path;
    m_loaded = false;
}

void PinStore::loadLocked()
{
    if (m_loaded)
        return;
    m_loaded = true;
    if (m_file.empty())
        return;
    FILE *f = std::fopen(m_file.c_str(), "r");
    if (!f)
        return;
    char line[512];
    while (std::fgets(line, sizeof line, f)) {
        std::string s(line);
        while (!s.empty() && (s.back() == '\n' || s.back() == '\r'))
            s.pop_back();
        const auto space = s.find(' ');
        if (space == std::string::npos || space == 0 || s.size() - space - 1 != 64) {
            if (!s.empty())
                debugLine("malformed line in the fingerprint file ignored");
            continue;
        }
        m_pins[s.substr(0, space)] = s.substr(space + 1);
    }
    std::fclose(f);
}

bool PinStore::saveLocked() const
{
    if (m_file.empty())
        return true;
    // Written beside and renamed over, so a crash leaves the old or the new file.
    const std::string tmp = m_file + ".tmp";
    const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    std::string content;
    for (const auto &[key, value] : m_pins)
        content += key + " " + value + "\n";
    bool ok = ::write(fd, content.data(), content.size()) == ssize_t(content.size());
    ok = ::fsync(fd) == 0 && ok;
    ::close(fd);
    if (!ok || std::rename(tmp.c_str(), m_file.c_str()) != 0) {
        ::unlink(tmp.c_str());
        return false;
    }
    return true;
}

PinStore::Check PinStore::check(const std::string &key, const std::string &fingerprint)
{
    std::lock_guard lock(m_mutex);
    loadLocked();
    auto it = m_pins.find(key);
    if (it == m_pins.end()) {
        m_pins[key] = fingerprint;
        if (!saveLocked())
            debugLine("cannot write the fingerprint file");
        return Check::Pinned;
    }
    return it->second == fingerprint ? Check::Matches : Check::Changed;
}

void PinStore::forget(const std::string &key)
{
    std::lock_guard lock(m_mutex);
    loadLocked();
    if (m_pins.erase(key) && !saveLocked())
        debugLine("cannot write the fingerprint file");
}

} // namespace dodiv
