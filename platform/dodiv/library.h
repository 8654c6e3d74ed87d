#pragma once

// Process-wide state of the library: options, the TLS context, the pinned
// fingerprints and the table of live handles.

#include "dodiv.h"
#include "pacing.h"

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

typedef struct ssl_ctx_st SSL_CTX;

namespace dodiv {

class Connection;
class Stream;

struct Options
{
    int reconnectMs = Pacing::LongestMs;
    int heldMs = Pacing::HeldMs;
    int reconnectTries = 0;
    int loginRetries = 3;
    int connectTimeoutMs = 5000;
    int keepaliveMs = 10000;
    int frameTimeoutMs = 10000;
    int requestTimeoutMs = 10000;
    int replyTimeoutMs = 30000;
    int searchPort = 23456;
    int searchMs = 3000;
    std::string searchAddress = "127.0.0.1";
};

// Certificate fingerprints pinned per "host:port" on first use. A new pin
// is kept in memory at once and written to the file by whichever caller
// finds no write under way, so thousands of first logins do not queue
// behind one another's file writes. Each write takes the file's lock, reads
// what another process stored meanwhile and adds its own changes to it; a
// change that could not be written is kept for the next write.
class PinStore
{
public:
    enum class Check { Pinned, Matches, Changed };

    void setFile(const std::string &path);
    Check check(const std::string &key, const std::string &fingerprint);
    void forget(const std::string &key);
    // The fingerprints of the last refusal of key (a changed certificate),
    // false when it has none.
    bool refused(const std::string &key, std::string *pinned, std::string *presented);
    // Pins the certificate key was refused for, when it is `fingerprint`:
    // the operator trusts what was shown to them, not whatever answers next.
    bool trust(const std::string &key, const std::string &fingerprint);
    // Writes the changes not stored yet; false when some could not be.
    bool flush();

private:
    // A fingerprint pinned, or none for a pin forgotten.
    using Changes = std::map<std::string, std::optional<std::string>>;

    void loadLocked();
    bool writeChanges(const std::string &file, const Changes &changes,
                      std::map<std::string, std::string> *stored) const;

    std::mutex m_mutex;
    std::string m_file;
    bool m_loaded = false;
    bool m_writing = false;
    std::map<std::string, std::string> m_pins;
    // The certificates refused by address, since its last good check.
    std::map<std::string, std::string> m_refused;
    Changes m_changes;
};

class Library
{
public:
    static Library &instance();

    bool init();
    void release();
    bool initialized();

    Options options();
    bool setOption(int option, int value);
    bool setOptionText(int option, const char *value);
    void setEncryption(bool on);
    bool encryption();
    SSL_CTX *sslContext();
    PinStore &pins() { return m_pins; }

    DODivHandle add(std::shared_ptr<Connection> connection);
    std::shared_ptr<Connection> find(DODivHandle handle);
    std::shared_ptr<Connection> take(DODivHandle handle);

    // Media streams share the handle numbers of logins.
    DODivHandle addStream(std::shared_ptr<Stream> stream);
    template <typename T> std::shared_ptr<T> findStream(DODivHandle handle)
    {
        return std::dynamic_pointer_cast<T>(streamOf(handle));
    }
    std::shared_ptr<Stream> takeStream(DODivHandle handle);

    // A LAN search thread that sets done when it ends; joined by release().
    void addWorker(std::thread worker, std::shared_ptr<std::atomic<bool>> done);
    // Set while release() waits for the workers, which then end early.
    bool releasing() const { return m_releasing; }

private:
    std::shared_ptr<Stream> streamOf(DODivHandle handle);
    DODivHandle nextHandleLocked();

    std::mutex m_mutex;
    bool m_initialized = false;
    bool m_encryption = false;
    Options m_options;
    SSL_CTX *m_ssl = nullptr;
    PinStore m_pins;
    uint32_t m_nextHandle = 1;
    std::map<DODivHandle, std::shared_ptr<Connection>> m_connections;
    std::map<DODivHandle, std::shared_ptr<Stream>> m_streams;
    struct Worker
    {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> done;
    };
    std::vector<Worker> m_workers;
    std::atomic<bool> m_releasing{false};
};

} // namespace dodiv
