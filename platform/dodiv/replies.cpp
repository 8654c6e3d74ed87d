/*
 * Turns messages already decoded from the wire into records the library can hand on, or rejects
 * them. Each parser checks the message kind first, then status or nonce, then sizes, and copies
 * only what passed. The login and parameter parsers return nullopt for a reply that does not fit,
 * the search parser false.
 */
#include "replies.h"

#include "log.h"

#include <cstring>

namespace dodiv {

std::optional<LoginReply> parseLoginReply(const wire::Message &reply)
{
    if (reply.kind != wire::LoginReply)
        return std::nullopt;
    LoginReply out;
    // A reply without a status counts as refused, never as a login.
    const uint32_t status = reply.u32Or(wire::TStatus, DODIV_STATUS_REFUSED);
    if (status != 0) {
        // Only these two codes reach the caller as they are; any other failure becomes the general
        // refusal, so callers need not expect unknown numbers.
        out.status = (status == DODIV_STATUS_WRONG_PASSWORD || status == DODIV_STATUS_NO_SUCH_USER)
                         ? status
                         : uint32_t(DODIV_STATUS_REFUSED);
        return out;
    }
    const std::string_view info = reply.bytes(wire::TInfo);
    if (info.size() != sizeof(DODivDeviceInfo) ||
        !wire::decodeParamTable(reply.bytes(wire::TParamTable), &out.table))
        return std::nullopt;
    out.info.assign(info);
    return out;
}

std::optional<ParamData> checkParamReply(const wire::Message &reply, int32_t headSize,
                                         int32_t elementSize)
{
    if (reply.kind != wire::ParamReply || reply.u32Or(wire::TStatus, wire::Failed) != wire::Ok ||
        headSize < 0 || elementSize < 0)
        return std::nullopt;
    ParamData data{std::string(reply.bytes(wire::THead)),
                   std::string(reply.bytes(wire::TElements))};
    // A head that was asked for may be short but not missing, and one not asked for must be
    // absent. With headSize 100, 1 to 100 bytes pass; 0 or 101 fail.
    const bool headOk = headSize > 0 ? !data.head.empty() && data.head.size() <= size_t(headSize)
                                     : data.head.empty();
    // No elements at all is a valid answer. With elementSize 12, 36 bytes are three elements,
    // while 30 bytes are rejected.
    const bool elementsOk =
        elementSize > 0 ? data.elements.size() % size_t(elementSize) == 0 : data.elements.empty();
    if (!headOk || !elementsOk) {
        debugLine("parameter reply of %zu/%zu bytes does not fit %d/%d", data.head.size(),
                  data.elements.size(), headSize, elementSize);
        return std::nullopt;
    }
    // A device with an older, shorter form of the head answers with that
    // form; the caller's record gets zeros after it.
    if (headSize > 0)
        data.head.resize(size_t(headSize), '\0');
    return data;
}

// Takes the array by reference so that N is the field's real width; a text filling the whole field
// loses its last character.
template <size_t N> static void terminate(char (&text)[N])
{
    text[N - 1] = '\0';
}

// Leaves *out untouched when it returns false. The nonce ties an answer to its own probe, so a
// late answer to an earlier search is dropped.
bool parseSearchReply(const wire::Message &reply, std::string_view nonce, DODivSearchRecord *out)
{
    if (reply.kind != wire::SearchReply)
        return false;
    const std::string_view record = reply.bytes(wire::TRecord);
    if (reply.bytes(wire::TNonce) != nonce || record.size() != sizeof(DODivSearchRecord)) {
        debugLine("LAN search answer dropped (record of %zu bytes)", record.size());
        return false;
    }
    std::memcpy(out, record.data(), sizeof *out);
    terminate(out->address);
    terminate(out->netmask);
    terminate(out->gateway);
    terminate(out->address_a);
    terminate(out->address_b);
    terminate(out->second_name);
    terminate(out->version);
    terminate(out->device_type);
    terminate(out->mac);
    terminate(out->p2p_id);
    return true;
}

} // namespace dodiv
