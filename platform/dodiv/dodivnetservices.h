/*
 * The network service records a device sends and takes byte for byte:
 * outgoing mail, dynamic DNS, FTP upload and the older e-mail schedule.
 * Texts are NUL-terminated within their fields.
 */
#ifndef DODIVNETSERVICES_H
#define DODIVNETSERVICES_H

#include "dodiv/dodiv.h"

#ifdef __cplusplus
extern "C" {
#endif

enum {
    DODIV_PARAM_DDNS = 512,           /* DODivDdnsRecord, head only */
    DODIV_PARAM_EMAIL = 514,          /* DODivEmailRecord, head only */
    DODIV_PARAM_OLD_EMAIL_SCHEDULE = 528, /* DODivOldEmailSchedule, head only */
    DODIV_PARAM_FTP = 549             /* DODivFtpRecord; cameras add one DODivFtpOptions */
};

#pragma pack(push, 1)

/* 514: outgoing mail, 264 bytes; ASCII texts. */
typedef struct DODivEmailRecord
{
    int32_t size;         /* 264 */
    char server[36];      /* 4 */
    char sender[36];      /* 40 */
    char password[36];    /* 76 */
    char receiver1[36];   /* 112 */
    char receiver2[36];   /* 148: devices with the extended mail form */
    char receiver3[36];   /* 184 */
    int32_t port;         /* 220 */
    uint8_t enable;       /* 224: 0 off, 1 on, 2 the preset mail service */
    uint8_t encryption;   /* 225 */
    uint8_t interval;     /* 226 */
    uint8_t reserved227;  /* 227 */
    char user_name[36];   /* 228: devices with the extended mail form */
} DODivEmailRecord;

/* 512: dynamic DNS, 176 bytes; ASCII texts. */
typedef struct DODivDdnsRecord
{
    int32_t size;            /* 176 */
    char domain[36];         /* 4 */
    char user[36];           /* 40 */
    char password[36];       /* 76 */
    uint32_t service_mask0;  /* 112: bit n, service n offered */
    uint8_t service;         /* 116 */
    uint8_t enable;          /* 117 */
    uint8_t id_state;        /* 118 */
    uint8_t user_login;      /* 119 */
    char domain_id[12];      /* 120: assigned by the device */
    char device_id[36];      /* 132 */
    uint32_t service_mask1;  /* 168: bit n, service 32 + n offered */
    uint8_t reserved172[4];  /* 172 */
} DODivDdnsRecord;

/* 528: the e-mail hours of older recorders, 3112 bytes. */
typedef struct DODivOldEmailSchedule
{
    uint32_t reserved0;          /* 0 */
    uint32_t hours_a16[16][8];   /* 4: up to 16 channels, first row */
    uint32_t hours_b16[16][8];   /* 516: second row */
    uint32_t hours_c[8];         /* 1028: third row, every channel */
    uint32_t reserved1060;       /* 1060 */
    uint32_t hours_a32[32][8];   /* 1064: 17 to 32 channels */
    uint32_t hours_b32[32][8];   /* 2088 */
} DODivOldEmailSchedule;

/* 549: FTP upload, 352 bytes; UTF-8 texts. */
typedef struct DODivFtpRecord
{
    int32_t size;          /* 352 */
    char server[16];       /* 4 */
    char user[64];         /* 20 */
    char password[64];     /* 84 */
    int32_t port;          /* 148 */
    int32_t mode;          /* 152: 0 off, 1 on */
    int32_t limit;         /* 156: 1 to 10 */
    char path[96];         /* 160 */
    uint8_t reserved256[96]; /* 256 */
} DODivFtpRecord;

/* 549 on cameras: one element of upload options, 12 bytes. */
typedef struct DODivFtpOptions
{
    int32_t size;          /* 12 */
    uint8_t reserved4[5];  /* 4 */
    uint8_t options;       /* 9: bit 1 and bit 2 */
    uint8_t reserved10[2]; /* 10 */
} DODivFtpOptions;

#pragma pack(pop)

DODIV_CHECK_SIZE(DODivEmailRecord, 264);
DODIV_CHECK_OFFSET(DODivEmailRecord, port, 220);
DODIV_CHECK_OFFSET(DODivEmailRecord, user_name, 228);
DODIV_CHECK_SIZE(DODivDdnsRecord, 176);
DODIV_CHECK_OFFSET(DODivDdnsRecord, service, 116);
DODIV_CHECK_OFFSET(DODivDdnsRecord, domain_id, 120);
DODIV_CHECK_OFFSET(DODivDdnsRecord, service_mask1, 168);
DODIV_CHECK_SIZE(DODivOldEmailSchedule, 3112);
DODIV_CHECK_OFFSET(DODivOldEmailSchedule, hours_c, 1028);
DODIV_CHECK_OFFSET(DODivOldEmailSchedule, hours_a32, 1064);
DODIV_CHECK_OFFSET(DODivOldEmailSchedule, hours_b32, 2088);
DODIV_CHECK_SIZE(DODivFtpRecord, 352);
DODIV_CHECK_OFFSET(DODivFtpRecord, port, 148);
DODIV_CHECK_OFFSET(DODivFtpRecord, path, 160);
DODIV_CHECK_SIZE(DODivFtpOptions, 12);
DODIV_CHECK_OFFSET(DODivFtpOptions, options, 9);

#ifdef __cplusplus
}
#endif

#endif /* DODIVNETSERVICES_H */
