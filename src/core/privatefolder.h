#pragma once

#include <QString>

// Makes the folder and any missing folders above it; the folder itself, when
// it is made here, is made readable by its owner only (mode 0700), in one
// step, so that what goes into it (the database, the key of the stored
// device passwords, the pinned device certificates) is never open to other
// users for a moment. A folder that exists and belongs to the user loses
// the rights of group and others (an older build made it 0755). True when
// the folder exists afterwards.
bool makePrivateFolder(const QString &path);
