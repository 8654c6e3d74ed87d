/*
 * Keeps the process-wide tables and settings behind one mutex, and the certificate fingerprints
 * behind a second one with a file of their own. Handles are given out only between a successful
 * init() and release(), which empties the tables and then stops what they held. Lookups return
 * shared pointers, so an object outlives its table entry while a caller uses it. A new fingerprint
 * goes into memory during check(), and flush() then carries it to the file, with one thread
 * writing for all who ask meanwhile.
 */
#include "library.h"

#include "connection.h"
#include "log.h"
#include "stream.h"
#include "transport.h"

#include <openssl/ssl.h>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/file.h>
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
    // release() leaves the context in place, so a later init() reuses it. After a failed creation
    // m_initialized stays false and the next init() tries again.
    if (!m_ssl)
        m_ssl = newClientContext();
    if (!m_ssl)
        return false;
    m_initialized = true;
    return true;
}

void Library::release()
{
    // The tables are swapped into locals so that stopping and joining run without m_mutex. A
    // thread being waited for may itself call into Library, and would block for good if the lock
    // were held here.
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
        // Joining a thread that is not joinable would throw.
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
    // The copy is a snapshot: a later setOption() does not reach callers that already took theirs.
    std::lock_guard lock(m_mutex);
    return m_options;
}

bool Library::setOption(int option, int value)
{
    std::lock_guard lock(m_mutex);
    // Despite its name it accepts whatever is at least min, which is 0 for the retry counts. A
    // refused value leaves the slot as it was: a keep-alive of 9 returns false, 10 is stored.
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
        // The upper bound is tested before the slot is touched, so 65535 is stored and 65536
        // changes nothing.
        return value > 0 && value < 65536 && positive(m_options.searchPort, 1);
    case DODIV_OPT_SEARCH_MS:
        return positive(m_options.searchMs, 1);
    case DODIV_OPT_FRAME_TIMEOUT_MS:
        return positive(m_options.frameTimeoutMs, 10);
    case DODIV_OPT_HELD_MS:
        return positive(m_options.heldMs, 0);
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
        // The pin store locks its own mutex, so these cases leave m_mutex alone and a slow file
        // write does not hold up the other Library calls.
        m_pins.setFile(value);
        return true;
    case DODIV_OPT_FORGET_PIN:
        m_pins.forget(value);
        return true;
    case DODIV_OPT_TRUST_PIN: {
        const std::string text = value;
        // Splits at the first space: "cam:9000 ab12" gives the key "cam:9000" and the fingerprint
        // "ab12". Text without a space is refused.
        const size_t space = text.find(' ');
        return space != std::string::npos &&
               m_pins.trust(text.substr(0, space), text.substr(space + 1));
    }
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
    // The counter is 32 bits wide and wraps from 4294967295 to 0. Zero is skipped because it means
    // "no handle", and numbers still in use are skipped in both tables, as logins and streams
    // share them.
    do {
        handle = m_nextHandle++;
    } while (handle == 0 || m_connections.count(handle) || m_streams.count(handle));
    return handle;
}

