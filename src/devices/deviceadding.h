#pragma once

class QWidget;

class LUDevice;

// How the import page and the device page add devices: by hand, or found
// on the LAN (the search dialog, the add form for the credentials and, for
// one device, its name). The pages differ in their titles and in whether a
// P2P ID may take the place of the address. Every device goes to the
// devices model; one the model refuses is freed here.
namespace DeviceAdding {

// The add form titled with the language text; the stored device, null when
// the form was cancelled or the model refused the device.
LUDevice *addByHand(int titleId, QWidget *parent = nullptr);

struct Options
{
    int searchTitle = 0; // language id of the search dialog's title
    int addTitle = 0;    // language id of the add form's title
    // The login type chosen in the search dialog may put a found device's
    // P2P ID in place of its address, and the add form's values (address
    // kind included) are taken over for a single device.
    bool peerIds = false;
};

// Runs the dialogs; the number of devices the model stored. The search the
// dialog started is stopped when it closes.
int addFound(const Options &options, QWidget *parent = nullptr);

} // namespace DeviceAdding
