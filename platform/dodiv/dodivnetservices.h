/*
 * The network service records a device sends and takes byte for byte:
 * outgoing mail, dynamic DNS, FTP upload, the older e-mail schedule and
 * the cloud storage uploads with their mail account.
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
    DODIV_PARAM_FTP = 549,            /* DODivFtpRecord; cameras add one DODivFtpOptions */
    DODIV_PARAM_CLOUD_STORAGE = 551,  /* DODivCloudStorageRecord, head only */
    DODIV_PARAM_CLOUD_EMAIL = 552,    /* DODivCloudEmailRecord, head only */
    DODIV_PARAM_CLOUD_STORAGE_EX = 563, /* DODivCloudStorageExRecord: cloud kind 3 */
    DODIV_PARAM_CLOUD_EMAIL_EX = 564  /* DODivCloudEmailExRecord: cloud kind 3 */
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

/* 551: cloud storage uploads, 140 bytes; ASCII texts. */
typedef struct DODivCloudStorageRecord
{
    int32_t size;            /* 140 */
    uint32_t channels;       /* 4: bit i, channel i */
    char account[16];        /* 8 */
    uint8_t period;          /* 24: 0 to 6 */
    uint8_t enable;          /* 25 */
    uint8_t option;          /* 26 */
    uint8_t reserved27[5];   /* 27 */
    char receiver[36];       /* 32: the cloud mails' receiver */
    uint8_t reserved68[72];  /* 68 */
} DODivCloudStorageRecord;

/* 563: cloud storage uploads of cloud kind 3, 496 bytes. */
typedef struct DODivCloudStorageExRecord
{
    int32_t size;             /* 496 */
    uint8_t reserved4[384];   /* 4 */
    uint8_t enable;           /* 388 */
    uint8_t service;          /* 389: 0 or 1 */
    uint8_t period;           /* 390 */
    uint8_t option;           /* 391 */
    char account[16];         /* 392 */
    uint8_t reserved408[16];  /* 408 */
    uint32_t channels0;       /* 424: channels 0 to 31 */
    uint8_t reserved428[36];  /* 428 */
    uint32_t channels1[7];    /* 464: word k, channels 32(k + 1) to 32(k + 1) + 31 */
    uint8_t reserved492[4];   /* 492 */
} DODivCloudStorageExRecord;

/* 552: the mail account of the cloud mails, 228 bytes; ASCII texts. */
typedef struct DODivCloudEmailRecord
{
    int32_t size;             /* 228 */
    char server[36];          /* 4 */
    char sender[36];          /* 40 */
    char password[36];        /* 76 */
    uint8_t reserved112[108]; /* 112 */
    int32_t port;             /* 220 */
    uint8_t encryption;       /* 224: 0 or 1 */
    uint8_t enable;           /* 225: 0 off, 1 on, 2 the preset mail service */
    uint8_t reserved226[2];   /* 226 */
} DODivCloudEmailRecord;

/* 564: the same for cloud kind 3, 240 bytes, with its own receiver. */
typedef struct DODivCloudEmailExRecord
{
    int32_t size;             /* 240 */
    char server[36];          /* 4 */
    char sender[36];          /* 40 */
    char password[36];        /* 76 */
    char receiver[36];        /* 112 */
    uint8_t reserved148[72];  /* 148 */
    int32_t port;             /* 220 */
    uint8_t encryption;       /* 224 */
    uint8_t enable;           /* 225 */
    uint8_t reserved226[14];  /* 226 */
} DODivCloudEmailExRecord;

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
DODIV_CHECK_SIZE(DODivCloudStorageRecord, 140);
DODIV_CHECK_OFFSET(DODivCloudStorageRecord, receiver, 32);
DODIV_CHECK_SIZE(DODivCloudStorageExRecord, 496);
DODIV_CHECK_OFFSET(DODivCloudStorageExRecord, enable, 388);
DODIV_CHECK_OFFSET(DODivCloudStorageExRecord, account, 392);
DODIV_CHECK_OFFSET(DODivCloudStorageExRecord, channels0, 424);
DODIV_CHECK_OFFSET(DODivCloudStorageExRecord, channels1, 464);
DODIV_CHECK_SIZE(DODivCloudEmailRecord, 228);
DODIV_CHECK_OFFSET(DODivCloudEmailRecord, port, 220);
DODIV_CHECK_SIZE(DODivCloudEmailExRecord, 240);
DODIV_CHECK_OFFSET(DODivCloudEmailExRecord, receiver, 112);
DODIV_CHECK_OFFSET(DODivCloudEmailExRecord, port, 220);

#ifdef __cplusplus
}
#endif

#endif /* DODIVNETSERVICES_H */
