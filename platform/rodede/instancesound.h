#pragma once

#include "rodede/audio.h"
#include "rodede/rodede.h"

#include <memory>
#include <mutex>
#include <utility>

namespace rodede {

// The sound of one instance: its G.711 frames played at its volume while
// sound is open, and the microphone side of a talk.
// Thread-safe: one lock guards the settings and the output, and is held
// while a frame is handed to the output; the microphone callback is only
// read under it, never called (the instance calls it through its gate).
class InstanceSound
{
public:
    int open();
    int close();
    bool isOpen();
    int setVolume(int volume);
    int volume();
    int setMute(bool mute);
    int mute();
    void play(const MediaPacket &packet);

    // A talk plays what the device says and hands microphone frames to `sink`.
    int startTalk(bool alaw, TalkCapture::Sink sink);
    int stopTalk();
    void setTalkCallback(RODedeTalkCaptureFun fun, void *user);
    std::pair<RODedeTalkCaptureFun, void *> talkCallback();

    // Ends the talk and lets the output go.
    void shutdown();

private:
    std::mutex m_mutex;
    std::unique_ptr<SoundOutput> m_output; // made for the first frame
    bool m_open = false;
    int m_volume = 50;
    bool m_mute = false;
    std::unique_ptr<TalkCapture> m_talk;
    RODedeTalkCaptureFun m_talkFun = nullptr;
    void *m_talkUser = nullptr;
};

} // namespace rodede
