/*
 * The video-analytics records: the per-channel rule record of the rule
 * functions (line crossing and perimeter, stationary object and scene
 * areas, perimeter intrusion) and the per-channel AVD detection record,
 * exchanged byte for byte like those of dodivparams.h. The rule part of a
 * rule record is laid out differently by each function; it travels here as
 * plain bytes and the pages read it by offset.
 */
#ifndef DODIVANALYTICS_H
#define DODIVANALYTICS_H

#include "dodiv/dodiv.h"

#ifdef __cplusplus
extern "C" {
#endif

enum {
    DODIV_PARAM_LINE_RULES = 566,      /* DODivAnalyticsRuleRecord per channel */
    DODIV_PARAM_AVD = 567,             /* DODivAvdRecord per channel */
    DODIV_PARAM_AREA_RULES = 568,      /* DODivAnalyticsRuleRecord per channel */
    DODIV_PARAM_INTRUSION_RULES = 703  /* DODivAnalyticsRuleRecord per channel */
};

#pragma pack(push, 1)

typedef struct DODivAnalyticsRuleRecord
{
    uint8_t reserved0[8];     /* 0 */
    uint8_t enabled;          /* 8: the function runs on this channel */
    uint8_t lists[3];         /* 9 */
    uint8_t alarm_outputs[4]; /* 12 */
    uint32_t record_channels; /* 16 */
    uint8_t switches[4];      /* 20 */
    uint8_t rule_switches;    /* 24 */
    uint8_t function[7];      /* 25: masks and lists of the function */
    uint8_t rules[296];       /* 32: shapes in a 704 x 576 picture */
} DODivAnalyticsRuleRecord;

typedef struct DODivAvdRecord
{
    uint8_t reserved0[8];     /* 0 */
    uint8_t enabled;          /* 8 */
    uint8_t level;            /* 9: 1 to 5 */
    uint8_t list10;           /* 10 */
    uint8_t list11;           /* 11 */
    uint32_t kinds;           /* 12: bits 0-7 */
    uint8_t alarm_outputs[4]; /* 16 */
    uint32_t record_channels; /* 20 */
    uint8_t switch24;         /* 24 */
    uint8_t list25;           /* 25 */
    uint8_t switch26;         /* 26 */
    uint8_t switch27;         /* 27 */
    uint8_t switch28;         /* 28 */
    uint8_t reserved29[11];   /* 29 */
} DODivAvdRecord;

#pragma pack(pop)

DODIV_CHECK_SIZE(DODivAnalyticsRuleRecord, 328);
DODIV_CHECK_OFFSET(DODivAnalyticsRuleRecord, record_channels, 16);
DODIV_CHECK_OFFSET(DODivAnalyticsRuleRecord, rules, 32);
DODIV_CHECK_SIZE(DODivAvdRecord, 40);
DODIV_CHECK_OFFSET(DODivAvdRecord, kinds, 12);
DODIV_CHECK_OFFSET(DODivAvdRecord, record_channels, 20);
DODIV_CHECK_OFFSET(DODivAvdRecord, switch28, 28);

#ifdef __cplusplus
}
#endif

#endif
