#pragma once

class QWidget;

// Adds devices found on the LAN: the search dialog, the add form for the
// credentials (and, for one device, its name), then the devices model.
// The import page and the device page differ in their titles and in
// whether a P2P ID may take the place of the address.
namespace LanDeviceAdder {

struct Options
{
    int searchTitle = 0; // language id of the search dialog's title
    int addTitle = 0;    // language id of the add form's title
    // The login type chosen in the search dialog may put a found device's
    // P2P ID in place of its address, and the add form's values (address
    // kind included) are taken over for a single device.
    bool peerIds = false;
};

// Runs the dialogs; the number of devices the model stored. A device the
// model refuses is freed here; the search the dialog started is stopped
// when it closes.
int run(const Options &options, QWidget *parent = nullptr);

} // namespace LanDeviceAdder
