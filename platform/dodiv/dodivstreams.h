/*
 * The per-channel stream records of older recorders (record stream and sub
 * stream), exchanged byte for byte like those of dodivparams.h.
 */
#ifndef DODIVSTREAMS_H
#define DODIVSTREAMS_H

#include "dodiv/dodiv.h"

#ifdef __cplusplus
extern "C" {
#endif
/* The stream records of older recorders, one per channel. */
enum {
    DODIV_PARAM_RECORD_STREAM = 507, /* DODivStreamModeHead + DODivRecordStreamRecord per channel */
    DODIV_PARAM_OLD_SUB_STREAM = 526   /* DODivSubStreamRecord per channel, no head */
};

#pragma pack(push, 1)

typedef struct DODivStreamModeHead
{
    int32_t size;            /* 8 */
    uint8_t resolution_mode; /* 4: 0 standard, 1 960 list, 2 and 3 one resolution */
    uint8_t reserved[3];     /* 5 */
} DODivStreamModeHead;

typedef struct DODivRecordStreamRecord
{
    int32_t value0;          /* 0 */
    int32_t channel_value;   /* 4: the channel's own; never copied */
    int32_t bitrate_code;    /* 8: bit-rate index 0-21 or a level code */
    uint8_t resolution_code; /* 12 */
    uint8_t frame_rate;      /* 13 */
    uint8_t bitrate_mode;    /* 14 */
    uint8_t resolution960;   /* 15 */
    uint8_t reserved16;      /* 16 */
    uint8_t quality;         /* 17 */
    uint8_t reserved18[5];   /* 18 */
    uint8_t amr_choice;      /* 23 */
} DODivRecordStreamRecord;

typedef struct DODivSubStreamRecord
{
    int32_t value0;        /* 0 */
    int32_t channel_value; /* 4: the channel's own; never copied */
    int32_t bitrate_code;  /* 8 */
    uint8_t first_switch;  /* 12 */
    uint8_t reserved13;    /* 13 */
    uint8_t frame_rate;    /* 14 */
    uint8_t second_switch; /* 15 */
    uint8_t reserved16[8]; /* 16 */
} DODivSubStreamRecord;

#pragma pack(pop)

DODIV_CHECK_SIZE(DODivStreamModeHead, 8);
DODIV_CHECK_SIZE(DODivRecordStreamRecord, 24);
DODIV_CHECK_OFFSET(DODivRecordStreamRecord, quality, 17);
DODIV_CHECK_OFFSET(DODivRecordStreamRecord, amr_choice, 23);
DODIV_CHECK_SIZE(DODivSubStreamRecord, 24);
DODIV_CHECK_OFFSET(DODivSubStreamRecord, frame_rate, 14);


#ifdef __cplusplus
}
#endif

#endif /* DODIVSTREAMS_H */
