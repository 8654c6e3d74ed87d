/*
 * Builds one JSON command, passes it to the library as compact text and keeps the reply both as
 * raw text and as a parsed object. The constructor sets KEY, callers fill PARAM, then send makes
 * the call; replyText and response carry something only after a send that asked for a reply.
 */
#include "rmcommand.h"

#include "core/logcategories.h"
#include "device/second/qrmwin.h"

#include "napi/napi.h"
#include "napi/napijson.h"

#include <cstring>

RmCommand::RmCommand(const char *key)
{
    m_root["KEY"] = key;
}

Json::Value RmCommand::address(const void *p)
{
    return Json::UInt64(reinterpret_cast<quintptr>(p));
}

void RmCommand::setCallback(const void *context)
{
    param()["CALLBACK"] = address(reinterpret_cast<const void *>(&QRMWin::onJsonCallback));
    param()["USERDATA"] = address(context);
}

bool RmCommand::send(uint32_t *handle, int replySize, int32_t *error)
{
    const std::string text = napi::compact(m_root);
    QByteArray buffer;
    if (replySize > 0)
        buffer.fill('\0', replySize);
    if (handle)
        *handle = 0;
    int32_t errorWord = 0;
    const int32_t result = NAPI_JsonCommand(text.c_str(), handle, replySize > 0 ? buffer.data()
                                                                               : nullptr,
                                            replySize, error ? &errorWord : nullptr);
    // Written before the failure return, so the caller learns the error word of a refused command.
    // Without an error pointer the word stays 0 and the result alone decides.
    if (error)
        *error = errorWord;
    if (result != NAPI_OK || errorWord != 0)
        return false;
    if (replySize <= 0)
        return true;
    // The library writes within the buffer; the text ends at its first NUL.
    buffer.resize(int(qstrnlen(buffer.constData(), uint(replySize))));
    m_replyText = buffer;
    // This command's reply is left unparsed; callers read it through replyText.
    if (m_root["KEY"].asString() == "GETDEVTIME")
        return true;
    if (!napi::parseObject(std::string_view(buffer.constData(), size_t(buffer.size())),
                           &m_reply)) {
        qCDebug(lcDevice, "a reply of the second family's library does not parse");
        return false;
    }
    const Json::Value &response = napi::objectMember(m_reply, "RESPONSE");
    if (response.isObject())
        m_response = response;
    return true;
}

int RMInit()
{
    return RmCommand("INIT").send() ? 0 : 1;
}

void RMUninit()
{
    RmCommand("UNINIT").send();
}

void RMSetEncryption(int) {}
