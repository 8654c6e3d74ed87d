/*
 * The alarm records of recorders: motion detection and alarm inputs (one
 * record per channel), the three built-in events, and the sensors of the
 * alarm kit (a list), exchanged byte for byte like those of dodivparams.h.
 */
#ifndef DODIVALARMS_H
#define DODIVALARMS_H

#include "dodiv/dodiv.h"

#ifdef __cplusplus
extern "C" {
#endif

enum {
    DODIV_PARAM_MOTION = 516,      /* DODivMotionRecord per channel */
    DODIV_PARAM_EVENTS = 517,      /* three DODivEventRecord */
    DODIV_PARAM_ALARM_INPUT = 518, /* DODivAlarmInputRecord per channel */
    DODIV_PARAM_ALARM_KIT = 595    /* DODivAlarmKitRecord per sensor */
};

#pragma pack(push, 1)

/* 516: motion detection of one channel, 344 bytes. */
typedef struct DODivMotionRecord
{
    uint8_t reserved0[8];    /* 0: the channel's own; never copied */
    uint8_t sensitivity;     /* 8: index of "8" .. "1" */
    uint8_t enable;          /* 9 */
    uint8_t option1476;      /* 10 */
    uint8_t option1477;      /* 11 */
    uint32_t record_low;     /* 12: channels 1-32 */
    uint8_t record_time;     /* 16 */
    uint8_t record_enable;   /* 17 */
    uint8_t option1475;      /* 18 */
    uint8_t option1472;      /* 19 */
    uint8_t grid_mask[32];   /* 20: grid form 0 */
    uint8_t grid_rows;       /* 52: 200 or 201: areas */
    uint8_t grid_columns;    /* 53 */
    uint8_t output_choice;   /* 54 */
    uint8_t output_time;     /* 55: coded */
    uint8_t outputs[16];     /* 56 */
    uint8_t zone[200];       /* 72: grid forms 1 and 2, or the areas */
    uint8_t reserved272;     /* 272 */
    uint8_t push;            /* 273 */
    uint8_t reserved274[38]; /* 274 */
    uint32_t record_high;    /* 312: channels 33-64 */
    uint8_t reserved316[28]; /* 316 */
} DODivMotionRecord;

/* The area form of the zone: four rectangles in a 704 x 576 picture. */
typedef struct DODivMotionAreas
{
    uint8_t present[4];      /* 72 */
    int16_t rect[4][4];      /* 76: x, y, width, height */
    uint8_t sensitivity[4];  /* 108: index of "11" .. "1" */
} DODivMotionAreas;

/* 517: one built-in event, 32 bytes. */
typedef struct DODivEventRecord
{
    uint8_t reserved0[8]; /* 0 */
    uint8_t enable;       /* 8 */
    uint8_t option1477;   /* 9 */
    uint8_t option1475;   /* 10 */
    uint8_t option1476;   /* 11 */
    uint8_t output;       /* 12: devices with one output */
    uint8_t output_time;  /* 13 */
    uint8_t reserved14[2];
    uint8_t outputs[16];  /* 16 */
} DODivEventRecord;

/* 518: one alarm input, 72 bytes. */
typedef struct DODivAlarmInputRecord
{
    int32_t size;            /* 0: 72 */
    uint8_t reserved4[4];    /* 4 */
    uint8_t type;            /* 8 */
    uint8_t output;          /* 9: devices with one output */
    uint8_t output_time;     /* 10 */
    uint8_t option1477;      /* 11 */
    uint32_t record_low;     /* 12: channels 1-32 */
    uint8_t record_time;     /* 16 */
    uint8_t option1475;      /* 17 */
    uint8_t option1476;      /* 18 */
    uint8_t option1472;      /* 19 */
    uint8_t outputs[16];     /* 20 */
    uint8_t record_enable;   /* 36 */
    uint8_t reserved37[3];   /* 37 */
    uint32_t record_high;    /* 40: channels 33-64 */
    uint8_t reserved44[28];  /* 44 */
} DODivAlarmInputRecord;

/* 595: one sensor of the alarm kit, 424 bytes. */
typedef struct DODivAlarmKitRecord
{
    uint8_t reserved0[4];  /* 0 */
    char name[24];         /* 4: Latin-1, no terminator when full */
    uint8_t value_a;       /* 28 */
    uint8_t value_b;       /* 29 */
    uint8_t reserved30;    /* 30 */
    uint8_t enable;        /* 31 */
    int32_t number;        /* 32 */
    uint8_t kind;          /* 36: 0 door, 1 PIR, 2 remote, 3 shock, 4 siren */
    uint8_t reserved37[3]; /* 37 */
    uint8_t block[384];    /* 40: siren week or link block */
} DODivAlarmKitRecord;

/* The link block of door, PIR and remote sensors, at 40. */
typedef struct DODivSensorLink
{
    uint16_t code;        /* 40 */
    uint8_t record_time;  /* 42 */
    uint8_t siren_on;     /* 43 */
    uint32_t channels;    /* 44 */
    uint8_t option1475;   /* 48 */
    uint8_t option1476;   /* 49 */
    uint8_t record_on;    /* 50 */
    uint8_t option1998;   /* 51 */
    int32_t siren;        /* 52: number of the linked siren */
    int32_t carried[2];   /* 56 */
} DODivSensorLink;

#pragma pack(pop)

DODIV_CHECK_SIZE(DODivMotionRecord, 344);
DODIV_CHECK_OFFSET(DODivMotionRecord, outputs, 56);
DODIV_CHECK_OFFSET(DODivMotionRecord, zone, 72);
DODIV_CHECK_OFFSET(DODivMotionRecord, push, 273);
DODIV_CHECK_OFFSET(DODivMotionRecord, record_high, 312);
DODIV_CHECK_SIZE(DODivMotionAreas, 40);
DODIV_CHECK_SIZE(DODivEventRecord, 32);
DODIV_CHECK_OFFSET(DODivEventRecord, outputs, 16);
DODIV_CHECK_SIZE(DODivAlarmInputRecord, 72);
DODIV_CHECK_OFFSET(DODivAlarmInputRecord, outputs, 20);
DODIV_CHECK_OFFSET(DODivAlarmInputRecord, record_high, 40);
DODIV_CHECK_SIZE(DODivAlarmKitRecord, 424);
DODIV_CHECK_OFFSET(DODivAlarmKitRecord, number, 32);
DODIV_CHECK_OFFSET(DODivAlarmKitRecord, block, 40);
DODIV_CHECK_SIZE(DODivSensorLink, 24);

#ifdef __cplusplus
}
#endif

#endif /* DODIVALARMS_H */
