#pragma once

// Sound of the player: G.711 decoded with libavcodec and played through
// Qt Multimedia; the microphone of a talk. Without an audio device the calls
// succeed and nothing is heard; without a microphone a silent source keeps
// the talk going.

#include "rodede/g711.h"
#include "rodede/media.h"

#include <QByteArray>

class QObject;

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

namespace rodede {

// The audio thread, which owns every sink and source, as the place where
// their tasks run, in the order posted. Posting never waits, so no caller
// (the audio thread itself included) blocks on that thread; once its loop
// has ended at exit, a task runs at once in the caller.
class AudioContext
{
public:
    AudioContext();
    ~AudioContext();
    AudioContext(const AudioContext &) = delete;
    AudioContext &operator=(const AudioContext &) = delete;

    void post(std::function<void()> task);
    // The audio thread's loop has ended (the application is quitting).
    static bool loopEnded();

private:
    QObject *m_object;
};

bool hasAudioOutput();
bool hasAudioInput();

class SoundOutput
{
public:
    SoundOutput();
    ~SoundOutput();
    void play(const MediaPacket &packet);
    void setVolume(int volume);
    void setMute(bool mute);
    std::atomic<quint64> samplesPlayed{0};

private:
    struct Sink;
    std::shared_ptr<Sink> m_sink;
    int m_volume = 50;
    bool m_mute = false;
};

class TalkCapture
{
public:
    using Sink = std::function<void(const std::vector<uint8_t> &frame)>;
    TalkCapture(bool alaw, Sink sink);
    ~TalkCapture();

private:
    struct Source;
    std::shared_ptr<Source> m_source;
    std::thread m_silence;
    // Shared with the silence thread, which outlives this object when the
    // talk is ended from its own callback.
    std::shared_ptr<std::atomic<bool>> m_stop = std::make_shared<std::atomic<bool>>(false);
};

// Microphone volume and mute are process-wide.
extern std::atomic<int> g_micVolume;
extern std::atomic<bool> g_micMute;

} // namespace rodede
