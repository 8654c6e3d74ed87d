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
    DODIV_PARAM_OLD_SUB_STREAM = 526,  /* DODivSubStreamRecord per channel, no head */
    DODIV_PARAM_OLD_LIVE = 501,        /* DODivLiveDisplayHead + DODivLiveDisplayRecord per channel */
    DODIV_PARAM_SERIAL_PTZ = 510,      /* DODivSerialPtzRecord per channel, no head */
    DODIV_PARAM_OLD_MOBILE_STREAM = 545 /* DODivMobileStreamRecord per channel, no head */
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

/* The live display of older recorders: two device-wide choices in the head,
 * a channel's name and display choices in its record. */
typedef struct DODivLiveDisplayHead
{
    int32_t size;         /* 0 */
    uint8_t time_on;      /* 4: 0 off, 1 on */
    uint8_t second_on;    /* 5: device-wide unless the family keeps it per channel */
    uint8_t reserved6[2]; /* 6 */
} DODivLiveDisplayHead;

typedef struct DODivLiveDisplayRecord
{
    int32_t value0;         /* 0 */
    int32_t channel_value;  /* 4: the channel's own */
    uint8_t position;       /* 8: 0-3 corners, 4 off */
    uint8_t time_display;   /* 9: 0 on, 1 off */
    uint8_t time_on;        /* 10 */
    uint8_t second_on;      /* 11 */
    char name[20];          /* 12: Latin-1, NUL-padded */
    uint8_t reserved32[8];  /* 32 */
    char long_name[32];     /* 40: Latin-1; a full field has no NUL */
    uint8_t reserved72[32]; /* 72 */
} DODivLiveDisplayRecord;

/* The serial PTZ line of a channel. */
typedef struct DODivSerialPtzRecord
{
    int32_t value0;          /* 0 */
    int32_t channel_value;   /* 4: the channel's own */
    uint8_t protocol;        /* 8: 0, 1, 3 or 4 */
    uint8_t baud_rate;       /* 9: row 0-3 */
    uint8_t data_bits;       /* 10: row 0-3 */
    uint8_t stop_bits;       /* 11: row 0-1 */
    uint8_t parity;          /* 12: row 0-4 */
    uint8_t ptz_switch;      /* 13: 1 on */
    uint8_t reserved14;      /* 14 */
    uint8_t signal_type;     /* 15: bits 6-7 the signal type, bits 0-5 the device's */
    uint32_t address;        /* 16: 1-255 */
    uint8_t reserved20[256]; /* 20 */
} DODivSerialPtzRecord;

/* The stream older recorders send to mobile clients. */
typedef struct DODivMobileStreamRecord
{
    int32_t value0;        /* 0 */
    int32_t channel_value; /* 4: the channel's own; never copied */
    int32_t bitrate;       /* 8: a row of the offered bit rates, or an index (5, 7, 8) */
    uint8_t reserved12[2]; /* 12 */
    uint8_t frame_rate;    /* 14 */
    uint8_t mobile_switch; /* 15 */
    uint8_t reserved16[8]; /* 16 */
} DODivMobileStreamRecord;

#pragma pack(pop)

DODIV_CHECK_SIZE(DODivStreamModeHead, 8);
DODIV_CHECK_SIZE(DODivRecordStreamRecord, 24);
DODIV_CHECK_OFFSET(DODivRecordStreamRecord, quality, 17);
DODIV_CHECK_OFFSET(DODivRecordStreamRecord, amr_choice, 23);
DODIV_CHECK_SIZE(DODivSubStreamRecord, 24);
DODIV_CHECK_OFFSET(DODivSubStreamRecord, frame_rate, 14);
DODIV_CHECK_SIZE(DODivLiveDisplayHead, 8);
DODIV_CHECK_SIZE(DODivLiveDisplayRecord, 104);
DODIV_CHECK_OFFSET(DODivLiveDisplayRecord, name, 12);
DODIV_CHECK_OFFSET(DODivLiveDisplayRecord, long_name, 40);
DODIV_CHECK_SIZE(DODivSerialPtzRecord, 276);
DODIV_CHECK_OFFSET(DODivSerialPtzRecord, address, 16);
DODIV_CHECK_SIZE(DODivMobileStreamRecord, 24);
DODIV_CHECK_OFFSET(DODivMobileStreamRecord, frame_rate, 14);


#ifdef __cplusplus
}
#endif

#endif /* DODIVSTREAMS_H */
