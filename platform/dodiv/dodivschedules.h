/*
 * Records of the recording, schedule and snapshot parameters: one record
 * per channel each, some behind a head. The week tables are 7 x 48 bytes,
 * byte d * 48 + s for week day d (Sunday first) and half hour s, bit t set
 * when schedule type t is on.
 */
#ifndef DODIVSCHEDULES_H
#define DODIVSCHEDULES_H

#include "dodiv/dodiv.h"

#ifdef __cplusplus
extern "C" {
#endif

enum {
    DODIV_PARAM_RECORD_PARAMS = 519,   /* DODivRecParaHead + DODivRecParaChannel per channel */
    DODIV_PARAM_RECORD_SCHEDULE = 520, /* DODivRecordSchedule per channel */
    DODIV_PARAM_EMAIL_SCHEDULE = 578,  /* DODivEmailScheduleHead + DODivEmailSchedule per channel */
    DODIV_PARAM_ANALYSIS_SCHEDULE = 585, /* DODivAnalysisSchedule per channel */
    DODIV_PARAM_SNAPSHOT_SETTINGS = 598, /* DODivSnapshotSettings per channel */
    DODIV_PARAM_SNAPSHOT_PLAN = 599      /* DODivSnapshotPlan per channel */
};

#define DODIV_WEEK_SLOTS 336 /* 7 days x 48 half hours */

#pragma pack(push, 1)

/* 519 head, 8 bytes. */
typedef struct DODivRecParaHead
{
    int32_t size;        /* 0: 8 */
    uint8_t choice601;   /* 4: 0 or 1 */
    uint8_t time_index;  /* 5: position in the page's time list, 0 to 3 */
    uint8_t choice607;   /* 6: 0 or 1, devices without the per-channel choice */
    uint8_t reserved;    /* 7 */
} DODivRecParaHead;

/* 519 channel record, 12 bytes. */
typedef struct DODivRecParaChannel
{
    uint8_t head[8];    /* 0 */
    uint8_t choice602;  /* 8: 0 or 1 */
    uint8_t stream;     /* 9: 0, 1 or 2 */
    uint8_t choice607;  /* 10: 0 or 1 */
    uint8_t reserved;   /* 11 */
} DODivRecParaChannel;

/* 520 channel record, 2268 bytes: hour masks of the older page and the
   half-hour table of the newer one. */
typedef struct DODivRecordSchedule
{
    uint8_t head[8];              /* 0 */
    uint32_t hours_first[8];      /* 8: mode 0, per week day, bit h = hour h */
    uint32_t hours_second[8];     /* 40 */
    uint32_t hours_third[8];      /* 72 */
    uint8_t unused104[32];        /* 104 */
    uint8_t mode_capable;         /* 136 */
    uint8_t mode;                 /* 137: 0 or 1 */
    uint8_t unused138[2];         /* 138 */
    uint8_t value_a[8];           /* 140: mode 1, per week day, 1 or 2 */
    uint8_t value_b[8];           /* 148: mode 1, per week day, 0 or 1 */
    uint32_t mode1_first[8];      /* 156 */
    uint32_t mode1_third[8];      /* 188 */
    uint8_t unused220[128];       /* 220 */
    uint8_t week[DODIV_WEEK_SLOTS]; /* 348: types 0 to 5 */
    uint8_t tail[1584];           /* 684 */
} DODivRecordSchedule;

/* 578 head, 1924 bytes. */
typedef struct DODivEmailScheduleHead
{
    int32_t size;                    /* 0: 1924 */
    uint8_t flags[DODIV_WEEK_SLOTS]; /* 4: 1 = type 2 on for every channel */
    uint8_t tail[1584];              /* 340 */
} DODivEmailScheduleHead;

/* 578, 585 and 599 channel records, 392 bytes: a week table and a row the
   pages carry along. */
typedef struct DODivWeekScheduleRecord
{
    uint8_t head[8];                 /* 0 */
    uint8_t week[DODIV_WEEK_SLOTS]; /* 8 */
    uint8_t tail[48];                /* 344 */
} DODivWeekScheduleRecord;

typedef DODivWeekScheduleRecord DODivEmailSchedule;    /* types 0 to 3 */
typedef DODivWeekScheduleRecord DODivAnalysisSchedule; /* types 0 to 2 */
typedef DODivWeekScheduleRecord DODivSnapshotPlan;     /* types 0 to 2 */

/* 598 channel record, 16 bytes: positions in the page's lists. */
typedef struct DODivSnapshotSettings
{
    uint8_t head[8];     /* 0 */
    uint8_t value2120;   /* 8: 0 or 1 */
    uint8_t value2124;   /* 9: 0 or 1 */
    uint8_t value2121;   /* 10: 0 or 1 */
    uint8_t value2122;   /* 11: 0 to 6 */
    uint8_t value2123;   /* 12: 0 to 6 */
    uint8_t tail[3];     /* 13 */
} DODivSnapshotSettings;

#pragma pack(pop)

DODIV_CHECK_SIZE(DODivRecParaHead, 8);
DODIV_CHECK_SIZE(DODivRecParaChannel, 12);
DODIV_CHECK_OFFSET(DODivRecordSchedule, mode_capable, 136);
DODIV_CHECK_OFFSET(DODivRecordSchedule, value_a, 140);
DODIV_CHECK_OFFSET(DODivRecordSchedule, mode1_first, 156);
DODIV_CHECK_OFFSET(DODivRecordSchedule, week, 348);
DODIV_CHECK_SIZE(DODivRecordSchedule, 2268);
DODIV_CHECK_OFFSET(DODivEmailScheduleHead, tail, 340);
DODIV_CHECK_SIZE(DODivEmailScheduleHead, 1924);
DODIV_CHECK_OFFSET(DODivWeekScheduleRecord, tail, 344);
DODIV_CHECK_SIZE(DODivWeekScheduleRecord, 392);
DODIV_CHECK_OFFSET(DODivSnapshotSettings, value2123, 12);
DODIV_CHECK_SIZE(DODivSnapshotSettings, 16);

#ifdef __cplusplus
}
#endif

#endif
