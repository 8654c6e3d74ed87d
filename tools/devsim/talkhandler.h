#pragma once

#include "streamhandler.h"

// Two-way talk: the device plays the client's audio back to it (an echo),
// until the control port ends every talk.
class TalkHandler : public StreamHandler
{
    Q_OBJECT

public:
    TalkHandler(SimDevice *device, DeviceSession *session);

    quint32 open(const dodiv::wire::Message &request, dodiv::wire::Writer *reply) override;
    void message(const dodiv::wire::Message &message) override;

private:
    bool m_ended = false;
};
