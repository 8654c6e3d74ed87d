/*
 * Looks the parameter up in the shared table and returns that row's sizes, except that a head may
 * name the row's older head size, which then replaces the current one.
 */
#include "paramsizes.h"

#include "core/logcategories.h"

#include "dodiv/dodivparamlist.h"

#include <QtEndian>

std::optional<ParamSizes> paramWriteSizes(int paramId, const void *head)
{
    const dodiv::ParamRow *e = paramId > 0 ? dodiv::findParamRow(uint32_t(paramId)) : nullptr;
    if (!e) {
        qCDebug(lcDevice, "parameter %d is not in the client's table; not written", paramId);
        return std::nullopt;
    }
    ParamSizes sizes{int(e->headSize), int(e->elementSize)};
    if (!e->headSize || !head)
        return sizes;
    // A head begins with its own size: the caller's choice among the
    // parameter's forms.
    const qint32 own = qFromLittleEndian<qint32>(head);
    // With headSize 100 and olderHeadSize 80, an own word of 80 passes and 90 is refused.
    if (own == qint32(e->headSize) || (e->olderHeadSize && own == qint32(e->olderHeadSize))) {
        sizes.headSize = own;
        return sizes;
    }
    qCDebug(lcDevice, "parameter %d: a head of %d bytes is not one of its forms", paramId, own);
    return std::nullopt;
}
