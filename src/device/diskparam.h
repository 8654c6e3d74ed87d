#pragma once

// Parameter 503, the disks of a device (a camera's SD card): the records as
// the pages read and write them. Sizes come from the shared parameter list.

#include "dodiv/dodivparamlist.h"

#include <QByteArray>

#include <cstring>

namespace DiskParam {

inline constexpr int Id = DODIV_PARAM_DISKS;
inline constexpr int HeadSize = int(sizeof(DODivHddHead));
inline constexpr int DiskSize = int(sizeof(DODivHddDisk));
// The most disks a reply is read for.
inline constexpr int MaxDisks = dodiv::findParamRow(DODIV_PARAM_DISKS)->maxCount;

struct Head
{
    int overwrite = 0;
    bool numberByRow = false;
};

struct Disk
{
    quint32 mask = 0;
    quint64 state = 0;
    quint64 sizeA = 0; // KiB
    quint64 sizeB = 0; // KiB
    quint64 valueC = 0;
};

// The library hands HeadSize and DiskSize bytes to the callbacks.
inline Head readHead(const void *record)
{
    DODivHddHead h;
    std::memcpy(&h, record, sizeof h);
    return {h.overwrite, h.number_by_row != 0};
}

inline Disk readDisk(const void *record)
{
    DODivHddDisk d;
    std::memcpy(&d, record, sizeof d);
    return {d.disk_mask, d.state, d.size_a, d.size_b, d.value_c};
}

// The head a write sends: only the overwrite choice, the rest zero.
inline QByteArray headForWrite(int overwrite)
{
    DODivHddHead h;
    std::memset(&h, 0, sizeof h);
    h.size = HeadSize;
    h.overwrite = quint8(overwrite);
    return QByteArray(reinterpret_cast<const char *>(&h), HeadSize);
}

} // namespace DiskParam
