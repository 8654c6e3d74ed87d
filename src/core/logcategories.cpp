/*
 * Defines the logging categories, each with QtInfoMsg as its lowest level enabled by default, so
 * debug messages stay off until a logging rule turns them on.
 */
#include "logcategories.h"

Q_LOGGING_CATEGORY(lcCore, "ocellus.core", QtInfoMsg)
Q_LOGGING_CATEGORY(lcData, "ocellus.data", QtInfoMsg)
Q_LOGGING_CATEGORY(lcDevice, "ocellus.device", QtInfoMsg)
Q_LOGGING_CATEGORY(lcStartup, "ocellus.startup", QtInfoMsg)
Q_LOGGING_CATEGORY(lcWidgets, "ocellus.widgets", QtInfoMsg)
Q_LOGGING_CATEGORY(lcRecord, "ocellus.record", QtInfoMsg)
Q_LOGGING_CATEGORY(lcAlarm, "ocellus.alarm", QtInfoMsg)
Q_LOGGING_CATEGORY(lcPlayback, "ocellus.playback", QtInfoMsg)
Q_LOGGING_CATEGORY(lcUpdate, "ocellus.update", QtInfoMsg)
