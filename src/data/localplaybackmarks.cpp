/*
 * Holds one process-wide pointer to the installed marks, null until set.
 */
#include "localplaybackmarks.h"

namespace {
LocalPlaybackMarks *s_marks = nullptr;
}

void LocalPlaybackMarks::install(LocalPlaybackMarks *marks)
{
    s_marks = marks;
}

LocalPlaybackMarks *LocalPlaybackMarks::installed()
{
    return s_marks;
}
