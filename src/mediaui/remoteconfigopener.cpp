#include "mediaui/remoteconfigopener.h"

#include "core/logcategories.h"
#include "device/ludevice.h"
#include "widgets/model_msghelper.h"

#include <QDebug>

namespace RemoteConfigOpener {

namespace {
Opener s_opener = nullptr;
// LUDevice::FactoryType of the second device family.
constexpr int SecondFamily = 1;
} // namespace

void install(Opener opener)
{
    s_opener = opener;
}

bool open(LUDevice *device)
{
    // The second family takes none of the configuration records: its window
    // would show every page's query failing, so the operator is told why
    // instead.
    if (device && device->FactoryType == SecondFamily) {
        if (Model_MsgHelper *toasts = Service::getMsgHelper())
            toasts->showMessage(noConfigurationText());
        return false;
    }
    if (!s_opener) {
        qCDebug(lcWidgets) << "remote configuration: no opener installed";
        return false;
    }
    s_opener(device);
    return true;
}

} // namespace RemoteConfigOpener