DODivHandle Library::add(std::shared_ptr<Connection> connection)
{
    std::lock_guard lock(m_mutex);
    // After release() nothing may enter the tables, since nobody would stop it. Callers must treat
    // 0 as a refusal.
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
    // Moved out and erased under one lock: when two threads stop the same handle, one gets the
    // stream and the other nullptr.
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
    // Finished workers are collected under the lock but joined after it, so no caller waits for a
    // thread while holding m_mutex. They must be joined, because destroying a joinable std::thread
    // ends the process.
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

namespace {

// "host:port fingerprint" lines; malformed ones are skipped.
void readPins(FILE *f, std::map<std::string, std::string> *pins)
{
    char line[512];
    while (std::fgets(line, sizeof line, f)) {
        std::string s(line);
        // Removes "\r" as well, so a file with Windows line ends still passes the length test
        // below.
        while (!s.empty() && (s.back() == '\n' || s.back() == '\r'))
            s.pop_back();
        const auto space = s.find(' ');
        // The fingerprint must be exactly 64 characters: for "cam:9000 " followed by 64 of them
        // the size is 73 and the space is at 8, so 73 - 8 - 1 = 64.
        if (space == std::string::npos || space == 0 || s.size() - space - 1 != 64) {
            if (!s.empty())
                debugLine("malformed line in the fingerprint file ignored");
            continue;
        }
        (*pins)[s.substr(0, space)] = s.substr(space + 1);
    }
}

bool writeAll(int fd, const std::string &content)
{
    size_t done = 0;
    // write() may take only part of the data, so the loop goes on from what was taken. A result of
    // 0 counts as failure, or the loop could spin. Empty content succeeds at once, which happens
    // when the last pin is forgotten.
    while (done < content.size()) {
        const ssize_t n = ::write(fd, content.data() + done, content.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += size_t(n);
    }
    return true;
}

} // namespace

void PinStore::setFile(const std::string &path)
{
    std::lock_guard lock(m_mutex);
    // Nothing is read here; the next check() or forget() loads the file. Pins already in memory
    // stay, except where a line of the file has the same key.
    m_file = path;
    m_loaded = false;
}

void PinStore::loadLocked()
{
    if (m_loaded)
        return;
    // Set before the attempt, so a missing file is not opened again at every check.
    m_loaded = true;
    if (m_file.empty())
        return;
    FILE *f = std::fopen(m_file.c_str(), "re");
    if (!f)
        return;
    readPins(f, &m_pins);
    std::fclose(f);
}

// Under the file's lock: what is stored now, with the changes applied,
// written beside and renamed over (a crash leaves the old or the new file).
// The temporary name is unique: two processes never write into one file.
bool PinStore::writeChanges(const std::string &file, const Changes &changes,
                            std::map<std::string, std::string> *stored) const
{
    // The lock sits on a file beside the real one because rename() replaces the real one: a lock
    // on the replaced file would not stop a process that opens the new one.
    const std::string lockName = file + ".lock";
    const int lockFd = ::open(lockName.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (lockFd < 0)
        return false;
    int locked;
    do {
        locked = ::flock(lockFd, LOCK_EX);
    } while (locked != 0 && errno == EINTR);
    bool ok = locked == 0;
    if (ok) {
        // A file that cannot be opened counts as empty, so the first write creates it.
        if (FILE *f = std::fopen(file.c_str(), "re")) {
            readPins(f, stored);
            std::fclose(f);
        }
        for (const auto &[key, value] : changes) {
            if (value)
                (*stored)[key] = *value;
            else
                stored->erase(key);
        }
        std::string content;
        for (const auto &[key, value] : *stored)
            content += key + " " + value + "\n";
        std::string tmp = file + ".XXXXXX";
        // mkostemp() fills in the X's inside tmp itself. The file is in the target's directory,
        // which keeps the rename within one file system.
        const int fd = ::mkostemp(tmp.data(), O_CLOEXEC);
        ok = fd >= 0;
        if (ok) {
            ok = writeAll(fd, content);
            // The calls stand left of "&& ok" so that they run even after a failed write;
            // otherwise the descriptor would leak. fsync() comes before the rename so that the new
            // name does not point to data not yet on disk.
            ok = ::fsync(fd) == 0 && ok;
            ok = ::close(fd) == 0 && ok;
            if (!ok || std::rename(tmp.c_str(), file.c_str()) != 0) {
                ::unlink(tmp.c_str());
                ok = false;
            }
        }
    }
    ::close(lockFd); // releases the lock
    return ok;
}

// True may also mean that another thread has taken the changes over, not that they are in the file
// already.
bool PinStore::flush()
{
    std::string file;
    {
        std::lock_guard lock(m_mutex);
        // The writer under way takes these changes on its next round.
        if (m_writing)
            return true;
        if (m_file.empty()) {
            m_changes.clear();
            return true;
        }
        m_writing = true;
        file = m_file;
    }
    // Each round writes what gathered during the one before: while one thread writes pin A,
    // another adds pin B and returns, and the next round writes B. The empty test and the clearing
    // of m_writing share one lock, so no change falls between them.
    for (;;) {
        Changes changes;
        {
            std::lock_guard lock(m_mutex);
            if (m_changes.empty() || m_file != file) {
                m_writing = false;
                return true;
            }
            changes.swap(m_changes);
        }
        std::map<std::string, std::string> stored;
        // Runs without m_mutex, so checks in other threads do not wait for the disk.
        const bool ok = writeChanges(file, changes, &stored);
        std::lock_guard lock(m_mutex);
        if (!ok) {
            // Kept for the next write; a change made meanwhile is newer.
            for (auto &[key, value] : changes)
                m_changes.try_emplace(key, std::move(value));
            m_writing = false;
            debugLine("cannot write the fingerprint file; the new pins are kept in memory and "
                      "written with the next one");
            return false;
        }
        // Pins another process stored meanwhile hold here as well.
        for (auto &[key, value] : stored) {
            // A key with a pending change is left out: one forgotten during the write would
            // otherwise come back from the older stored copy.
            if (!m_changes.count(key))
                m_pins.try_emplace(key, std::move(value));
        }
    }
}

PinStore::Check PinStore::check(const std::string &key, const std::string &fingerprint)
{
    Check result;
    bool unstored;
    {
        std::lock_guard lock(m_mutex);
        loadLocked();
        auto it = m_pins.find(key);
        if (it == m_pins.end()) {
            // First use: the fingerprint is accepted and queued for the file. A differing one
            // later never replaces the pin here; that takes trust() or forget().
            m_pins[key] = fingerprint;
            m_changes[key] = fingerprint;
            result = Check::Pinned;
        } else {
            result = it->second == fingerprint ? Check::Matches : Check::Changed;
        }
        // The refused fingerprint is remembered for trust(). A good check drops it, so an outdated
        // refusal cannot be confirmed later.
        if (result == Check::Changed)
            m_refused[key] = fingerprint;
        else
            m_refused.erase(key);
        unstored = !m_changes.empty();
    }
    // Also after a match: a pin that once failed to be written is retried.
    if (unstored)
        flush();
    return result;
}

bool PinStore::refused(const std::string &key, std::string *pinned, std::string *presented)
{
    std::lock_guard lock(m_mutex);
    const auto refusal = m_refused.find(key);
    const auto pin = m_pins.find(key);
    if (refusal == m_refused.end() || pin == m_pins.end())
        return false;
    *pinned = pin->second;
    *presented = refusal->second;
    return true;
}

bool PinStore::trust(const std::string &key, const std::string &fingerprint)
{
    {
        std::lock_guard lock(m_mutex);
        const auto refusal = m_refused.find(key);
        // Only the fingerprint of the last refusal is accepted, character for character; a key
        // that was not refused cannot be pinned this way.
        if (refusal == m_refused.end() || refusal->second != fingerprint)
            return false;
        m_pins[key] = fingerprint;
        m_changes[key] = fingerprint;
        m_refused.erase(refusal);
    }
    flush();
    return true;
}

void PinStore::forget(const std::string &key)
{
    {
        std::lock_guard lock(m_mutex);
        // Loaded first, or a later load would bring the forgotten pin back from the file.
        loadLocked();
        m_refused.erase(key);
        m_pins.erase(key);
        // Recorded even when the key is unknown here, since another process may have stored it in
        // the file.
        m_changes[key] = std::nullopt;
    }
    flush();
}

} // namespace dodiv
