/*
 * Supplies default values and acceptance checks for the network service parameters: email, DDNS,
 * FTP and cloud uploads. builderOf() and checkOf() map a parameter id to a plain function, which
 * the caller then runs on a ParamValue. A builder zeroes a fixed record, fills in a few fields and
 * stores its bytes as the value's head; a check copies the head back into the same record type and
 * tests its texts and ranges.
 */
#include "netserviceparams.h"

#include "dodiv/dodivnetservices.h"
#include "records.h"

#include <cstring>

namespace {

// True when the field holds a zero byte, so that reading it as a C string stays inside the array.
// Taking the array by reference lets the compiler supply N; a pointer would lose the size.
template <size_t N> bool textEnds(const char (&field)[N])
{
    return std::memchr(field, 0, N) != nullptr;
}

// Requires the exact record size, so a shorter or longer head is refused and r is left unset. The
// copy avoids reading the record through a pointer that may not be aligned for it.
template <typename T> bool headAs(const ParamValue &v, T *r)
{
    if (v.head.size() != int(sizeof(T)))
        return false;
    std::memcpy(r, v.head.constData(), sizeof(T));
    return true;
}

// The port is signed and wider than 16 bits, so both ends are tested. 0 passes, which lets a
// record with no port filled in through.
bool isPort(int32_t port)
{
    return port >= 0 && port <= 65535;
}

void emailDefaults(const DeviceFacts &, ParamValue *v)
{
    DODivEmailRecord r;
    std::memset(&r, 0, sizeof r);
    r.size = sizeof r;
    copyText(r.server, QStringLiteral("127.0.0.1"));
    r.port = 25;
    v->head = bytesOf(r);
}

// The six public services and two customers' (8 with a fixed suffix, 18
// with a domain id the device assigns).
void ddnsDefaults(const DeviceFacts &, ParamValue *v)
{
    DODivDdnsRecord r;
    std::memset(&r, 0, sizeof r);
    r.size = sizeof r;
    // Each service number sets the bit of the same position: 3 gives 8, 4 gives 16, and all eight
    // together give 0x4F118. The service chosen below, 3, is one of those offered.
    for (int value : {3, 4, 8, 12, 13, 14, 15, 18})
        r.service_mask0 |= 1u << value;
    r.service = 3;
    copyText(r.domain_id, QStringLiteral("ID0017"));
    v->head = bytesOf(r);
}

// This record is all zeros and, unlike the others here, gets no size field filled in.
void oldEmailScheduleDefaults(const DeviceFacts &, ParamValue *v)
{
    DODivOldEmailSchedule r;
    std::memset(&r, 0, sizeof r);
    v->head = bytesOf(r);
}

void ftpDefaults(const DeviceFacts &f, ParamValue *v)
{
    DODivFtpRecord r;
    std::memset(&r, 0, sizeof r);
    r.size = sizeof r;
    r.port = 21;
    r.limit = 1;
    copyText(r.path, QStringLiteral("/upload"));
    v->head = bytesOf(r);
    // Devices of type 4 carry a second record with FTP options, kept as an element beside the
    // head; the other types get the head alone.
    if (f.profile->type == 4) {
        DODivFtpOptions o;
        std::memset(&o, 0, sizeof o);
        o.size = sizeof o;
        o.options = 2;
        v->elements.append(bytesOf(o));
    }
}

// Cloud storage uploads: off, the first channel chosen; cloud kind 3 keeps
// its own form with the first service.
void cloudStorageDefaults(const DeviceFacts &, ParamValue *v)
{
    DODivCloudStorageRecord r;
    std::memset(&r, 0, sizeof r);
    r.size = sizeof r;
    r.channels = 1;
    v->head = bytesOf(r);
}

void cloudStorageExDefaults(const DeviceFacts &, ParamValue *v)
{
    DODivCloudStorageExRecord r;
    std::memset(&r, 0, sizeof r);
    r.size = sizeof r;
    r.channels0 = 1;
    v->head = bytesOf(r);
}

void cloudEmailDefaults(const DeviceFacts &, ParamValue *v)
{
    DODivCloudEmailRecord r;
    std::memset(&r, 0, sizeof r);
    r.size = sizeof r;
    copyText(r.server, QStringLiteral("127.0.0.1"));
    r.port = 25;
    v->head = bytesOf(r);
}

void cloudEmailExDefaults(const DeviceFacts &, ParamValue *v)
{
    DODivCloudEmailExRecord r;
    std::memset(&r, 0, sizeof r);
    r.size = sizeof r;
    copyText(r.server, QStringLiteral("127.0.0.1"));
    r.port = 25;
    v->head = bytesOf(r);
}

bool emailAccepts(const ParamValue &v)
{
    DODivEmailRecord r;
    // headAs() must stay first in the chain: r is uninitialised until it succeeds, and && stops
    // before the fields are read when it fails. The other checks rely on the same order.
    return headAs(v, &r) && textEnds(r.server) && textEnds(r.sender) && textEnds(r.password) &&
           textEnds(r.receiver1) && textEnds(r.receiver2) && textEnds(r.receiver3) &&
           textEnds(r.user_name) && isPort(r.port) && r.enable <= 2 && r.encryption <= 3 &&
           r.interval <= 3;
}

bool ddnsAccepts(const ParamValue &v)
{
    DODivDdnsRecord r;
    return headAs(v, &r) && textEnds(r.domain) && textEnds(r.user) && textEnds(r.password) &&
           r.enable <= 1 && r.user_login <= 1;
}

bool ftpAccepts(const ParamValue &v)
{
    DODivFtpRecord r;
    return headAs(v, &r) && textEnds(r.server) && textEnds(r.user) && textEnds(r.password) &&
           textEnds(r.path) && isPort(r.port) && (r.mode == 0 || r.mode == 1);
}

bool cloudStorageAccepts(const ParamValue &v)
{
    DODivCloudStorageRecord r;
    return headAs(v, &r) && textEnds(r.account) && textEnds(r.receiver) && r.period <= 6 &&
           r.enable <= 1 && r.option <= 1;
}

bool cloudStorageExAccepts(const ParamValue &v)
{
    DODivCloudStorageExRecord r;
    return headAs(v, &r) && textEnds(r.account) && r.period <= 6 && r.enable <= 1 &&
           r.option <= 1 && r.service <= 1;
}

// Holds the tests for fields that both cloud email records share by name, so the two checks cannot
// drift apart. The receiver is tested only by the Ex check.
template <typename Record> bool cloudEmailFits(const Record &r)
{
    return textEnds(r.server) && textEnds(r.sender) && textEnds(r.password) && isPort(r.port) &&
           r.encryption <= 1 && r.enable <= 2;
}

bool cloudEmailAccepts(const ParamValue &v)
{
    DODivCloudEmailRecord r;
    return headAs(v, &r) && cloudEmailFits(r);
}

bool cloudEmailExAccepts(const ParamValue &v)
{
    DODivCloudEmailExRecord r;
    return headAs(v, &r) && cloudEmailFits(r) && textEnds(r.receiver);
}

} // namespace

