/*
 * Defines the live view's logging category, with debug messages off by default.
 */
#include "livepreview/liveviewlog.h"

Q_LOGGING_CATEGORY(lcLiveView, "ocellus.liveview", QtInfoMsg)
