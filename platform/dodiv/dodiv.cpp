// The C functions of the control plane: login, information, parameters,
// commands. Each checks its arguments, then talks to the device through the
// login's connection.

#include "dodiv.h"
#include "dodivwrites.h"

#include "connection.h"
#include "library.h"
#include "log.h"
#include "replies.h"
#include "wire.h"

#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

using namespace dodiv;

namespace {

// Bounds of what a caller may hand over in one request.
constexpr int32_t MaxBlock = 1 << 20;
constexpr int32_t MaxCondition = 64 * 1024;

// A handle of 0 gives nullptr without a lookup. The shared pointer keeps the connection alive for
// the whole call, even when another thread stops the login meanwhile.
std::shared_ptr<Connection> connectionOf(DODivHandle login)
{
    return login ? Library::instance().find(login) : nullptr;
}

// A condition block begins with its own size; nullopt when that size is
// unusable, an empty string when there is no block.
std::optional<std::string> conditionBlock(const void *condition)
{
    if (!condition)
        return std::string();
    // The size word is read before any bound is known, so a block that is not null must hold at
    // least four readable bytes.
    const uint32_t size = wire::readU32(condition);
    // The size counts its own word: 4 is a block with nothing after it, 65536 the largest. A
    // negative size reads as a huge unsigned number and is refused too.
    if (size < 4 || size > uint32_t(MaxCondition))
        return std::nullopt;
    // Built with an explicit length, since a block is binary and may hold zero bytes.
    return std::string(static_cast<const char *>(condition), size);
}

// Zero passes and means that the part is not asked for or not sent. The element count is not
// looked at here, so callers bound the product themselves.
bool sizesUsable(int32_t headSize, int32_t elementSize)
{
    return headSize >= 0 && headSize <= MaxBlock && elementSize >= 0 && elementSize <= MaxBlock;
}

// What a query asks, kept together because the reply is later checked against the same sizes that
// were sent.
struct ParamRequest
{
    uint32_t id;
    uint32_t form;
    int32_t headSize;
    int32_t elementSize;
    uint32_t elementCount;
    // Borrowed from the caller; null when the query has no input word.
    const uint32_t *input;
};

// The returned function holds references to both arguments, so they must live until it has run.
// Callers keep them as locals across the request call.
Connection::Fill paramQueryFill(const ParamRequest &r, const std::string &condition)
{
    return [&r, &condition](wire::Writer &w) {
        w.u32(wire::TParamId, r.id)
            .u32(wire::TForm, r.form)
            .u32(wire::THeadSize, uint32_t(r.headSize))
            .u32(wire::TElementSize, uint32_t(r.elementSize))
            .u32(wire::TElementCount, r.elementCount);
        // The empty string that conditionBlock gives for a null block leaves the tag out
        // altogether.
        if (!condition.empty())
            w.bytes(wire::TCondition, condition);
        // The pointer is tested, not the value, so an input of 0 is still sent.
        if (r.input)
            w.u32(wire::TInput, *r.input);
    };
}

// The data of a parameter reply that fits the sizes asked.
std::optional<ParamData> paramData(const wire::Message &reply, const ParamRequest &r)
{
    // A parameter reply without a status counts as failed and ends here as well. A reply of
    // another kind goes on to the check below, where a rejection leaves a debug line.
    if (reply.kind == wire::ParamReply && reply.u32Or(wire::TStatus, wire::Failed) != wire::Ok)
        return std::nullopt; // refused by the device: no debug line needed
    auto data = checkParamReply(reply, r.headSize, r.elementSize);
    if (!data)
        debugLine("parameter %u: unusable reply", r.id);
    return data;
}

// Sends a parameter query and checks that the reply fits the sizes asked.
std::optional<ParamData> queryParam(DODivHandle login, uint32_t id, uint32_t form,
                                    const void *condition, int32_t headSize, int32_t elementSize,
                                    uint32_t elementCount, const uint32_t *input)
{
    auto connection = connectionOf(login);
    const auto cond = conditionBlock(condition);
    // All arguments are settled before anything is sent: an unknown login, a bad condition size
    // and an unusable part size give the same empty result.
    if (!connection || !cond || !sizesUsable(headSize, elementSize))
        return std::nullopt;
    const ParamRequest request{id, form, headSize, elementSize, elementCount, input};
    auto reply = connection->request(wire::ParamQuery, paramQueryFill(request, *cond));
    if (!reply)
        return std::nullopt;
    return paramData(*reply, request);
}

// Queries in the given form and hands the result out through callbacks, in the caller's thread.
// They run after the whole reply was received and checked, so a failed query calls none. The
// pointers they get lead into a local and are valid only during the callback.
int callbackQuery(DODivHandle login, const DODivParamQuery *q, uint32_t form)
{
    if (!q)
        return 0;
    const auto data = queryParam(login, uint32_t(q->param_id), form, q->condition, q->head_size,
                                 q->element_size, 0, nullptr);
    if (!data)
        return 0;
    if (q->head_size > 0 && q->head_callback)
        q->head_callback(data->head.data(), q->user);
    if (q->element_size > 0 && q->element_callback) {
        // One call for each element: with an element size of 12 and 36 bytes of data, the offsets
        // are 0, 12 and 24. The test for a size above 0 also keeps the step from being 0, which
        // would never end the loop.
        for (size_t pos = 0; pos < data->elements.size(); pos += size_t(q->element_size))
            q->element_callback(data->elements.data() + pos, q->user);
    }
    return 1;
}

// Same query as callbackQuery, but copied into the caller's buffers. A buffer may be null when its
// part is not asked for. Nothing is written to the buffers unless a usable reply came.
int bufferQuery(DODivHandle login, const DODivParamQueryEx *q, uint32_t form)
{
    if (!q || q->element_count < 0 || (q->head_size > 0 && !q->head) ||
        (q->element_size > 0 && q->element_count > 0 && !q->elements))
        return 0;
    // Without an element size the count has no meaning and is sent as 0. A negative size also
    // lands here and is then refused by queryParam.
    const int32_t count = q->element_size > 0 ? q->element_count : 0;
    // Multiplied in 64 bits, because the sizes are not yet bounded at this point: 65536 elements
    // of 65536 bytes would wrap to 0 in 32 bits and pass.
    if (count > 0 && int64_t(count) * q->element_size > int64_t(wire::MaxPayload))
        return 0;
    const auto data = queryParam(login, uint32_t(q->param_id), form, q->condition, q->head_size,
                                 q->element_size, uint32_t(count), nullptr);
    if (!data)
        return 0;
    if (q->head_size > 0)
        std::memcpy(q->head, data->head.data(), size_t(q->head_size));
    if (count > 0) {
        const size_t want = size_t(count) * size_t(q->element_size);
        // The reply may hold fewer or more elements than the buffer. With 4 elements of 8 bytes
        // asked and 24 bytes received, 24 are copied and the last 8 zeroed; anything beyond 32
        // bytes is dropped.
        const size_t got = std::min(want, data->elements.size());
        std::memcpy(q->elements, data->elements.data(), got);
        std::memset(static_cast<char *>(q->elements) + got, 0, want - got);
    }
    return 1;
}

// setParam and DODivPTZControl store the device's status as a plain int without mapping it, so
// both sets of codes must stay equal; a difference stops the build here.
static_assert(int(DODIV_SET_FAILED) == int(wire::Failed) &&
                  int(DODIV_SET_WRONG_SIZE) == int(wire::WrongSize) &&
                  int(DODIV_SET_UNKNOWN_PARAM) == int(wire::UnknownId) &&
                  int(DODIV_SET_NOT_ALLOWED) == int(wire::NotAllowed) &&
                  int(DODIV_SET_BAD_VALUE) == int(wire::BadRequest) &&
                  int(DODIV_SET_UNSUPPORTED) == int(wire::Unsupported),
              "a write's refusal is reported with the device's own code");

// What the calling thread's last parameter write met (DODivLastSetParamStatus).
thread_local int t_lastSetStatus = DODIV_SET_NOT_SENT;

// Common part of both parameter writes. The return value says only whether the device accepted the
// write; t_lastSetStatus tells the cases apart: not sent because of the arguments, offline, no
// reply, or the device's own code.
int setParam(DODivHandle login, uint32_t id, const void *condition, const void *head,
             int32_t headSize, const void *elements, int32_t elementSize, int32_t elementCount)
{
    // Reset first, so that an early return does not leave the result of the thread's previous
    // write standing.
    t_lastSetStatus = DODIV_SET_NOT_SENT;
    auto connection = connectionOf(login);
    if (!connection) {
        t_lastSetStatus = DODIV_SET_OFFLINE;
        return 0;
    }
    const auto cond = conditionBlock(condition);
    if (!cond || elementCount < 0 || !sizesUsable(headSize, elementSize))
        return 0;
    // The list may take at most half of the largest payload. The product is formed in 64 bits:
    // 4096 elements of 1048576 bytes make 2^32, which would wrap to 0 in 32 bits.
    if (elementCount > 0 && (!elements || elementSize <= 0 ||
                             int64_t(elementCount) * elementSize > int64_t(wire::MaxPayload) / 2))
        return 0;
    // Nothing at all is written only as an explicit empty list (elements
    // given, none counted): a list without entries, such as an alarm kit
    // without sensors.
    if (!head && !elementCount && !elements)
        return 0;
    // Asked separately so that an offline login is reported as such and not as a reply time-out. A
    // session that breaks after this test still ends as a time-out below.
    if (!connection->isOnline()) {
        t_lastSetStatus = DODIV_SET_OFFLINE;
        return 0;
    }
    auto reply = connection->request(wire::ParamSet, [&](wire::Writer &w) {
        w.u32(wire::TParamId, id);
        if (!cond->empty())
            w.bytes(wire::TCondition, *cond);
        // The size is used only together with a head; without one the tag is left out.
        if (head)
            w.bytes(wire::THead, head, size_t(headSize));
        // An explicit empty list sends no element tags at all, so the request then carries the
        // parameter, with the condition and head if given.
        if (elementCount > 0) {
            w.u32(wire::TElementSize, uint32_t(elementSize))
                .u32(wire::TElementCount, uint32_t(elementCount))
                .bytes(wire::TElements, elements, size_t(elementCount) * size_t(elementSize));
        }
    });
    // No reply: the device stopped answering, or the connection broke while
    // waiting; whether the device applied the write is not known.
    t_lastSetStatus = reply ? int(Connection::statusOf(*reply)) : DODIV_REPLY_TIMEOUT;
    return t_lastSetStatus == int(wire::Ok) ? 1 : 0;
}

// Words of each PTZ command record; commands outside the table are refused
// because the size of their record is not known.
int ptzWords(int code)
{
    // The caller's record must be as long as its code demands: code 12 has 3 words, so 12 bytes
    // are read, and code 92 has 2, so 8 bytes. Codes 9 and 10 fall in a gap and give 0, which
    // means refused.
    if ((code >= 1 && code <= 8) || (code >= 11 && code <= 16) || code == 21 || code == 51)
        return 3;
    if (code >= 91 && code <= 93)
        return 2;
    return 0;
}

// Writes to a neighbouring ".part" file and renames it over the path, so a reader finds either the
// earlier file or the complete new one. On failure the earlier file stays as it was.
bool writeFileAtomically(const char *path, std::string_view content)
{
    const std::string tmp = std::string(path) + ".part";
    const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    // A short write, as on a full disk, counts as a failure and is not continued.
    bool ok = ::write(fd, content.data(), content.size()) == ssize_t(content.size());
    // close stands first in the condition so that it runs even after a failed write; it can also
    // report a write error that came late.
    ok = ::close(fd) == 0 && ok;
    if (!ok || std::rename(tmp.c_str(), path) != 0) {
        ::unlink(tmp.c_str());
        return false;
    }
    return true;
}

// Common end of both login functions. The login takes the options and the encryption setting as
// they are now, so later changes of them apply to logins started afterwards.
DODivHandle startConnection(ConnectParams params)
{
    Library &lib = Library::instance();
    // Port 0 also stands for a port that paramsOf found too large.
    if (!lib.initialized() || params.host.empty() || params.port == 0)
        return 0;
    auto connection =
        std::make_shared<Connection>(std::move(params), lib.options(), lib.encryption());
    // Registered before it starts, so the handle is already known when the first round runs on the
    // loop. If the start fails, the entry is taken out again and the caller gets 0.
    const DODivHandle handle = lib.add(connection);
    if (handle && !connection->start()) {
        debugLine("login to %s:%u not started: no descriptor or thread left",
                  connection->host().c_str(), unsigned(connection->port()));
        lib.take(handle);
        return 0;
    }
    return handle;
}

// A template because the plain and the extended parameter structs share these field names. Strings
// are copied, so the caller may free its own after the call; user_data is kept as a bare pointer.
template <typename P> ConnectParams paramsOf(const P *p)
{
    ConnectParams params;
    // Null strings become empty. An empty address is refused later by startConnection, while an
    // empty user or password goes through.
    params.host = p->address ? p->address : "";
    // A port too large becomes 0 and is refused. A bare cast would turn 65537 into port 1.
    params.port = p->port <= 0xffff ? uint16_t(p->port) : 0;
    params.user = p->user ? p->user : "";
    params.password = p->password ? p->password : "";
    params.reconnect = p->reconnect != 0;
    params.addressKind = p->address_kind;
    params.userData = p->user_data;
    params.alarmCallback = p->alarm_callback;
    params.statusCallback = p->status_callback;
    return params;
}

} // namespace

