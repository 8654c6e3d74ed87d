#pragma once

#include "mediasource.h"
#include "streamhandler.h"

#include <vector>

class QTimer;

// Recorded frames to a client: a playback (one range, held, resumed, moved
// and thinned out by the client) or a download (one or more pieces, each
// ended by its notice, the whole by 290). Data goes as fast as the client's
// socket takes it; the client's player keeps the time.
class RecordHandler : public StreamHandler
{
    Q_OBJECT

public:
    enum Mode { Playback, Download };

    RecordHandler(SimDevice *device, DeviceSession *session, Mode mode);

    quint32 open(const dodiv::wire::Message &request, dodiv::wire::Writer *reply) override;
    void start() override;
    void message(const dodiv::wire::Message &message) override;
    void drained() override { pump(); }

private:
    void pump();
    bool pieceEnded();
    bool passes(const MediaFrame &frame);
    bool failDue() const;
    MediaKind faultKind() const
    {
        return m_mode == Playback ? MediaKind::Playback : MediaKind::Download;
    }

    const Mode m_mode;
    int m_channel = 0;
    std::vector<std::unique_ptr<RecordStream>> m_pieces;
    size_t m_piece = 0;
    QTimer *m_timer = nullptr;
    bool m_held = false;
    bool m_done = false;
    bool m_endSent = false;
    quint32 m_epoch = 0;
    quint32 m_fast = 0;   // 0 every frame, 1 key frames, 2 every second key frame
    quint32 m_keys = 0;   // key frames seen while thinning out
    quint32 m_lastSequence = 0;
    qint64 m_lastTimeUs = 0;
};
