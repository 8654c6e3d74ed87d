/*
 * Why a parameter write ended as it did (an extension of the library): the
 * device's refusal with its code, no answer, or a login that was not
 * online, so that a client can tell the user which.
 */
#ifndef DODIVWRITES_H
#define DODIVWRITES_H

#include "dodiv/dodiv.h"

#ifdef __cplusplus
extern "C" {
#endif /* DODIVWRITES_H */

/* Refusals a device gives a parameter write: its own codes. */
enum {
    DODIV_SET_FAILED = 1,        /* the device could not apply it */
    DODIV_SET_WRONG_SIZE = 2,    /* the record's size is not the device's */
    DODIV_SET_UNKNOWN_PARAM = 3, /* the device has no such parameter */
    DODIV_SET_NOT_ALLOWED = 4,   /* the device does not allow this change */
    DODIV_SET_BAD_VALUE = 5,     /* the device refused the values */
    DODIV_SET_UNSUPPORTED = 6    /* the device cannot do this */
};

/* DODivLastSetParamStatus besides 0 and the device's codes; no answer is
   DODIV_REPLY_TIMEOUT. */
#define DODIV_SET_OFFLINE 998
#define DODIV_SET_NOT_SENT (-1)

/* What the calling thread's last DODivSetParam or DODivSetParamEx met: 0 the
   device took the value; the device's refusal (the codes above, or another
   code of the device's); DODIV_REPLY_TIMEOUT when no answer came (the device
   stopped answering or the connection broke while waiting: the value may or
   may not have been applied); DODIV_SET_OFFLINE when the login was not
   online, so nothing was sent; DODIV_SET_NOT_SENT when the request itself
   was unusable, or before the thread's first write. */
int DODivLastSetParamStatus(void);

#ifdef __cplusplus
}
#endif /* DODIVWRITES_H */

#endif /* DODIVWRITES_H */
