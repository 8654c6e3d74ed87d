/*
 * The zero channel (one record) and the two read-only status lists of
 * recorders: the record state and the channel state of each channel.
 * Records carry no channel number: element p belongs to channel p.
 */
#ifndef DODIVCHANNELSTATUS_H
#define DODIVCHANNELSTATUS_H

#include "dodiv/dodiv.h"

#ifdef __cplusplus
extern "C" {
#endif

enum {
    DODIV_PARAM_ZERO_CHANNEL = 601,   /* DODivZeroChannelRecord head, no elements */
    DODIV_PARAM_CHANNEL_INFO = 701,   /* DODivChannelInfoRecord per channel, read only */
    DODIV_PARAM_RECORD_INFO = 702     /* DODivRecordInfoRecord per channel, read only */
};

#define DODIV_ZERO_CHANNEL_CELLS 32
#define DODIV_ZERO_CHANNEL_NONE 32 /* a view cell that shows no channel */

#pragma pack(push, 1)

typedef struct DODivZeroChannelRecord
{
    int32_t size;            /* 0: 96 */
    uint8_t kept4[36];       /* 4 */
    uint8_t mode;            /* 40: position in the mode list */
    uint8_t frame_rate;      /* 41: 1 to 6 */
    uint8_t kept42;          /* 42 */
    uint8_t enable;          /* 43: 1 on */
    uint8_t bit_rate_index;  /* 44: index of the zero-channel bit-rate table */
    uint8_t split_mode;      /* 45: 0 to 5 */
    uint8_t switch_time;     /* 46: 0 to 6 */
    uint8_t kept47;          /* 47 */
    uint8_t channel_order[DODIV_ZERO_CHANNEL_CELLS]; /* 48: channel of view cell i, or 32 */
    uint8_t kept80[16];      /* 80 */
} DODivZeroChannelRecord;

typedef struct DODivChannelInfoRecord
{
    uint8_t reserved0[4];    /* 0 */
    int32_t valid;           /* 4: 0: no such channel */
    uint8_t state;           /* 8 */
    uint8_t flags;           /* 9: bits 0 and 1 */
    uint8_t stream_mask;     /* 10: bit n: stream n present */
    uint8_t reserved11;      /* 11 */
    char name[36];           /* 12 */
    uint16_t width[4];       /* 48 */
    uint16_t height[4];      /* 56 */
    int32_t bit_rate[4];     /* 64: Kbps */
    uint8_t frame_rate[4];   /* 80 */
    uint8_t reserved84[12];  /* 84 */
} DODivChannelInfoRecord;

typedef struct DODivRecordInfoRecord
{
    uint8_t reserved0[4];    /* 0 */
    int32_t valid;           /* 4 */
    uint8_t state;           /* 8: recording */
    uint8_t compound;        /* 9: audio and video */
    uint8_t frame_rate;      /* 10 */
    uint8_t reserved11;      /* 11 */
    uint32_t bit_rate;       /* 12 */
    uint16_t width;          /* 16 */
    uint16_t height;         /* 18 */
    uint8_t reserved20[12];  /* 20 */
} DODivRecordInfoRecord;

#pragma pack(pop)

DODIV_CHECK_OFFSET(DODivZeroChannelRecord, mode, 40);
DODIV_CHECK_OFFSET(DODivZeroChannelRecord, channel_order, 48);
DODIV_CHECK_SIZE(DODivZeroChannelRecord, 96);
DODIV_CHECK_OFFSET(DODivChannelInfoRecord, name, 12);
DODIV_CHECK_OFFSET(DODivChannelInfoRecord, frame_rate, 80);
DODIV_CHECK_SIZE(DODivChannelInfoRecord, 96);
DODIV_CHECK_OFFSET(DODivRecordInfoRecord, bit_rate, 12);
DODIV_CHECK_SIZE(DODivRecordInfoRecord, 32);

#ifdef __cplusplus
}
#endif

#endif