namespace NetServiceParams {

// Returns null for an id that has no defaults here, so the caller has to test the pointer before
// calling it.
void (*builderOf(quint32 id))(const DeviceFacts &, ParamValue *)
{
    switch (id) {
    case DODIV_PARAM_EMAIL:
        return emailDefaults;
    case DODIV_PARAM_DDNS:
        return ddnsDefaults;
    case DODIV_PARAM_OLD_EMAIL_SCHEDULE:
        return oldEmailScheduleDefaults;
    case DODIV_PARAM_FTP:
        return ftpDefaults;
    case DODIV_PARAM_CLOUD_STORAGE:
        return cloudStorageDefaults;
    case DODIV_PARAM_CLOUD_STORAGE_EX:
        return cloudStorageExDefaults;
    case DODIV_PARAM_CLOUD_EMAIL:
        return cloudEmailDefaults;
    case DODIV_PARAM_CLOUD_EMAIL_EX:
        return cloudEmailExDefaults;
    default:
        return nullptr;
    }
}

// Null means only that there is no check, not that the id is unknown: the old email schedule has a
// builder above but no entry here. A new parameter needs a case in each switch to get both
// defaults and a check.
bool (*checkOf(quint32 id))(const ParamValue &)
{
    switch (id) {
    case DODIV_PARAM_EMAIL:
        return emailAccepts;
    case DODIV_PARAM_DDNS:
        return ddnsAccepts;
    case DODIV_PARAM_FTP:
        return ftpAccepts;
    case DODIV_PARAM_CLOUD_STORAGE:
        return cloudStorageAccepts;
    case DODIV_PARAM_CLOUD_STORAGE_EX:
        return cloudStorageExAccepts;
    case DODIV_PARAM_CLOUD_EMAIL:
        return cloudEmailAccepts;
    case DODIV_PARAM_CLOUD_EMAIL_EX:
        return cloudEmailExAccepts;
    default:
        return nullptr;
    }
}

} // namespace NetServiceParams
