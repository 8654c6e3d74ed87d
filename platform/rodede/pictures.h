#pragma once

// Pictures of decoded frames: for windows, image callbacks, captures and
// pictures of local files.

#include "rodede/planescale.h"

#include <QImage>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class QRect;

struct AVFrame;
struct SwsContext;

namespace rodede {

class MediaReader;

// RGB32 picture of a frame, cut and scaled as asked (0 size: the cut size).
// `spare`, a window's earlier picture, is drawn into again when it has the
// size and nobody else holds it, so a window's frames do not allocate.
QImage toImage(const AVFrame *frame, SwsContext **sws, int cutLeft, int cutRight, int cutTop,
               int cutBottom, int width, int height, bool keepAspect, QImage spare = {});
// A window's picture before its colour conversion: 4:2:0 planes at the
// window's size. The window's paint converts it to colour straight into
// the window's pixels, so the decoding thread writes and the painting one
// reads under half the bytes of a colour picture, and no colour picture
// is written in between.
class WindowPicture
{
public:
    WindowPicture(int width, int height);
    ~WindowPicture();
    WindowPicture(const WindowPicture &) = delete;
    WindowPicture &operator=(const WindowPicture &) = delete;

    int width() const { return m_width; }
    int height() const { return m_height; }
    QSize size() const { return {m_width, m_height}; }
    bool valid() const { return m_data != nullptr; }
    // Full-range (JPEG) levels rather than video levels.
    bool fullRange = false;
    uint8_t *plane(int i) { return m_planes[i]; }
    const uint8_t *plane(int i) const { return m_planes[i]; }
    int stride(int i) const { return i ? m_chromaStride : m_lumaStride; }

    // Writes `part` of the picture (in its own pixels; what of it lies
    // inside the picture) as RGB32 rows from `dst` on, `dstStride` bytes
    // apart, and nothing beside it.
    void toRgb32(const QRect &part, uint8_t *dst, qsizetype dstStride) const;
    QImage toImage() const;

private:
    int m_width, m_height, m_lumaStride, m_chromaStride;
    uint8_t *m_data = nullptr;
    uint8_t *m_planes[3] = {};
};
using WindowPicturePtr = std::shared_ptr<WindowPicture>;

// The window's picture of a frame, cut and scaled as toImage does it;
// `spare`, the window's earlier picture, is drawn into again when it has
// the size and nobody else holds it. Null when the frame has no picture.
WindowPicturePtr toWindowPicture(const AVFrame *frame, SwsContext **sws, int cutLeft,
                                 int cutRight, int cutTop, int cutBottom, int width, int height,
                                 bool keepAspect, WindowPicturePtr spare = {});

// Converts the planes of a 4:2:0 picture to an RGB32 image of its own size
// or another, band by band; a band is converted once the source rows it
// reads are there, so a caller can follow a decoder down the picture.
class Convert420
{
public:
    // Starts on the planes (srcW x srcH) and the image drawn into.
    void begin(const uint8_t *const src[3], const int stride[3], bool fullRange, int srcW,
               int srcH, QImage image);
    // The same into a window's picture: its planes are scaled, and left
    // for the paint to convert to colour.
    void begin(const uint8_t *const src[3], const int stride[3], bool fullRange, int srcW,
               int srcH, WindowPicturePtr picture);
    // Converts the bands whose source rows lie above lumaRows and
    // chromaRows; true when the picture is done.
    bool advance(int lumaRows, int chromaRows);
    // Converts the rest and hands the image over.
    QImage finish();
    // Hands the image over as it is.
    QImage take();
    // The same for a window's picture.
    WindowPicturePtr finishPicture();
    WindowPicturePtr takePicture();

private:
    void start(const uint8_t *const src[3], const int stride[3], bool fullRange, int srcW,
               int srcH, int dstW, int dstH);
    bool advancePicture(int lumaRows, int chromaRows);

    QImage m_image;
    WindowPicturePtr m_picture;
    int m_dstW = 0, m_dstH = 0;
    const uint8_t *m_src[3] = {};
    int m_stride[3] = {};
    bool m_fullRange = false, m_scaled = false;
    int m_srcH = 0, m_rows = 0, m_top = 0;
    PlaneScaler m_luma, m_cb, m_cr;
    std::vector<uint8_t> m_band;
};

// A window's picture of a frame, made as toWindowPicture makes it, while
// the decoder still writes the frame: each band as soon as the rows it
// reads are final, so it reads them from the decoding core's caches and
// not from memory after the whole picture is done.
class BandConverter
{
public:
    // Starts on the frame being decoded; false when this frame cannot be
    // converted in bands (only 4:2:0 is), and toWindowPicture has to.
    bool start(const AVFrame *frame, int cutLeft, int cutRight, int cutTop, int cutBottom,
               int width, int height, bool keepAspect, WindowPicturePtr spare);
    // The frame's top `rows` rows (before any cut) are final.
    void advance(int rows);
    // The picture, its rest converted.
    WindowPicturePtr finish();
    // Ends a conversion whose frame will not be shown; the picture it drew
    // into, to draw into again.
    WindowPicturePtr drop();
    bool active() const { return m_active; }
    // Whether a decoded frame is the one converted: the same pixels in the
    // same shape (a decoder that crops the frame it hands out changes it).
    bool isFrame(const AVFrame *frame) const;

private:
    Convert420 m_conversion;
    bool m_active = false;
    const uint8_t *m_frame = nullptr;
    int m_stride = 0, m_format = -1, m_frameWidth = 0;
    int m_cutTop = 0, m_frameHeight = 0;
};

enum class PictureEffort { Small, Fast };
// PNG, or JPEG for ".jpg" and ".jpeg". A Fast PNG trades size for time: a
// record file's picture is made on its stream's own thread, and every
// channel of a schedule starts or switches its file in the same second.
bool saveImage(AVFrame *frame, const std::string &path,
               PictureEffort effort = PictureEffort::Small);
// Decoded picture of the first H.264 key frame; used for pictures of local files.
bool saveFirstPicture(MediaReader *reader, const std::string &path);

} // namespace rodede
