#pragma once

// What a parameter write met, so that a failed save can say why: refused
// by the device (with its code) or not reached. Facade functions beside
// devicefacade.h's DevSetParam and DevSetParamEx.

class QLUFactory;

struct ParamWriteStatus
{
    enum Kind {
        Done,
        NotSent,  // nothing went out: the request was unusable, or no write was made
        Offline,  // the device is not logged in or not online: nothing went out
        NoAnswer, // sent, but no answer came: the value may or may not be applied
        Refused   // the device refused it, with its code
    };
    Kind kind = NotSent;
    int code = 0; // the device's refusal code (Refused); 0 when it is not known
};

// What the calling thread's last DevSetParam or DevSetParamEx met.
// DevForgetParamWrite sets it to NotSent, so a caller can tell a page that
// refused before writing from one the device refused.
ParamWriteStatus DevLastParamWrite();
void DevForgetParamWrite();
