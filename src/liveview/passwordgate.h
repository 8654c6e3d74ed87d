#pragma once

class LUDevice;

// The dialog that makes the user replace a device's factory-default
// password before its channels or its configuration open. The action that
// asked is not carried out afterwards; the user starts it again.
struct PasswordGateTexts
{
    int title;
    int changed;
    int notChanged;
};

// Shows the change modally; a confirmed change is applied to the
// configured device (toast changed), anything else toasts notChanged.
void askNewDevicePassword(LUDevice *device, const PasswordGateTexts &texts);
