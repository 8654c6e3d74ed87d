/*
 * Runs the password change of one device as a modal dialog, tells the user the outcome and passes
 * a changed device on to the devices model.
 */
#include "mediaui/passwordgate.h"

#include "core/languagetable.h"
#include "data/dataservices.h"
#include "data/ludevicesmodel.h"
#include "device/ludevice.h"
#include "mediaui/widget_changepwd.h"
#include "widgets/dialog_base.h"

void askNewDevicePassword(LUDevice *device, const PasswordGateTexts &texts)
{
    auto *content = new Widget_ChangePwd(device);
    Dialog_Base dialog(content, languageText(texts.title));
    dialog.raise();
    dialog.activateWindow();
    content->setNewPasswordFocus();
    const int result = dialog.exec();
    auto *changed = qobject_cast<LUDevice *>(dialog.resultObject());
    // Acceptance alone is not success: the widget also accepts with a null object when the
    // device's accounts could not be read or written.
    if (result == RESULT_ACCEPTED && changed) {
        texts.tell(texts.changed);
        if (LUDevicesModel *devices = Service::getDevicesModel())
            devices->modifyDevice(changed);
    } else {
        texts.tell(texts.notChanged);
    }
    // The widget gave up the copy on success, so it is freed here, after modifyDevice has used it.
    delete changed;
}
