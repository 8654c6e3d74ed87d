#include "mediaui/remoteconfigopener.h"

#include <QDebug>

namespace RemoteConfigOpener {

namespace {
Opener s_opener = nullptr;
}

void install(Opener opener)
{
    s_opener = opener;
}

bool open(LUDevice *device)
{
    if (!s_opener) {
        qDebug() << "remote configuration: no opener installed";
        return false;
    }
    s_opener(device);
    return true;
}

} // namespace RemoteConfigOpener
