#pragma once

class LUDevice;

// The dialog that makes the user replace a device's factory-default
// password before its channels, records or configuration open. The action
// that asked is not carried out afterwards; the user starts it again.
struct PasswordGateTexts
{
    int title;
    int changed;
    int notChanged;
    // How the page tells its user (a toast, a prompt); takes a text id.
    void (*tell)(int textId);
};

// Shows the change modally; a confirmed change is applied to the
// configured device (tells changed), anything else tells notChanged.
void askNewDevicePassword(LUDevice *device, const PasswordGateTexts &texts);
