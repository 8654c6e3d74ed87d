#pragma once

// Pictures of decoded frames: for windows, image callbacks, captures and
// pictures of local files.

#include <QImage>

#include <string>

struct AVFrame;
struct SwsContext;

namespace rodede {

class MediaReader;

// RGB32 picture of a frame, cut and scaled as asked (0 size: the cut size).
// `spare`, a window's earlier picture, is drawn into again when it has the
// size and nobody else holds it, so a window's frames do not allocate.
QImage toImage(const AVFrame *frame, SwsContext **sws, int cutLeft, int cutRight, int cutTop,
               int cutBottom, int width, int height, bool keepAspect, QImage spare = {});
enum class PictureEffort { Small, Fast };
// PNG, or JPEG for ".jpg" and ".jpeg". A Fast PNG trades size for time: a
// record file's picture is made on its stream's own thread, and every
// channel of a schedule starts or switches its file in the same second.
bool saveImage(AVFrame *frame, const std::string &path,
               PictureEffort effort = PictureEffort::Small);
// Decoded picture of the first H.264 key frame; used for pictures of local files.
bool saveFirstPicture(MediaReader *reader, const std::string &path);

} // namespace rodede
