/*
 * Provides the three fixed stream profiles and a lookup of advised bit rates. Each profile is a
 * local static, built at its first call and handed out by constant reference, so all callers share
 * it. The rate lists are addressed by index, which makes their order part of their meaning.
 */
#include "streamprofile.h"

#include "device/configrecords.h"

#include <array>

namespace {

QStringList numbers(std::initializer_list<int> values)
{
    QStringList out;
    for (int v : values)
        out << QString::number(v);
    return out;
}

// The sub and mobile streams share one list.
QStringList smallList()
{
    return numbers({8, 16, 24, 32, 48, 64, 80, 96, 128, 160, 192, 224, 256, 320, 384, 448, 512,
                    768, 1024, 1536, 2048, 3072, 4096, 5120});
}

} // namespace

const StreamProfile &StreamProfile::main()
{
    // The values fill the struct by position, so a new or moved field in StreamProfile needs the
    // same change in all three profiles. The rates are in index order, not by size: 3072 is entry
    // 28, behind 12288, and sorting would shift the meaning of the indexes.
    static const StreamProfile p{
        Main,
        DODIV_PARAM_MAIN_STREAM,
        253,
        0x1,
        numbers({32,   48,   64,   80,   96,   128,  160,  192,  224,  256,
                 320,  384,  448,  512,  640,  768,  896,  1024, 1280, 1536,
                 1792, 2048, 4096, 5120, 6144, 8192, 10240, 12288, 3072, 16384}),
        numbers({96, 192, 256, 384, 512, 640, 640, 768, 768, 896, 1024, 1024, 1024, 1280, 1280,
                 1280, 1536, 1536, 1536, 1792, 1792, 1792, 2048, 2048, 2048}),
        32,
        6144,
        true,
        false,
        true,
        true,
        FramesBitratesAdvice};
    return p;
}

const StreamProfile &StreamProfile::sub()
{
    // The fourth entry is 194, as the device family defines it.
    static const StreamProfile p{
        Sub,
        DODIV_PARAM_SUB_STREAM,
        703,
        0x2,
        smallList(),
        numbers({48, 96, 128, 194, 256, 320, 320, 384, 384, 448, 512, 512, 512, 640, 640, 640, 768,
                 768, 768, 896, 896, 896, 1024, 1024, 1024}),
        8,
        3072,
        false,
        false,
        false,
        true,
        FramesBitrates};
    return p;
}

// Shares the sub stream's rate list but has lower values by frame rate: index 24 gives 512 here
// and 1024 there.
const StreamProfile &StreamProfile::mobile()
{
    static const StreamProfile p{
        Mobile,
        DODIV_PARAM_MOBILE_STREAM,
        315,
        0x4,
        smallList(),
        numbers({24, 48, 64, 96, 128, 160, 160, 192, 192, 224, 256, 256, 256, 320, 320, 320, 384,
                 384, 384, 448, 448, 448, 512, 512, 512}),
        8,
        768,
        false,
        true,
        false,
        false,
        FramesOnly};
    return p;
}

// Width and height must both match a column exactly. An unlisted resolution gives -1 even at frame
// rate 0, because the rate is tested only inside a matching column.
int StreamProfile::recommendedBitrate(int width, int height, int fps)
{
    struct Column
    {
        int width, height;
        std::array<int, 12> kbps;
    };
    // Bands of frame rates: 1, 2-3, 4-5, 6-7, 8-9, 10-11, 12-14, 15-17,
    // 18-19, 20-21, 22-24, 25 and more. 767 at 1280x720 is the family's value.
    static const Column columns[] = {
        {1920, 1080, {1024, 1792, 2048, 3072, 3072, 4096, 4096, 4096, 5120, 5120, 6144, 8192}},
        {1280, 720, {512, 767, 1280, 1536, 1536, 1536, 1792, 1792, 2048, 2048, 3072, 6144}},
        {1280, 960, {512, 896, 1280, 1536, 1792, 2048, 2048, 2048, 3072, 3072, 3072, 6144}},
        {720, 576, {160, 320, 512, 640, 640, 768, 896, 1024, 1280, 1280, 1536, 2048}},
    };
    // The starts must stay ascending and match the 12 values of each column, as the last start not
    // above fps wins. For 1280x720 at 13 fps that is 12, band 6, so 1792; 60 fps falls in band 11
    // and gives 6144.
    static const int bandStarts[] = {1, 2, 4, 6, 8, 10, 12, 15, 18, 20, 22, 25};
    for (const Column &c : columns) {
        if (c.width != width || c.height != height)
            continue;
        if (fps <= 0)
            return 0;
        int band = 0;
        for (int i = 0; i < 12; ++i) {
            if (fps >= bandStarts[i])
                band = i;
        }
        return c.kbps[size_t(band)];
    }
    return -1;
}
