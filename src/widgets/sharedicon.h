#pragma once

#include <QIcon>
#include <QString>

// The icon of a picture file, read once per process. QIcon(path) decodes the
// file at once; a window that builds its buttons many times (an alarm
// storm's popups) decoded the same pictures for each, and the decoder's
// buffers grew and trimmed the heap under the address-space lock every
// other thread's mapping takes. The window's thread only.
QIcon sharedIcon(const QString &path);
