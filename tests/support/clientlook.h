#pragma once

#include "core/iconpath.h"

#include <QApplication>

// The client's style sheet on the application for the life of a test, so
// widgets are sized and drawn as an operator sees them.
struct ClientLook
{
    ClientLook() { qApp->setStyleSheet(clientStyleSheet()); }
    ~ClientLook() { qApp->setStyleSheet(QString()); }
    ClientLook(const ClientLook &) = delete;
    ClientLook &operator=(const ClientLook &) = delete;
};
