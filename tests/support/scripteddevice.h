#pragma once

// A device played by the test for what the emulator never sends: a reply
// text that fills its block without a terminator, an answer block shorter
// than its fields, a parameter table that announces larger elements than
// the client's records. It speaks the plain protocol on its own thread,
// logs one session in with the given parameter table and device
// information, then runs the script.

#include "dodiv/wire.h"

#include <QByteArray>

#include <atomic>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

class QTcpSocket;

class ScriptedDevice
{
public:
    class Session
    {
    public:
        Session(QTcpSocket *socket, const std::atomic<bool> *released)
            : m_socket(socket), m_released(released)
        {
        }
        // The next message that is not a keep-alive; none when the session
        // ended, nothing came for five seconds or the test let go.
        std::optional<dodiv::wire::Message> read();
        void send(const std::string &frame);
        // Greets the client and reads its login; false when none came.
        bool greet();
        // Accepts the login with the device information and parameter table.
        void acceptLogin(const QByteArray &info,
                         const std::vector<dodiv::wire::ParamDescriptor> &table);
        // Answers each request the way a patient device does until the
        // session ends: parameter queries with the head planted for the id
        // or else zeros of the table's size (its size word set), writes and
        // other requests with success, and remote commands with success and
        // then the block reply() gives.
        void serve(const std::vector<dodiv::wire::ParamDescriptor> &table,
                   const std::function<std::string(uint32_t command)> &reply,
                   const std::map<uint32_t, std::string> &heads = {});

    private:
        QTcpSocket *m_socket;
        const std::atomic<bool> *m_released;
        dodiv::wire::FrameReader m_reader;
    };

    using Script = std::function<void(Session &)>;

    // info: the device-information block sent at login; empty sends zeros.
    ScriptedDevice(std::vector<dodiv::wire::ParamDescriptor> table, Script script,
                   QByteArray info = {});
    ~ScriptedDevice();
    ScriptedDevice(const ScriptedDevice &) = delete;
    ScriptedDevice &operator=(const ScriptedDevice &) = delete;

    quint16 port() const { return m_port; }
    std::atomic<bool> done{false};

private:
    std::thread m_thread;
    std::atomic<bool> m_release{false};
    quint16 m_port = 0;
};
