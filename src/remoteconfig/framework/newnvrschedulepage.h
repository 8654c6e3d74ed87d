#pragma once

// The half-hour record schedule of newer recorders (mode 0, parameter 520,
// the table inside each channel's record) and the e-mail schedule (mode 1,
// parameter 578), on the recorder board. In mode 1 type 2 is device-wide:
// it travels in the head and every channel's table mirrors it.

#include "weekschedulepage.h"

struct RemoteDeviceInfo;

class NewNVRSchedulePage : public WeekSchedulePage
{
    Q_OBJECT
public:
    NewNVRSchedulePage(QWidget *parent, int mode, int alarmInputs, RemoteDeviceInfo *info,
                       int familyCode);

    int mode() const { return m_mode; }
    // The types the board offers for a device: 63, 15, 7, 5 or 3.
    static int typeMask(int mode, int alarmInputs, const RemoteDeviceInfo *info, int familyCode);

    // Shown by the e-mail page, which switches back to its own half.
    QPushButton *returnButton = nullptr;

protected:
    void leavingChannel(int channel) override;
    void finishWrite() override;

private:
    int m_mode;
};
