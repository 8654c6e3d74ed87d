/*
 * Builds the library's request structures for parameter reads and writes and hands back the
 * results. Reads come in two forms: readParam gathers head and elements through callbacks, while
 * readParamInto offers buffers sized beforehand; both take their condition from exchangeCondition.
 * Each request is zeroed first, so a field left unset goes out as null or 0. The requests point
 * into locals and caller buffers, which must stay alive until the call returns.
 */
#include "paramexchange.h"

#include "device/devicefacade.h"

#include <cstring>

namespace RemoteConfig {

namespace {

// Reaches the callbacks through request.user. It borrows both the read and the output, so it is
// good only while readParam runs.
struct ExchangeCollector
{
    const ParamRead &read;
    ParamData *out;
};

void exchangeHead(const void *head, void *user)
{
    auto *c = static_cast<ExchangeCollector *>(user);
    // Replaces a preset head with a deep copy of headSize bytes; a null head leaves the preset
    // alone.
    if (head && c)
        c->out->head = QByteArray(static_cast<const char *>(head), c->read.headSize);
}

void exchangeElement(const void *element, void *user)
{
    auto *c = static_cast<ExchangeCollector *>(user);
    if (!element || !c)
        return;
    // Counts what is already stored: with elementSize 8 and maxElements 3, 24 stored bytes make
    // the fourth element drop. A limit of 0 drops all, a negative one none.
    if (c->read.maxElements >= 0 && c->out->count(c->read.elementSize) >= c->read.maxElements)
        return;
    c->out->elements.append(static_cast<const char *>(element), c->read.elementSize);
}

// The condition block of a read; mask is filled when every channel is asked.
const void *exchangeCondition(const ParamRead &read, ChannelMaskHeader *mask)
{
    switch (read.condition) {
    case ParamRead::AllChannels:
        // The mask belongs to the caller because the returned pointer goes into its request; the
        // other conditions leave it unfilled.
        mask->size = sizeof *mask;
        std::memset(mask->mask, 0xff, sizeof mask->mask);
        return mask;
    case ParamRead::Block:
        return read.block;
    case ParamRead::NoCondition:
        break;
    }
    return nullptr;
}

} // namespace

int readParam(QLUFactory *session, const ParamRead &read, ParamData *out)
{
    if (!session || !out)
        return 1;
    ChannelMaskHeader mask;
    ExchangeCollector collector{read, out};
    ParamQueryRequest request;
    std::memset(&request, 0, sizeof request);
    request.param_id = read.paramId;
    request.condition = exchangeCondition(read, &mask);
    request.head_size = read.headSize;
    request.head_callback = read.headSize ? &exchangeHead : nullptr;
    request.element_size = read.elementSize;
    request.element_callback = read.elementSize ? &exchangeElement : nullptr;
    request.user = &collector;
    return read.defaults ? DevQueryDefaultParam(session, &request)
                         : DevQueryParam(session, &request);
}

int readElements(QLUFactory *session, const ParamRead &read, QList<QByteArray> *out)
{
    // Cleared before the read, so a failure leaves no old elements; partial ones stay behind in
    // data.
    out->clear();
    ParamData data;
    const int result = readParam(session, read, &data);
    if (result == 0)
        *out = data.elementList(read.elementSize);
    return result;
}

int readParamInto(QLUFactory *session, const ParamRead &read, ParamData *out)
{
    if (!session || !out)
        return 1;
    ChannelMaskHeader mask;
    ParamQueryExRequest request;
    std::memset(&request, 0, sizeof request);
    request.param_id = read.paramId;
    request.condition = exchangeCondition(read, &mask);
    if (read.headSize > 0) {
        // Resize before taking the pointer, since resizing may reallocate; bytes already there,
        // such as a preset size word, survive.
        out->head.resize(read.headSize);
        request.head = out->head.data();
        request.head_size = read.headSize;
    }
    // The element size is asked for even when no element fits the buffer.
    if (read.elementSize > 0) {
        request.elements = out->elements.data();
        request.element_size = read.elementSize;
        // Only whole elements count: 50 bytes at 16 each give 3.
        request.element_count = out->count(read.elementSize);
    }
    return read.defaults ? DevQueryDefaultParamEx(session, &request)
                         : DevQueryParamEx(session, &request);
}

int readHeadInto(QLUFactory *session, int paramId, QByteArray *head, bool defaults,
                 ParamRead::Condition condition)
{
    ParamRead read;
    read.paramId = paramId;
    read.headSize = int(head->size());
    read.condition = condition;
    read.defaults = defaults;
    ParamData data;
    // The preset bytes travel in with the copy, and what the buffer then holds is copied back even
    // when the read failed.
    data.head = *head;
    const int result = readParamInto(session, read, &data);
    *head = data.head;
    return result;
}

int writeParam(QLUFactory *session, int paramId, const QByteArray &head, const QByteArray &elements,
               int elementCount)
{
    ParamSetRequest request;
    std::memset(&request, 0, sizeof request);
    request.paramId = paramId;
    request.head = head.isEmpty() ? nullptr : head.constData();
    request.elements = elements.isEmpty() ? nullptr : elements.constData();
    // The byte length is not passed along, so the count must match the elements given.
    request.elementCount = elementCount;
    // Without a session the library answers 1 and remembers the write as
    // one that met no device, for the window's reason.
    return DevSetParam(session, &request);
}

int writeList(QLUFactory *session, int paramId, const QByteArray &elements, int elementCount)
{
    ParamSetRequest request;
    std::memset(&request, 0, sizeof request);
    request.paramId = paramId;
    // Never null: no elements and no head would write nothing at all.
    request.elements = elements.constData();
    request.elementCount = elementCount;
    return DevSetParam(session, &request);
}

int writeSizedHead(QLUFactory *session, int paramId, const QByteArray &head)
{
    ParamSetExRequest request;
    std::memset(&request, 0, sizeof request);
    request.param_id = paramId;
    request.head = head.constData();
    request.head_size = int(head.size());
    // Any nonzero library result becomes 1.
    return DevSetParamEx(session, &request) == 0 ? 0 : 1;
}

} // namespace RemoteConfig
