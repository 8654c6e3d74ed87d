/*
 * Runs the dialogs that add devices, either typed in by hand or picked from a network search. Both
 * ways end in store(), which offers the devices to the model and settles who owns them. For found
 * devices the search dialog comes first, then the add form, filled in for one device or asking
 * just for the shared credentials of several.
 */
#include "deviceadding.h"

#include "addresskinds.h"
#include "widget_device_add.h"
#include "widget_device_online.h"

#include "core/languagetable.h"
#include "data/dataservices.h"
#include "data/ludevicesmodel.h"
#include "device/ludevice.h"
#include "widgets/dialog_base.h"

namespace {

// A P2P ID reported by the search is a usable login only from this length
// on; shorter texts are placeholders some devices send.
constexpr int PeerIdLength = 10;

// Hands the new devices to the model and frees those it refused; the
// number stored.
int store(QList<LUDevice *> devices)
{
    // Takes ownership of every pointer passed in. A device missing from the model's list
    // afterwards is deleted, and without a model all of them are, so a caller may use a pointer
    // again only if the count says it was stored.
    LUDevicesModel *model = Service::getDevicesModel();
    int stored = 0;
    if (model) {
        if (devices.size() == 1)
            model->addDevice(devices.first(), true);
        else
            model->addDevices(devices);
    }
    for (LUDevice *device : devices) {
        if (model && model->devices().contains(device))
            ++stored;
        else
            delete device;
    }
    return stored;
}

// Shows the form with the found device's address and port locked, then stores a copy. Cancelling
// returns 0 and leaves the found device unchanged.
int addOne(Dialog_Base &dialog, Widget_Device_Add *form, LUDevice *found, bool takeForm,
           bool byIdChosen)
{
    form->batchMode = 0;
    form->focusByMode();
    const bool byId = byIdChosen && found->secondAddress.size() >= PeerIdLength;
    form->setAddressText(byId ? found->secondAddress : found->Address);
    form->setPortValue(found->Port);
    form->setChannelCount(int(found->ChannelNum));
    form->disableAddress();
    form->disablePort();
    form->focusName();
    form->setFactoryType(found->FactoryType, true);
    const int result = dialog.exec();
    auto *handed = qobject_cast<LUDevice *>(dialog.resultObject());
    if (result != RESULT_ACCEPTED || !handed) {
        delete handed;
        return 0;
    }
    // Overwrites the whole found device, so the name and credentials must be set after it.
    if (takeForm)
        *found = *handed;
    delete handed;
    found->Name = form->deviceName();
    found->User = form->userName();
    found->Password = form->password();
    // A copy is handed over because store() deletes what the model refuses, and the found device
    // is not ours to delete.
    return store({new LUDevice(*found)});
}

int addSeveral(Dialog_Base &dialog, Widget_Device_Add *form, const QList<LUDevice *> &found,
               bool byId)
{
    form->disableAddress();
    form->disableName();
    form->disablePort();
    form->setFactoryType(-1, true);
    form->focusByMode();
    const int result = dialog.exec();
    // Only the credentials are used, and they are read from the form itself, so the result object
    // can go at once.
    delete dialog.resultObject();
    if (result != RESULT_ACCEPTED)
        return 0;
    QList<LUDevice *> copies;
    for (LUDevice *device : found) {
        device->User = form->userName();
        device->Password = form->password();
        // Found devices carry no name: they are named after where they are.
        device->Name =
            device->Name + device->Address + QLatin1Char(':') + QString::number(device->Port);
        if (byId && device->secondAddress.size() > PeerIdLength)
            device->Address = device->secondAddress;
        auto *copy = new LUDevice(*device);
        // Derived from the final address, which may by now be a P2P ID.
        copy->IDType = addressType(copy->Address);
        copies << copy;
    }
    return store(copies);
}

} // namespace

namespace DeviceAdding {

LUDevice *addByHand(int titleId, QWidget *parent)
{
    auto *form = new Widget_Device_Add(nullptr, nullptr, 0);
    Dialog_Base dialog(form, languageText(titleId), parent);
    dialog.activateWindow();
    dialog.raise();
    form->focusFirstField();
    const int result = dialog.exec();
    auto *device = qobject_cast<LUDevice *>(dialog.resultObject());
    if (result != RESULT_ACCEPTED || !device) {
        delete device;
        return nullptr;
    }
    // A refused device has already been deleted by store(), hence null instead of the pointer.
    return store({device}) == 1 ? device : nullptr;
}

int addFound(const Options &options, QWidget *parent)
{
    auto *search = new Widget_Device_Online(-1);
    // Destroyed last: closing it stops the search it started.
    Dialog_Base searchDialog(search, languageText(options.searchTitle), parent);
    searchDialog.activateWindow();
    if (searchDialog.exec() != RESULT_ACCEPTED)
        return 0;
    // These pointers come from the search widget, so its dialog has to stay in scope until the
    // adding is done.
    const QList<LUDevice *> found = search->chosenDevices();
    if (found.isEmpty())
        return 0;
    auto *form = new Widget_Device_Add(nullptr, nullptr, 0);
    form->batchMode = 1;
    Dialog_Base addDialog(form, languageText(options.addTitle), parent);
    addDialog.raise();
    addDialog.activateWindow();
    // Both conditions are needed: the page must allow P2P IDs and the user must have chosen login
    // type 0 in the search.
    const bool byId = options.peerIds && search->chosenLoginType() == 0;
    if (found.size() == 1)
        return addOne(addDialog, form, found.first(), options.peerIds, byId);
    return addSeveral(addDialog, form, found, byId);
}

} // namespace DeviceAdding
