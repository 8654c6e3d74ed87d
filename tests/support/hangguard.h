#pragma once

// How long a test waits for a state of another program before it calls the
// wait a hang. A loaded or CPU-starved machine makes a child process or a
// device slow, never this slow: only a program that hangs reaches these.
//
// A child process: started, printing its first line (an emulator's ports,
// a client's first answer), ending.
constexpr int ChildHangMs = 60000;
// A device on the emulator: a login, an event, a reply.
constexpr int DeviceHangMs = 30000;
