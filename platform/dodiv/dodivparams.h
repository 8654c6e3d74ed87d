/*
 * Device parameter records of the maker's family, exchanged byte for byte
 * through DODivQueryParam / DODivSetParam and their siblings. Each record
 * keeps its exact offsets (checked below). A parameter's sizes and rules
 * are one row of dodivparamlist.h, built from these records.
 */
#ifndef DODIVPARAMS_H
#define DODIVPARAMS_H

#include "dodiv/dodiv.h"

#ifdef __cplusplus
extern "C" {
#endif

enum {
    DODIV_PARAM_FOUND_CAMERAS = 310, /* DODivFoundCamera per camera, temporary */
    DODIV_PARAM_DEVICE_INFO = 502, /* DODivParamDeviceInfo, head only */
    DODIV_PARAM_DISKS = 503,       /* DODivHddHead + DODivHddDisk per disk */
    DODIV_PARAM_USERS = 505,       /* 48-byte head + DODivUserRecord per account */
    DODIV_PARAM_COLOR = 508,       /* DODivColorRecord per channel */
    DODIV_PARAM_NETWORK = 511,     /* DODivNetworkRecord, head only */
    DODIV_PARAM_DEFAULTS = 521,    /* DODivDefaultsRecord, write only */
    DODIV_PARAM_SYSTEM = 524,      /* DODivSystemRecord (160) or its short form (72) */
    DODIV_PARAM_MAINTAIN = 525,    /* DODivMaintainRecord, head only */
    DODIV_PARAM_MOBILE_ACCESS = 527, /* DODivMobileAccessRecord, head only */
    DODIV_PARAM_PLATFORM = 529,    /* DODivPlatformRecord, head only */
    DODIV_PARAM_IPC_ALARM = 531,   /* one DODivIpcAlarmRecord element */
    DODIV_PARAM_3G_STATUS = 533,   /* DODiv3GStatusRecord, head only, read only */
    DODIV_PARAM_MVR = 538,         /* DODivMvrRecord, head only */
    DODIV_PARAM_RTSP = 548,        /* DODivRtspRecord, head only */
    DODIV_PARAM_SYSTEM_ID = 558,   /* DODivSystemIdRecord, head only */
    DODIV_PARAM_VOICE = 581,       /* DODivVoiceRecord, head only */
    DODIV_PARAM_ALARM_BLOCK = 582, /* DODivAlarmBlockRecord, head only */
    DODIV_PARAM_LENS_SHADE = 592,  /* one DODivLensShadeRecord element */
    DODIV_PARAM_SNMP = 1001,       /* DODivSnmpRecord, head only */
    DODIV_PARAM_GB28181 = 1002     /* DODivGb28181Record, head only */
};

#pragma pack(push, 1)

/* 502: the device's description, 552 bytes. */
typedef struct DODivParamDeviceInfo
{
    int32_t size;         /* 552 */
    char device_name[36]; /* 4 */
    int32_t device_id;    /* 40 */
    uint8_t flag44;       /* 44 */
    char model[36];       /* 45 */
    char hardware[36];    /* 81 */
    char firmware[36];    /* 117 */
    char kernel[36];      /* 153 */
    char build_date[36];  /* 189 */
    char serial[19];      /* 225 */
    int32_t value244;     /* 244 */
    int32_t value248;     /* 248 */
    int32_t value252;     /* 252 */
    char mac[36];         /* 256 */
    char text292[48];     /* 292 */
    char text340[212];    /* 340 */
} DODivParamDeviceInfo;

/* 503: the overwrite choice that applies to every disk, 528 bytes. */
typedef struct DODivHddHead
{
    int32_t size;          /* 528 */
    uint8_t overwrite;     /* 4: index of the overwrite choice */
    uint8_t reserved5;     /* 5 */
    uint8_t number_by_row; /* 6: non-zero: disks are numbered by row, not by mask */
    uint8_t reserved7[521];
} DODivHddHead;

/* 503: one disk (a camera's SD card), 48 bytes; sizes in KiB. */
typedef struct DODivHddDisk
{
    uint32_t reserved0;
    uint32_t disk_mask; /* 4: one bit per disk position */
    uint64_t state;     /* 8: 0 absent, 1-5 known states */
    uint64_t size_a;    /* 16: free space */
    uint64_t size_b;    /* 24: capacity */
    uint64_t value_c;   /* 32 */
    uint8_t reserved40[8];
} DODivHddDisk;

/* 310: a camera a recorder found on its network, 336 bytes. */
typedef struct DODivFoundCamera
{
    uint32_t reserved0;
    uint8_t address[4]; /* 4 */
    uint8_t netmask[4]; /* 8 */
    uint8_t reserved12[12];
    uint32_t port;      /* 24 */
    uint8_t reserved28[4];
    char model[80];     /* 32 */
    uint8_t reserved112[40];
    char mac[36];       /* 152 */
    uint8_t reserved188[48];
    char firmware[36];  /* 236 */
    uint8_t reserved272[24];
    char name[36];      /* 296 */
    uint8_t reserved332[4];
} DODivFoundCamera;

/* 505: head of the account list. */
typedef struct DODivUsersHead
{
    int32_t size; /* 48 */
    int32_t count;
    uint8_t reserved[40];
} DODivUsersHead;

/* 505: one device account, 272 bytes. */
typedef struct DODivUserRecord
{
    uint8_t reserved0[8];
    char password[8];           /* 8: short password, no terminator when full */
    char confirm_password[8];   /* 16 */
    char user_name[9];          /* 24 */
    uint8_t reserved33;         /* 33 */
    uint8_t use_password;       /* 34 */
    uint8_t user_enable;        /* 35 */
    uint8_t reserved36[4];      /* 36 */
    uint32_t rights;            /* 40 */
    uint32_t preview_channels;  /* 44 */
    uint32_t playback_channels; /* 48 */
    uint32_t backup_channels;   /* 52 */
    uint32_t ptz_channels;      /* 56 */
    uint8_t preview_enable;     /* 60 */
    uint8_t playback_enable;    /* 61 */
    uint8_t backup_enable;      /* 62 */
    uint8_t ptz_enable;         /* 63 */
    uint8_t reserved64[16];     /* 64 */
    char long_password[32];     /* 80: used when byte 228 bit 3 of the device information is set */
    char long_confirm[32];      /* 112 */
    uint32_t preview_ex[8];     /* 144: words 1-7 of the mask, then 4 unused bytes */
    uint32_t playback_ex[8];    /* 176 */
    uint32_t backup_ex[8];      /* 208 */
    uint32_t ptz_ex[8];         /* 240 */
} DODivUserRecord;

/* 508: picture colours of one channel, 16 bytes. */
typedef struct DODivColorRecord
{
    int32_t size;    /* 16 */
    int32_t channel; /* selector: 1 << channel below 32, channel - 65536 above */
    uint8_t hue;
    uint8_t brightness;
    uint8_t contrast;
    uint8_t saturation;
    uint8_t flag;      /* 12 */
    uint8_t sharpness; /* 13 */
    uint8_t range;     /* 14: low 2 bits range mode */
    uint8_t reserved15;
} DODivColorRecord;

/* 511: network settings, 272 bytes. */
typedef struct DODivNetworkRecord
{
    int32_t size;            /* 272 */
    uint8_t address[4];      /* 4 */
    uint8_t netmask[4];      /* 8 */
    uint8_t gateway[4];      /* 12 */
    uint32_t media_port;     /* 16 */
    uint32_t web_port;       /* 20 */
    uint8_t mode;            /* 24 */
    uint8_t option_a;        /* 25 */
    uint16_t extra_value;    /* 26 */
    uint8_t dns1[4];         /* 28 */
    uint8_t dns2[4];         /* 32 */
    char mode1_name[36];     /* 36 */
    char mode1_password[36]; /* 72 */
    char mode3_text1[36];    /* 108 */
    char mode3_text2[36];    /* 144 */
    char mode3_name[36];     /* 180 */
    char mode3_password[36]; /* 216 */
    uint8_t option_b;        /* 252 */
    uint8_t reserved253[19];
} DODivNetworkRecord;

/* 521: restore the defaults of the ticked categories, 12 bytes. */
typedef struct DODivDefaultsRecord
{
    int32_t size;          /* 12 */
    uint8_t categories[8]; /* 1 ticked */
} DODivDefaultsRecord;

/* 524: date, time, daylight saving and NTP, 160 bytes (72 on older
   devices, which stop after byte 71). */
typedef struct DODivSystemRecord
{
    int32_t size;            /* 160 or 72 */
    int32_t time_block_size; /* 4: 44 */
    uint16_t year;           /* 8: year - 2000 */
    uint8_t month;           /* 10 */
    uint8_t day;             /* 11 */
    uint8_t hour;            /* 12 */
    uint8_t minute;          /* 13 */
    uint8_t second;          /* 14 */
    uint8_t reserved15;
    uint8_t time_format;    /* 16 */
    uint8_t date_format;    /* 17 */
    uint8_t dst[30];        /* 18..47 */
    int32_t ntp_block_size; /* 48: 20 */
    uint8_t ntp_server;     /* 52 */
    uint8_t reserved53[3];
    uint8_t ntp_enabled;    /* 56 */
    uint8_t time_zone;      /* 57 */
    uint8_t reserved58[14]; /* 58..71 */
    uint8_t extra[88];      /* 72..159 */
} DODivSystemRecord;

#define DODIV_SYSTEM_RECORD_SHORT 72

/* 525: automatic reboot plan, 272 bytes. */
typedef struct DODivMaintainRecord
{
    int32_t size;                         /* 272 */
    uint8_t hour, minute, second, millis; /* 4 */
    uint8_t auto_reboot;                  /* 8 */
    uint8_t period;                       /* 9 */
    uint8_t day;                          /* 10 */
    uint8_t entry;                        /* 11 */
    uint8_t entry_mask;                   /* 12 */
    uint8_t has_entries;                  /* 13 */
    uint8_t clock12;                      /* 14 */
    uint8_t reserved15;
    char entries[8][32]; /* 16 */
} DODivMaintainRecord;

/* 527: the account and port of mobile clients, 84 bytes; ASCII texts. */
typedef struct DODivMobileAccessRecord
{
    int32_t size;      /* 84 */
    char user[36];     /* 4 */
    char password[36]; /* 40 */
    int32_t port;      /* 76 */
    uint8_t unused[4]; /* 80 */
} DODivMobileAccessRecord;

/* 529: access to a management platform, 88 bytes; ASCII texts. */
typedef struct DODivPlatformRecord
{
    int32_t size;          /* 88 */
    char text2[36];        /* 4 */
    char text1[36];        /* 40 */
    int32_t number1;       /* 76 */
    uint8_t platform_type; /* 80 */
    uint8_t enable;        /* 81 */
    uint8_t transport;     /* 82: 0 UDP, 1 TCP */
    uint8_t reserved[5];   /* 83 */
} DODivPlatformRecord;

/* 531: an IP camera's alarm input, 72 bytes. */
typedef struct DODivIpcAlarmRecord
{
    int32_t size;          /* 72 */
    uint8_t unused4[4];    /* 4 */
    uint8_t type;          /* 8 */
    uint8_t output;        /* 9 */
    uint8_t output_time;   /* 10 */
    uint8_t unused11[5];   /* 11 */
    uint8_t record_time;   /* 16 */
    uint8_t unused17;      /* 17 */
    uint8_t option;        /* 18 */
    uint8_t unused19[17];  /* 19 */
    uint8_t record;        /* 36 */
    uint8_t unused37[35];  /* 37 */
} DODivIpcAlarmRecord;

/* 533: the state of a mobile recorder's 3G link, 56 bytes. */
typedef struct DODiv3GStatusRecord
{
    int32_t size;         /* 56 */
    int32_t status_value; /* 4 */
    char status_text[32]; /* 8 */
    char address[16];     /* 40 */
} DODiv3GStatusRecord;

/* 538: a mobile recorder's GPS and sensor settings, 60 bytes. */
typedef struct DODivMvrRecord
{
    int32_t size;         /* 60 */
    uint8_t switch1;      /* 4 */
    uint8_t switch2;      /* 5 */
    uint8_t switch3;      /* 6 */
    uint8_t source;       /* 7: 0 GPS, 1 sensor */
    char text1[36];       /* 8 */
    int32_t number1;      /* 44 */
    uint8_t choice1;      /* 48 */
    uint8_t reserved[11]; /* 49 */
} DODivMvrRecord;

/* 548: the RTSP service, 84 bytes; UTF-8 texts. */
typedef struct DODivRtspRecord
{
    int32_t size;       /* 84 */
    int32_t port;       /* 4 */
    int32_t auth_mode;  /* 8 */
    int32_t enable;     /* 12 */
    char user_name[32]; /* 16 */
    char password[32];  /* 48 */
    uint8_t check_flag; /* 80 */
    uint8_t unused[3];  /* 81 */
} DODivRtspRecord;

/* 558: the device's system id, 24 bytes. */
typedef struct DODivSystemIdRecord
{
    int32_t size;        /* 24 */
    int32_t system_id;   /* 4: 0 to 999 */
    uint8_t unused[16];  /* 8 */
} DODivSystemIdRecord;

/* 581: voice control and audio codec, 24 bytes. */
typedef struct DODivVoiceRecord
{
    int32_t size;          /* 24 */
    uint8_t voice_ctrl;    /* 4 */
    uint8_t choice1987;    /* 5 */
    uint8_t choice1986;    /* 6 */
    uint8_t codec;         /* 7 */
    uint8_t unused8;       /* 8 */
    uint8_t bit_rate;      /* 9 */
    uint8_t unused10[14];  /* 10 */
} DODivVoiceRecord;

/* 582: an IP camera's alarm block event, 60 bytes. */
typedef struct DODivAlarmBlockRecord
{
    int32_t size;         /* 60 */
    uint8_t unused4[5];   /* 4 */
    uint8_t option1935;   /* 9 */
    uint8_t option1936;   /* 10 */
    uint8_t unused11[5];  /* 11 */
    uint8_t record_time;  /* 16 */
    uint8_t record;       /* 17 */
    uint8_t output;       /* 18 */
    uint8_t unused19[41]; /* 19 */
} DODivAlarmBlockRecord;

/* 592: lens shading, 72 bytes. */
typedef struct DODivLensShadeRecord
{
    int32_t size;         /* 72 */
    int32_t all;          /* 4: -1 */
    uint8_t od_switch;    /* 8 */
    uint8_t value348;     /* 9: 0 is "6" down to 5, "1" */
    uint8_t choice1971;   /* 10 */
    uint8_t unused[61];   /* 11 */
} DODivLensShadeRecord;

/* 1001: the SNMP agent, 136 bytes; ASCII texts. */
typedef struct DODivSnmpRecord
{
    int32_t size;            /* 136 */
    uint8_t versions;        /* 4: bit 0 SNMPv1, bit 1 SNMPv2c */
    char community1[16];     /* 5 */
    char community2[16];     /* 21 */
    uint8_t trap_enable;     /* 37 */
    char trap_community[16]; /* 38 */
    uint8_t trap_address[4]; /* 54: first octet first */
    uint8_t trap_flag1;      /* 58 */
    uint8_t trap_flag2;      /* 59 */
    uint8_t reserved[76];    /* 60 */
} DODivSnmpRecord;

/* 1002: registration with a video platform over SIP, 396 bytes; ASCII. */
typedef struct DODivGb28181Record
{
    int32_t size;              /* 396 */
    uint8_t enable;            /* 4 */
    char device_id[64];        /* 5 */
    char alarm_input_id[64];   /* 69 */
    char sip_server_id[64];    /* 133 */
    char sip_server_ip[64];    /* 197: dotted text */
    uint8_t reserved[3];       /* 261 */
    int32_t sip_server_port;   /* 264 */
    char sip_password[128];    /* 268 */
} DODivGb28181Record;

#pragma pack(pop)

DODIV_CHECK_SIZE(DODivParamDeviceInfo, 552);
DODIV_CHECK_OFFSET(DODivParamDeviceInfo, device_id, 40);
DODIV_CHECK_OFFSET(DODivParamDeviceInfo, model, 45);
DODIV_CHECK_OFFSET(DODivParamDeviceInfo, serial, 225);
DODIV_CHECK_OFFSET(DODivParamDeviceInfo, value244, 244);
DODIV_CHECK_OFFSET(DODivParamDeviceInfo, mac, 256);
DODIV_CHECK_OFFSET(DODivParamDeviceInfo, text340, 340);
DODIV_CHECK_SIZE(DODivHddHead, 528);
DODIV_CHECK_OFFSET(DODivHddHead, overwrite, 4);
DODIV_CHECK_OFFSET(DODivHddHead, number_by_row, 6);
DODIV_CHECK_SIZE(DODivHddDisk, 48);
DODIV_CHECK_OFFSET(DODivHddDisk, disk_mask, 4);
DODIV_CHECK_OFFSET(DODivHddDisk, state, 8);
DODIV_CHECK_OFFSET(DODivHddDisk, size_a, 16);
DODIV_CHECK_OFFSET(DODivHddDisk, size_b, 24);
DODIV_CHECK_OFFSET(DODivHddDisk, value_c, 32);
DODIV_CHECK_SIZE(DODivFoundCamera, 336);
DODIV_CHECK_OFFSET(DODivFoundCamera, port, 24);
DODIV_CHECK_OFFSET(DODivFoundCamera, model, 32);
DODIV_CHECK_OFFSET(DODivFoundCamera, mac, 152);
DODIV_CHECK_OFFSET(DODivFoundCamera, firmware, 236);
DODIV_CHECK_OFFSET(DODivFoundCamera, name, 296);
DODIV_CHECK_SIZE(DODivUsersHead, 48);
DODIV_CHECK_SIZE(DODivUserRecord, 272);
DODIV_CHECK_OFFSET(DODivUserRecord, password, 8);
DODIV_CHECK_OFFSET(DODivUserRecord, user_name, 24);
DODIV_CHECK_OFFSET(DODivUserRecord, use_password, 34);
DODIV_CHECK_OFFSET(DODivUserRecord, rights, 40);
DODIV_CHECK_OFFSET(DODivUserRecord, preview_enable, 60);
DODIV_CHECK_OFFSET(DODivUserRecord, long_password, 80);
DODIV_CHECK_OFFSET(DODivUserRecord, preview_ex, 144);
DODIV_CHECK_OFFSET(DODivUserRecord, ptz_ex, 240);
DODIV_CHECK_SIZE(DODivColorRecord, 16);
DODIV_CHECK_OFFSET(DODivColorRecord, flag, 12);
DODIV_CHECK_OFFSET(DODivColorRecord, range, 14);
DODIV_CHECK_SIZE(DODivNetworkRecord, 272);
DODIV_CHECK_OFFSET(DODivNetworkRecord, web_port, 20);
DODIV_CHECK_OFFSET(DODivNetworkRecord, dns1, 28);
DODIV_CHECK_OFFSET(DODivNetworkRecord, mode3_password, 216);
DODIV_CHECK_OFFSET(DODivNetworkRecord, option_b, 252);
DODIV_CHECK_SIZE(DODivDefaultsRecord, 12);
DODIV_CHECK_SIZE(DODivSystemRecord, 160);
DODIV_CHECK_OFFSET(DODivSystemRecord, year, 8);
DODIV_CHECK_OFFSET(DODivSystemRecord, time_format, 16);
DODIV_CHECK_OFFSET(DODivSystemRecord, ntp_block_size, 48);
DODIV_CHECK_OFFSET(DODivSystemRecord, time_zone, 57);
DODIV_CHECK_OFFSET(DODivSystemRecord, extra, 72);
DODIV_CHECK_SIZE(DODivMaintainRecord, 272);
DODIV_CHECK_OFFSET(DODivMaintainRecord, auto_reboot, 8);
DODIV_CHECK_OFFSET(DODivMaintainRecord, entries, 16);
DODIV_CHECK_SIZE(DODivMobileAccessRecord, 84);
DODIV_CHECK_OFFSET(DODivMobileAccessRecord, port, 76);
DODIV_CHECK_SIZE(DODivPlatformRecord, 88);
DODIV_CHECK_OFFSET(DODivPlatformRecord, number1, 76);
DODIV_CHECK_OFFSET(DODivPlatformRecord, transport, 82);
DODIV_CHECK_SIZE(DODivIpcAlarmRecord, 72);
DODIV_CHECK_OFFSET(DODivIpcAlarmRecord, record_time, 16);
DODIV_CHECK_OFFSET(DODivIpcAlarmRecord, option, 18);
DODIV_CHECK_OFFSET(DODivIpcAlarmRecord, record, 36);
DODIV_CHECK_SIZE(DODiv3GStatusRecord, 56);
DODIV_CHECK_OFFSET(DODiv3GStatusRecord, address, 40);
DODIV_CHECK_SIZE(DODivMvrRecord, 60);
DODIV_CHECK_OFFSET(DODivMvrRecord, number1, 44);
DODIV_CHECK_OFFSET(DODivMvrRecord, choice1, 48);
DODIV_CHECK_SIZE(DODivRtspRecord, 84);
DODIV_CHECK_OFFSET(DODivRtspRecord, password, 48);
DODIV_CHECK_OFFSET(DODivRtspRecord, check_flag, 80);
DODIV_CHECK_SIZE(DODivSystemIdRecord, 24);
DODIV_CHECK_SIZE(DODivVoiceRecord, 24);
DODIV_CHECK_OFFSET(DODivVoiceRecord, bit_rate, 9);
DODIV_CHECK_SIZE(DODivAlarmBlockRecord, 60);
DODIV_CHECK_OFFSET(DODivAlarmBlockRecord, output, 18);
DODIV_CHECK_SIZE(DODivLensShadeRecord, 72);
DODIV_CHECK_OFFSET(DODivLensShadeRecord, choice1971, 10);
DODIV_CHECK_SIZE(DODivSnmpRecord, 136);
DODIV_CHECK_OFFSET(DODivSnmpRecord, trap_community, 38);
DODIV_CHECK_OFFSET(DODivSnmpRecord, trap_address, 54);
DODIV_CHECK_OFFSET(DODivSnmpRecord, reserved, 60);
DODIV_CHECK_SIZE(DODivGb28181Record, 396);
DODIV_CHECK_OFFSET(DODivGb28181Record, sip_server_ip, 197);
DODIV_CHECK_OFFSET(DODivGb28181Record, sip_server_port, 264);
DODIV_CHECK_OFFSET(DODivGb28181Record, sip_password, 268);

/* The device's own log of older recorders and its search, and the online
   upgrade switches. */
enum {
    DODIV_PARAM_DEVICE_LOG = 324,     /* DODivDeviceLogList, head only, read only */
    DODIV_PARAM_ONLINE_UPGRADE = 556, /* DODivOnlineUpgrade, head only */
    DODIV_PARAM_LOG_SEARCH = 580      /* DODivDeviceLogSearch, head only, write only */
};

#define DODIV_DEVICE_LOG_ENTRIES 300

#pragma pack(push, 1)

/* 324: up to 300 entries of two texts; the first empty text ends the list. */
typedef struct DODivDeviceLogList
{
    int32_t size; /* 19208 */
    int32_t reserved4;
    char entries[DODIV_DEVICE_LOG_ENTRIES][2][32]; /* 8 */
} DODivDeviceLogList;

/* 580: the condition the next reads of 324 list by. */
typedef struct DODivDeviceLogSearch
{
    int32_t size;                                   /* 56 */
    int32_t start[6]; /* 4: year - 1900, month 1-12, day, hour, minute, second */
    int32_t end[6];   /* 28 */
    int32_t type;     /* 52: 0 to 4 */
} DODivDeviceLogSearch;

/* 556: automatic upgrade and the check for updates. */
typedef struct DODivOnlineUpgrade
{
    int32_t size;       /* 88 */
    uint8_t automatic;  /* 4: 0 off, 1 on */
    uint8_t check;      /* 5: 1 on */
    uint8_t reserved6[82];
} DODivOnlineUpgrade;

#pragma pack(pop)

DODIV_CHECK_SIZE(DODivDeviceLogList, 19208);
DODIV_CHECK_SIZE(DODivDeviceLogSearch, 56);
DODIV_CHECK_OFFSET(DODivDeviceLogSearch, type, 52);
DODIV_CHECK_SIZE(DODivOnlineUpgrade, 88);

/* The stream records of newer recorders: one record per channel for the
   main (570), sub (571) and mobile (572) stream. Each carries the stream's
   settings and what the device offers for it: up to eight resolutions,
   each with its frame-rate range and the bit rates (bits of the stream's
   bit-rate list) it accepts. */
enum {
    DODIV_PARAM_MAIN_STREAM = 570,   /* DODivStreamRecord per channel */
    DODIV_PARAM_SUB_STREAM = 571,    /* DODivStreamRecord per channel */
    DODIV_PARAM_MOBILE_STREAM = 572  /* DODivStreamRecord per channel */
};

#define DODIV_STREAM_RESOLUTIONS 8

#pragma pack(push, 1)

typedef struct DODivStreamResolution
{
    uint8_t min_fps;       /* 0 */
    uint8_t max_fps;       /* 1 */
    uint8_t reserved2[2];
    uint16_t width;        /* 4: 0 marks an empty entry */
    uint16_t height;       /* 6 */
    uint32_t bitrate_mask; /* 8: bit i offers entry i of the stream's list */
} DODivStreamResolution;

typedef struct DODivStreamRecord
{
    uint8_t reserved0[8];
    uint8_t bitrate_mode;       /* 8: 0 listed, 1 typed, 2 typed (third mode) */
    uint8_t bitrate_index;      /* 9 */
    uint16_t bitrate_kbps;      /* 10 */
    uint8_t rate_ctrl;          /* 12 */
    uint8_t rate_ctrl_level;    /* 13: 0 to 5 */
    uint8_t option_switch;      /* 14 */
    uint8_t reserved15;
    uint8_t scale_value;        /* 16: 1 to 100 */
    uint8_t frame_rate;         /* 17 */
    uint8_t resolution_index;   /* 18: entry 0 to 7 */
    uint8_t option_supported;   /* 19: 1 offers option_switch */
    DODivStreamResolution resolutions[DODIV_STREAM_RESOLUTIONS]; /* 20 */
    uint8_t stream_enable;      /* 116 */
    uint8_t audio_codec;        /* 117: 0 to 3 */
    uint8_t video_codec;        /* 118: 0 H.264, 1 H.265 */
    uint8_t codec_option;       /* 119 */
    uint8_t reserved120;
    uint8_t amr_switch;         /* 121 */
    uint8_t reserved122[2];
} DODivStreamRecord;

#pragma pack(pop)

DODIV_CHECK_SIZE(DODivStreamResolution, 12);
DODIV_CHECK_OFFSET(DODivStreamResolution, bitrate_mask, 8);
DODIV_CHECK_SIZE(DODivStreamRecord, 124);
DODIV_CHECK_OFFSET(DODivStreamRecord, bitrate_kbps, 10);
DODIV_CHECK_OFFSET(DODivStreamRecord, resolution_index, 18);
DODIV_CHECK_OFFSET(DODivStreamRecord, resolutions, 20);
DODIV_CHECK_OFFSET(DODivStreamRecord, stream_enable, 116);
DODIV_CHECK_OFFSET(DODivStreamRecord, amr_switch, 121);

/* 573: the on-screen display of each channel of newer recorders. The
   positions are in a 704 x 576 picture. */
enum {
    DODIV_PARAM_NEW_LIVE = 573 /* DODivLiveRecord per channel */
};

#pragma pack(push, 1)

typedef struct DODivLiveRecord
{
    uint8_t reserved0[8];
    uint16_t name_x;           /* 8 */
    uint16_t name_y;           /* 10 */
    uint16_t time_x;           /* 12 */
    uint16_t time_y;           /* 14 */
    char channel_name[40];     /* 16: ASCII */
    uint8_t check1435;         /* 56 */
    uint8_t check1436;         /* 57 */
    uint8_t date_time_format;  /* 58: date row high nibble, time row low */
    uint8_t choice1439;        /* 59 */
    uint8_t transparency;      /* 60: cameras of other families */
    uint8_t choice234;         /* 61 */
    uint8_t family_transparency; /* 62: cameras of the family */
    uint8_t choice2132;        /* 63 */
    uint8_t reserved64[12];
} DODivLiveRecord;

#pragma pack(pop)

DODIV_CHECK_SIZE(DODivLiveRecord, 76);
DODIV_CHECK_OFFSET(DODivLiveRecord, channel_name, 16);
DODIV_CHECK_OFFSET(DODivLiveRecord, check1435, 56);
DODIV_CHECK_OFFSET(DODivLiveRecord, choice2132, 63);

/* The IP channels of recorders and the switches of their analog channels. */
enum {
    DODIV_PARAM_IP_CHANNELS = 530,    /* DODivIpChannelRecord per channel */
    DODIV_PARAM_ANALOG_CHANNELS = 597 /* DODivAnalogChannelRecord per analog channel */
};

#pragma pack(push, 1)

/* 530: the camera bound to one channel, 448 bytes. */
typedef struct DODivIpChannelRecord
{
    int32_t size;          /* 448 */
    uint32_t channel;      /* 4: 1 << n below 32, 0xFFFF0000 + n above */
    uint8_t reserved8[4];
    int32_t port;          /* 12 */
    char user_name[36];    /* 16 */
    char password[36];     /* 52 */
    uint8_t reserved88;
    uint8_t protocol;      /* 89 */
    uint8_t configured;    /* 90 */
    uint8_t value91;
    uint8_t state;         /* 92: 2 online */
    uint8_t value93;
    uint8_t poe_free;      /* 94 */
    uint8_t reserved95;
    uint32_t value96;
    uint32_t value100;
    char text104[36];      /* 104 */
    char text140[36];      /* 140 */
    char text176[36];      /* 176 */
    char text212[36];      /* 212 */
    char text248[36];      /* 248 */
    uint8_t netmask[4];    /* 284 */
    char alias[36];        /* 288 */
    uint8_t alias_position; /* 324 */
    uint8_t reserved325[3];
    char address[64];      /* 328 */
    uint32_t values392[4]; /* 392 */
    uint8_t poe_port;      /* 408 */
    uint8_t poe_channel;   /* 409 */
    uint8_t reserved410[38];
} DODivIpChannelRecord;

/* 597: the switch of one analog channel, 96 bytes. */
typedef struct DODivAnalogChannelRecord
{
    uint8_t head[8];
    char name[20];  /* 8 */
    uint8_t enable; /* 28 */
    uint8_t tail[67];
} DODivAnalogChannelRecord;

#pragma pack(pop)

DODIV_CHECK_SIZE(DODivIpChannelRecord, 448);
DODIV_CHECK_OFFSET(DODivIpChannelRecord, configured, 90);
DODIV_CHECK_OFFSET(DODivIpChannelRecord, poe_free, 94);
DODIV_CHECK_OFFSET(DODivIpChannelRecord, text104, 104);
DODIV_CHECK_OFFSET(DODivIpChannelRecord, netmask, 284);
DODIV_CHECK_OFFSET(DODivIpChannelRecord, alias_position, 324);
DODIV_CHECK_OFFSET(DODivIpChannelRecord, address, 328);
DODIV_CHECK_OFFSET(DODivIpChannelRecord, poe_port, 408);
DODIV_CHECK_SIZE(DODivAnalogChannelRecord, 96);
DODIV_CHECK_OFFSET(DODivAnalogChannelRecord, enable, 28);

/* The IP filter and 802.1X pages of cameras. */
enum {
    DODIV_PARAM_IP_FILTER = 547,   /* DODivIpFilterHead + DODivIpFilterEntry per address */
    DODIV_PARAM_IEEE8021X = 1003   /* DODivIeee8021xRecord, head only */
};

#pragma pack(push, 1)

/* 547: the filter mode, then at most 32 addresses. */
typedef struct DODivIpFilterHead
{
    int32_t size;  /* 8 */
    uint32_t mode; /* 4: 0, 1 or 2 in the low byte */
} DODivIpFilterHead;

typedef struct DODivIpFilterEntry
{
    int32_t size;       /* 16 */
    uint32_t index_bit; /* 4: 1 << row */
    uint8_t address[4]; /* 8: first octet first */
    uint8_t enabled;    /* 12 */
    uint8_t reserved[3];
} DODivIpFilterEntry;

/* 1003: port authentication; certificates travel inside the record. */
typedef struct DODivIeee8021xRecord
{
    int32_t size;            /* 19552 */
    char user_name[32];      /* 4 */
    char password[32];       /* 36 */
    uint8_t version;         /* 68: 0 = "1", 1 = "2" */
    uint8_t enable;          /* 69 */
    uint8_t ca_present;      /* 70 */
    uint8_t cc_present;      /* 71 */
    uint8_t cpk_present;     /* 72 */
    uint8_t delete_request;  /* 73: 1 CA, 2 CC, 3 CPK */
    uint8_t install_request; /* 74: 1 CA, 2 CC, 3 CPK */
    uint8_t reserved75[5];
    char certificate[19456]; /* 80 */
    uint8_t reserved19536[16];
} DODivIeee8021xRecord;

#pragma pack(pop)

DODIV_CHECK_SIZE(DODivIpFilterHead, 8);
DODIV_CHECK_SIZE(DODivIpFilterEntry, 16);
DODIV_CHECK_OFFSET(DODivIpFilterEntry, enabled, 12);
DODIV_CHECK_SIZE(DODivIeee8021xRecord, 19552);
DODIV_CHECK_OFFSET(DODivIeee8021xRecord, install_request, 74);
DODIV_CHECK_OFFSET(DODivIeee8021xRecord, certificate, 80);

/* Pictures over a live preview: privacy zones (509), image control (583 as
   a head, 587 per channel or one element), regions of interest (591, one
   element per stream). Rectangles are in a 704 x 576 picture. */
enum {
    DODIV_PARAM_PRIVACY_ZONES = 509,       /* DODivPrivacyZoneRecord per channel */
    DODIV_PARAM_IMAGE_CONTROL_HEAD = 583,  /* DODivImageControlRecord as the head */
    DODIV_PARAM_IMAGE_CONTROL = 587,       /* DODivImageControlRecord per channel */
    DODIV_PARAM_ROI = 591                  /* three DODivRoiStreamRecord */
};

#define DODIV_PRIVACY_ZONES 4
#define DODIV_ROI_REGIONS 8
#define DODIV_ROI_STREAMS 3

#pragma pack(push, 1)

typedef struct DODivPrivacyZoneEntry
{
    uint32_t size;    /* 24 */
    uint32_t enabled; /* 4: 1 holds a zone */
    int32_t left;     /* 8: 704ths */
    int32_t top;      /* 12: 576ths */
    int32_t width;    /* 16 */
    int32_t height;   /* 20 */
} DODivPrivacyZoneEntry;

typedef struct DODivPrivacyZoneRecord
{
    uint8_t head[8];
    uint8_t masking;      /* 8: bits 0-1 the switch, the rest kept */
    uint8_t reserved9[3];
    DODivPrivacyZoneEntry zones[DODIV_PRIVACY_ZONES]; /* 12 */
} DODivPrivacyZoneRecord;

typedef struct DODivImageControlRecord
{
    uint8_t head[8];         /* the head form: its size word first */
    uint8_t mode;            /* 8 */
    uint8_t delay_time;      /* 9: 1 to 36 */
    uint8_t reserved10;
    uint8_t angle_flip;      /* 11: 1 on */
    uint8_t lens_flip;       /* 12: 1 on */
    uint8_t angle_trad;      /* 13: row, or the single forms' rotation code */
    uint8_t choice1804;      /* 14 */
    uint8_t choice1805;      /* 15 */
    uint8_t noise3d_mode;    /* 16 */
    uint8_t noise3d_level;   /* 17 */
    uint8_t wdr_mode;        /* 18 */
    uint8_t wdr_level;       /* 19 */
    uint8_t choice1809;      /* 20 */
    uint8_t wb_mode;         /* 21 */
    uint8_t red_level;       /* 22 */
    uint8_t green_level;     /* 23 */
    uint8_t blue_level;      /* 24 */
    uint8_t choice1811;      /* 25 */
    uint8_t reserved26[2];
    int32_t shutter;         /* 28: row 0 to 26 */
    uint8_t reserved32;
    uint8_t defog_mode;      /* 33 */
    uint8_t defog_strength;  /* 34 */
    uint8_t iris;            /* 35 */
    uint8_t reserved36[68];
} DODivImageControlRecord;

/* The condition block of the head form: its size word, then zeros. */
typedef struct DODivImageControlCondition
{
    int32_t size; /* 24 */
    int32_t reserved[5];
} DODivImageControlCondition;

typedef struct DODivRoiRegion
{
    uint8_t reserved0;
    uint8_t enable;       /* 1: 0 off, 1 on */
    uint8_t option;       /* 2: 0 or 1 */
    uint8_t level;        /* 3: 1 to 6 */
    uint8_t value;        /* 4 */
    uint8_t reserved5[3];
    int32_t x;            /* 8: 704ths */
    int32_t y;            /* 12: 576ths */
    int32_t width;        /* 16 */
    int32_t height;       /* 20 */
} DODivRoiRegion;

typedef struct DODivRoiStreamRecord
{
    uint8_t reserved0[8];
    DODivRoiRegion regions[DODIV_ROI_REGIONS]; /* 8 */
    uint8_t reserved200[8];
} DODivRoiStreamRecord;

#pragma pack(pop)

DODIV_CHECK_SIZE(DODivPrivacyZoneEntry, 24);
DODIV_CHECK_SIZE(DODivPrivacyZoneRecord, 108);
DODIV_CHECK_OFFSET(DODivPrivacyZoneRecord, zones, 12);
DODIV_CHECK_SIZE(DODivImageControlRecord, 104);
DODIV_CHECK_OFFSET(DODivImageControlRecord, shutter, 28);
DODIV_CHECK_OFFSET(DODivImageControlRecord, iris, 35);
DODIV_CHECK_SIZE(DODivImageControlCondition, 24);
DODIV_CHECK_SIZE(DODivRoiRegion, 24);
DODIV_CHECK_SIZE(DODivRoiStreamRecord, 208);
DODIV_CHECK_OFFSET(DODivRoiStreamRecord, reserved200, 200);

#ifdef __cplusplus
}
#endif

#endif /* DODIVPARAMS_H */
