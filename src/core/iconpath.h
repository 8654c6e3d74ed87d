#pragma once

#include <QString>

// Resource path of an icon of the "gray1" theme: ":/icons/res/gray1/<name>.png".
QString iconPath(const QString &name);
// Resource path of any compiled-in picture: ":/icons/<name>".
QString iconResourcePath(const QString &name);
// The client's style sheet ("gray1" theme) as compiled in; empty where the
// resources are not linked.
QString clientStyleSheet();
