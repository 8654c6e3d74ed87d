#include "remoteconfig/remoteconfigrun.h"

#include "remoteconfig/remoteconfigdialogbase.h"

// Blocks in exec(); the dialog lives on the stack and is destroyed on return.
void runRemoteConfig(LUDevice *device)
{
    RemoteConfigDialogBase dialog(device);
    dialog.exec();
}
