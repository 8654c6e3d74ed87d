#pragma once

// The one way a device page reads and writes a parameter of its device.
// A read collects the head and the elements as the device delivers them
// (its current or its factory values); a write sends a head and elements
// back. The page keeps what it read and writes from it, so bytes it does
// not interpret go back as the device sent them.

#include <QByteArray>
#include <QList>

#include <cstring>
#include <type_traits>
#include <vector>

class QLUFactory;

namespace RemoteConfig {

struct ParamRead
{
    enum Condition { NoCondition, AllChannels, Block };

    int paramId = 0;
    int headSize = 0;    // 0: no head
    int elementSize = 0; // 0: no elements
    Condition condition = AllChannels;
    const void *block = nullptr; // the condition block (Block): begins with its size
    int maxElements = -1;        // further elements are dropped; -1: all
    bool defaults = false;       // the factory values
};

// What a read delivered. The caller may preset the head: it stays as set
// when the device sends none.
struct ParamData
{
    QByteArray head;
    QByteArray elements; // whole elements, channel 0 first

    int count(int elementSize) const
    {
        return elementSize > 0 ? int(elements.size() / elementSize) : 0;
    }
    // The element n of elementSize bytes; empty when none was delivered.
    QByteArray element(int n, int elementSize) const
    {
        return n >= 0 && n < count(elementSize)
                   ? elements.mid(qsizetype(n) * elementSize, elementSize)
                   : QByteArray();
    }
    // Every whole element, each an array of its own.
    QList<QByteArray> elementList(int elementSize) const
    {
        QList<QByteArray> out;
        for (int n = 0; n < count(elementSize); ++n)
            out.append(element(n, elementSize));
        return out;
    }
};

// Reads through the library's callbacks. 0 on success, else the library's
// result (what arrived before the failure is in out).
int readParam(QLUFactory *session, const ParamRead &read, ParamData *out);
// The elements of a read, an array each; none after a failure.
int readElements(QLUFactory *session, const ParamRead &read, QList<QByteArray> *out);
// Reads into buffers the caller sized: out->head for the head and
// out->elements for its whole elements (the size word of each preset
// where the parameter wants one).
int readParamInto(QLUFactory *session, const ParamRead &read, ParamData *out);
// Reads a head without condition into the caller's buffer, which keeps
// its size (its size word preset where the parameter wants one): the
// buffer form.
int readHeadInto(QLUFactory *session, int paramId, QByteArray *head, bool defaults = false,
                 ParamRead::Condition condition = ParamRead::NoCondition);
// Writes a head (none when empty) and elementCount elements (none when
// empty). 0 on success, else the library's result.
int writeParam(QLUFactory *session, int paramId, const QByteArray &head,
               const QByteArray &elements = {}, int elementCount = 0);
// Writes a list of elementCount elements and no head; an empty list is
// written as such (the device keeps no entry).
int writeList(QLUFactory *session, int paramId, const QByteArray &elements, int elementCount);
// Writes a head that does not begin with its size: the write names it.
// 0 on success, else 1.
int writeSizedHead(QLUFactory *session, int paramId, const QByteArray &head);

// The elements of a read as records, as many as the device sent (the
// read's element size is the record's); none after a failure. 0 on
// success, else the library's result.
template <typename Record>
int readRecords(QLUFactory *session, ParamRead read, std::vector<Record> *records)
{
    static_assert(std::is_trivially_copyable_v<Record>);
    records->clear();
    read.elementSize = int(sizeof(Record));
    ParamData data;
    const int result = readParam(session, read, &data);
    if (result != 0)
        return result;
    records->resize(size_t(data.count(read.elementSize)));
    if (!records->empty())
        std::memcpy(records->data(), data.elements.constData(), records->size() * sizeof(Record));
    return 0;
}

// A record of every channel, as many as the device sent; none after a
// failure. 0 on success, else the library's result.
template <typename Record>
int readChannelRecords(QLUFactory *session, int paramId, std::vector<Record> *records,
                       bool defaults = false)
{
    ParamRead read;
    read.paramId = paramId;
    read.defaults = defaults;
    return readRecords(session, read, records);
}

// Writes the records back, one element each.
template <typename Record>
int writeChannelRecords(QLUFactory *session, int paramId, const std::vector<Record> &records)
{
    static_assert(std::is_trivially_copyable_v<Record>);
    const QByteArray elements = QByteArray::fromRawData(
        reinterpret_cast<const char *>(records.data()), qsizetype(records.size() * sizeof(Record)));
    return writeParam(session, paramId, {}, elements, int(records.size()));
}

} // namespace RemoteConfig
