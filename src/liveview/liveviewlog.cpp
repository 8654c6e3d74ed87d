/*
 * Defines the live-view log category; its debug messages start disabled.
 */
#include "liveview/liveviewlog.h"

Q_LOGGING_CATEGORY(lcLiveView, "ocellus.liveview", QtInfoMsg)
