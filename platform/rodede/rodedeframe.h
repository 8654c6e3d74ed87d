#pragma once

/*
 * The frame header that travels in front of every media frame handed to
 * RODedeInputNetFrame: the network library passes each frame of a live or
 * playback stream, or of incoming talk audio, to the player with this header
 * in front of its payload. Both sides include this file; docs/formats.md
 * describes the same layout byte by byte.
 *
 * All fields are little-endian. A buffer may hold several frames one after
 * the other; each is read within the buffer's length.
 */

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define RODEDE_FRAME_MAGIC 0x464E4452u /* "RDNF" read as little-endian bytes */
#define RODEDE_FRAME_HEADER_SIZE 32

/* RODedeFrameHeader.type */
#define RODEDE_FRAME_VIDEO_H264 1 /* H.264 Annex B access unit (start codes included) */
#define RODEDE_FRAME_AUDIO_PCMU 2 /* G.711 mu-law, 8000 Hz mono, one byte per sample */
#define RODEDE_FRAME_AUDIO_PCMA 3 /* G.711 A-law, 8000 Hz mono, one byte per sample */
#define RODEDE_FRAME_END 4        /* no payload: the playback stream has no more data */

/* RODedeFrameHeader.flags */
#define RODEDE_FRAME_FLAG_KEY 0x01      /* an IDR access unit with its SPS and PPS */
#define RODEDE_FRAME_FLAG_SNAPSHOT 0x02 /* the device asks the client to keep this picture */

typedef struct RODedeFrameHeader
{
    uint32_t magic;       /* RODEDE_FRAME_MAGIC */
    uint16_t headerSize;  /* RODEDE_FRAME_HEADER_SIZE; larger values skip unknown fields */
    uint8_t type;         /* RODEDE_FRAME_* */
    uint8_t flags;        /* RODEDE_FRAME_FLAG_* */
    uint32_t payloadSize; /* bytes after the header */
    uint32_t sequence;    /* frame counter of the stream, wraps; a gap means lost frames */
    int64_t timeUs;       /* device wall clock: microseconds since 1970-01-01, the device's
                             local date and time read as if it were UTC */
    uint16_t width;       /* picture size for video, 0 when not known */
    uint16_t height;
    uint32_t reserved; /* 0 */
} RODedeFrameHeader;

#ifdef __cplusplus
static_assert(sizeof(RODedeFrameHeader) == RODEDE_FRAME_HEADER_SIZE, "frame header layout");
static_assert(offsetof(RODedeFrameHeader, payloadSize) == 8, "frame header layout");
static_assert(offsetof(RODedeFrameHeader, timeUs) == 16, "frame header layout");
static_assert(offsetof(RODedeFrameHeader, width) == 24, "frame header layout");
}
#endif