extern "C" {

int DODivInit(void)
{
    return Library::instance().init() ? 1 : 0;
}

void DODivRelease(void)
{
    Library::instance().release();
}

// Any value but 0 turns it on. A login reads the setting when it is created, so this has to be
// called before the login starts.
void DODivSetEncription(unsigned char flag)
{
    Library::instance().setEncryption(flag != 0);
}

int DODivSetOption(int option, int value)
{
    return Library::instance().setOption(option, value) ? 1 : 0;
}

int DODivSetOptionText(int option, const char *value)
{
    return Library::instance().setOptionText(option, value) ? 1 : 0;
}

// Fills both buffers or neither. Each must have room for the terminating zero: a text of 64
// characters needs a size of at least 65.
int DODivRefusedCertificate(const char *hostPort, char *pinned, int pinnedSize, char *presented,
                            int presentedSize)
{
    std::string was, shown;
    if (!hostPort || !pinned || !presented ||
        !Library::instance().pins().refused(hostPort, &was, &shown) ||
        pinnedSize <= int(was.size()) || presentedSize <= int(shown.size()))
        return 0;
    std::memcpy(pinned, was.c_str(), was.size() + 1);
    std::memcpy(presented, shown.c_str(), shown.size() + 1);
    return 1;
}

DODivHandle DODivConnectionStart(const DODivConnectParam *param)
{
    return param ? startConnection(paramsOf(param)) : 0;
}

DODivHandle DODivConnectionStartEx(const DODivConnectParamEx *param)
{
    if (!param)
        return 0;
    ConnectParams params = paramsOf(param);
    params.strictLogin = param->strict_login;
    params.loginMode = param->login_mode;
    return startConnection(std::move(params));
}

void DODivConnectionStop(DODivHandle *login)
{
    if (!login || !*login)
        return;
    // The handle is taken out of the library before the stop, so new calls with it no longer find
    // the login, and the caller's variable is zeroed, which makes a repeated call do nothing. The
    // local pointer keeps the connection alive until stop() has returned.
    auto connection = Library::instance().take(*login);
    *login = 0;
    if (connection)
        connection->stop();
}

int DODivGetDevInfo(DODivHandle login, void *buffer, int size)
{
    auto connection = connectionOf(login);
    return connection && connection->deviceInfo(buffer, size) ? 1 : 0;
}

int DODivQueryParam(DODivHandle login, const DODivParamQuery *query)
{
    return callbackQuery(login, query, wire::Current);
}

int DODivQueryParamEx(DODivHandle login, const DODivParamQueryEx *query)
{
    return bufferQuery(login, query, wire::Current);
}

// Returns 1 once the query is sent; the callback then runs on the login's loop, with a null head
// if the device refused, no reply came in time or the session was lost. After a return of 0 it is
// not called.
int DODivQueryParamHeadNoWait(DODivHandle login, int32_t param_id, const void *condition,
                              int32_t head_size, DODivParamHeadCallback callback, void *user)
{
    auto connection = connectionOf(login);
    const auto cond = conditionBlock(condition);
    if (!connection || !cond || !callback || head_size <= 0 || !sizesUsable(head_size, 0))
        return 0;
    const ParamRequest request{uint32_t(param_id), wire::Current, head_size, 0, 0, nullptr};
    return connection->requestAsync(
               wire::ParamQuery, paramQueryFill(request, *cond), 0,
               [request, callback, user](const wire::Message *reply) {
                   // The request is captured by value because this runs after the function has
                   // returned and its locals are gone. The head pointer is valid only during the
                   // callback, and the size is passed along even when the head is null.
                   const auto data = reply ? paramData(*reply, request) : std::nullopt;
                   callback(int32_t(request.id), data ? data->head.data() : nullptr,
                            request.headSize, user);
               })
               ? 1
               : 0;
}

int DODivQueryDefaultParam(DODivHandle login, const DODivParamQuery *query, int kind)
{
    (void)kind; // every kind asks for the factory defaults
    return callbackQuery(login, query, wire::Default);
}

int DODivQueryDefaultParamEx(DODivHandle login, const DODivParamQueryEx *query, int kind)
{
    (void)kind;
    return bufferQuery(login, query, wire::Default);
}

int DODivQueryTemporaryParam(DODivHandle login, const DODivTemporaryQuery *query)
{
    // Such a query has no head, so without an element size nothing would be asked; the size is
    // also the step of the loop below.
    if (!query || query->element_size <= 0)
        return 0;
    const auto data = queryParam(login, uint32_t(query->param_id), wire::Temporary,
                                 query->condition, 0, query->element_size, 0, query->input);
    if (!data)
        return 0;
    // Without a callback the return value still tells whether a usable reply came.
    if (query->element_callback) {
        for (size_t pos = 0; pos < data->elements.size(); pos += size_t(query->element_size))
            query->element_callback(data->elements.data() + pos, query->user);
    }
    return 1;
}

// The status belongs to the calling thread, so it must be read in the thread that made the write
// and before its next one. A PTZ command that was sent sets it too.
int DODivLastSetParamStatus(void)
{
    return t_lastSetStatus;
}

int DODivSetParam(DODivHandle login, const DODivParamSet *request)
{
    t_lastSetStatus = DODIV_SET_NOT_SENT;
    if (!request)
        return 0;
    int32_t headSize = 0;
    if (request->head) {
        // The head begins with its own size, as a condition does: a first word of 40 sends 40
        // bytes, that word included. A word of 2^31 or more turns negative and is refused below.
        headSize = int32_t(wire::readU32(request->head));
        if (headSize < 4 || headSize > MaxBlock)
            return 0;
    }
    int32_t elementSize = 0;
    if (request->element_count > 0) {
        // The element size belongs to the parameter; the device told it at login.
        auto connection = connectionOf(login);
        // Without an entry for the parameter the element size is unknown and nothing is sent; the
        // status then stays at "not sent".
        const auto d =
            connection ? connection->descriptor(uint32_t(request->param_id)) : std::nullopt;
        if (!d || d->elementSize == 0)
            return 0;
        elementSize = int32_t(d->elementSize);
    }
    // The elements pointer is passed on even with a count of 0, since setParam takes that as an
    // explicit empty list.
    return setParam(login, uint32_t(request->param_id), nullptr, request->head, headSize,
                    request->elements, elementSize, request->element_count);
}

// Unlike DODivSetParam, the caller gives both sizes and may add a condition. A head with size 0 is
// treated as absent, and a negative size is refused in setParam.
int DODivSetParamEx(DODivHandle login, const DODivParamSetEx *request)
{
    t_lastSetStatus = DODIV_SET_NOT_SENT;
    if (!request || (request->head_size > 0 && !request->head))
        return 0;
    return setParam(login, uint32_t(request->param_id), request->condition,
                    request->head_size > 0 ? request->head : nullptr, request->head_size,
                    request->elements, request->element_size, request->element_count);
}

// A simple command's request: its four words.
static Connection::Fill simpleCommandFill(const DODivSimpleCommand &command)
{
    // The command is captured by value, so the function does not depend on the caller's struct
    // staying alive. Negative fields keep their bits: -1 goes out as 0xFFFFFFFF.
    return [command](wire::Writer &w) {
        char words[16];
        wire::writeU32(words, uint32_t(command.command));
        wire::writeU32(words + 4, uint32_t(command.argument));
        wire::writeU32(words + 8, uint32_t(command.value1));
        wire::writeU32(words + 12, uint32_t(command.value2));
        w.bytes(wire::TWords, words, sizeof words);
    };
}

int DODivSimpleCmd(DODivHandle login, const DODivSimpleCommand *command)
{
    auto connection = connectionOf(login);
    if (!connection || !command)
        return 0;
    auto reply = connection->request(wire::SimpleCmd, simpleCommandFill(*command));
    // A missing reply counts as failed, so 0 does not tell a refusal from a time-out.
    return Connection::statusOf(reply) == wire::Ok ? 1 : 0;
}

int DODivRemoteTest(DODivHandle login, const DODivRemoteCommand *command)
{
    auto connection = connectionOf(login);
    return connection && command ? connection->remoteTest(*command) : 0;
}

int DODivSimpleCmdNoWait(DODivHandle login, const DODivSimpleCommand *command)
{
    auto connection = connectionOf(login);
    if (!connection || !command)
        return 0;
    // 1 means that the command was queued; how the device answered is not reported.
    return connection->post(wire::SimpleCmd, simpleCommandFill(*command)) ? 1 : 0;
}

int DODivPTZControl(DODivHandle login, int code, const void *record)
{
    auto connection = connectionOf(login);
    // The table decides both whether the code is accepted and how many bytes of the record are
    // read.
    const int words = ptzWords(code);
    if (!connection || !record || words == 0)
        return 0;
    auto reply = connection->request(wire::Ptz, [&](wire::Writer &w) {
        w.u32(wire::TCode, uint32_t(code)).bytes(wire::TWords, record, size_t(words) * 4);
    });
    // No reply: the device stopped answering, or the connection broke while
    // waiting; whether the device applied the write is not known.
    t_lastSetStatus = reply ? int(Connection::statusOf(*reply)) : DODIV_REPLY_TIMEOUT;
    return t_lastSetStatus == int(wire::Ok) ? 1 : 0;
}

int DODivAlarmSubscribe(DODivHandle login, int on)
{
    auto connection = connectionOf(login);
    if (!connection)
        return 0;
    // Remembered so that the subscription is renewed after a reconnection.
    connection->setAlarmSubscription(on != 0);
    // A 0 from here does not undo the remembered wish: the subscription setting stays for a later
    // session even when this request fails.
    auto reply = connection->request(wire::AlarmSubscribe,
                                     [&](wire::Writer &w) { w.u32(wire::TOn, on ? 1 : 0); });
    return Connection::statusOf(reply) == wire::Ok ? 1 : 0;
}

int DODivAlarmSubscribeNoWait(DODivHandle login, int on)
{
    auto connection = connectionOf(login);
    if (!connection)
        return 0;
    // Works offline too, where the wish is merely remembered, so 1 says that the login exists and
    // not that the device has subscribed.
    connection->subscribeAlarmsNoWait(on != 0);
    return 1;
}

int DODivCapture(DODivHandle login, const DODivCaptureRequest *request)
{
    auto connection = connectionOf(login);
    if (!connection || !request)
        return 0;
    // Works on a private copy, so the path that is checked is the same one that is written later,
    // even if the caller changes its struct during the wait.
    DODivCaptureRequest copy;
    std::memcpy(&copy, request, sizeof copy);
    // The terminator must lie inside the array, or the string functions would read past its end.
    if (!memchr(copy.path, 0, sizeof copy.path) || !copy.path[0])
        return 0;
    char words[8];
    wire::writeU32(words, uint32_t(copy.quality));
    // Both codes share one word, the width in the low half and the height in the high half. The
    // cast to 16 bits stops sign extension: width -1 and height 2 give 0x0002FFFF, where a plain
    // cast would overwrite the height with ones.
    wire::writeU32(words + 4, uint32_t(uint16_t(copy.width_code)) |
                                  uint32_t(uint16_t(copy.height_code)) << 16);
    auto reply = connection->request(wire::Capture, [&](wire::Writer &w) {
        w.u32(wire::TChannel, uint32_t(copy.channel)).bytes(wire::TWords, words, sizeof words);
    });
    // An Ok status also proves that there is a reply, which the next step dereferences.
    if (Connection::statusOf(reply) != wire::Ok)
        return 0;
    const std::string_view image = reply->bytes(wire::TImage);
    // An empty image counts as a failure and leaves a file already at the path untouched.
    if (image.empty() || !writeFileAtomically(copy.path, image))
        return 0;
    return 1;
}

} // extern "C"
