#pragma once

// The command channel of the second family: one JSON command
// {"KEY", "PARAM"} per operation through the family's library, and its
// reply read as JSON. No command text is ever logged (LOGIN carries the
// password).

#include <QByteArray>

#include <json/value.h>

#include <cstdint>

class RmCommand
{
public:
    explicit RmCommand(const char *key);

    Json::Value &param() { return m_root["PARAM"]; }
    // A handle or address as the library's unsigned number.
    static Json::Value address(const void *p);
    // "CALLBACK" (the adapter's library callback) and "USERDATA" (its context).
    void setCallback(const void *context);

    // Sends the command; true when the library accepted it (for "LOGIN"
    // also its error word stayed 0). replySize > 0 asks for a reply, which
    // must parse as a JSON object.
    bool send(uint32_t *handle = nullptr, int replySize = 0, int32_t *error = nullptr);
    // The reply's "RESPONSE", always an object: a missing or malformed one
    // reads as empty, so that its members read as 0.
    const Json::Value &response() const { return m_response; }
    // The reply buffer as text (commands whose reply is not JSON).
    const QByteArray &replyText() const { return m_replyText; }

private:
    Json::Value m_root;
    Json::Value m_reply;
    Json::Value m_response{Json::objectValue};
    QByteArray m_replyText;
};

// Sends "INIT" (0 accepted, 1 not) and "UNINIT".
int RMInit();
void RMUninit();
// The family has no transport encryption setting.
void RMSetEncryption(int flag);
