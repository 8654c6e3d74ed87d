#pragma once

#include <QString>

// The device list and the group tree of the import page, as the demo shows
// them: "items" (the list with one device expanded and a channel picked)
// and "tree-drag" (the tree while a device is dragged above a group).
bool showListScene(const QString &scene);
