#include "paramsizes.h"

#include "core/logcategories.h"

#include "dodiv/dodivparams.h"

#include <QtEndian>

namespace {

struct ParamEntry
{
    int id;
    int headSize;
    int olderHeadSize; // a shorter head older devices use, or 0
    int elementSize;
};

constexpr ParamEntry Table[] = {
    {DODIV_PARAM_DEVICE_INFO, sizeof(DODivParamDeviceInfo), 0, 0},
    {DODIV_PARAM_USERS, sizeof(DODivUsersHead), 0, sizeof(DODivUserRecord)},
    {DODIV_PARAM_COLOR, 0, 0, sizeof(DODivColorRecord)},
    {DODIV_PARAM_NETWORK, sizeof(DODivNetworkRecord), 0, 0},
    {DODIV_PARAM_DEFAULTS, sizeof(DODivDefaultsRecord), 0, 0},
    {DODIV_PARAM_SYSTEM, sizeof(DODivSystemRecord), DODIV_SYSTEM_RECORD_SHORT, 0},
    {DODIV_PARAM_MAINTAIN, sizeof(DODivMaintainRecord), 0, 0},
};

} // namespace

std::optional<ParamSizes> paramWriteSizes(int paramId, const void *head)
{
    for (const ParamEntry &e : Table) {
        if (e.id != paramId)
            continue;
        ParamSizes sizes{e.headSize, e.elementSize};
        if (!e.headSize || !head)
            return sizes;
        // A head begins with its own size: the caller's choice among the
        // parameter's forms.
        const int own = qFromLittleEndian<qint32>(head);
        if (own == e.headSize || (e.olderHeadSize && own == e.olderHeadSize)) {
            sizes.headSize = own;
            return sizes;
        }
        qCDebug(lcDevice, "parameter %d: a head of %d bytes is not one of its forms", paramId, own);
        return std::nullopt;
    }
    qCDebug(lcDevice, "parameter %d is not in the client's table; not written", paramId);
    return std::nullopt;
}
