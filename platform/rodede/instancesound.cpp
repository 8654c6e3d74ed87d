/*
 * Keeps one instance's sound settings, its lazily made output and its talk capture behind one
 * mutex. play() pushes the stored volume and mute to the output before each frame, so setters only
 * store values. Objects that are let go are moved out under the lock and destroyed after it is
 * released.
 */
#include "rodede/instancesound.h"

namespace rodede {

int InstanceSound::open()
{
    std::lock_guard lock(m_mutex);
    m_open = true;
    return RODEDE_OK;
}

int InstanceSound::close()
{
    // Declared outside the locked block, so the output is destroyed with the lock already free;
    // the next play() makes a new one.
    std::unique_ptr<SoundOutput> old;
    {
        std::lock_guard lock(m_mutex);
        m_open = false;
        old = std::move(m_output);
    }
    return RODEDE_OK;
}

bool InstanceSound::isOpen()
{
    std::lock_guard lock(m_mutex);
    return m_open;
}

int InstanceSound::setVolume(int volume)
{
    if (volume < 0 || volume > 100)
        return RODEDE_FAIL;
    std::lock_guard lock(m_mutex);
    m_volume = volume;
    return RODEDE_OK;
}

int InstanceSound::volume()
{
    std::lock_guard lock(m_mutex);
    return m_volume;
}

int InstanceSound::setMute(bool mute)
{
    std::lock_guard lock(m_mutex);
    m_mute = mute;
    return RODEDE_OK;
}

int InstanceSound::mute()
{
    std::lock_guard lock(m_mutex);
    return m_mute ? 1 : 0;
}

void InstanceSound::play(const MediaPacket &packet)
{
    std::lock_guard lock(m_mutex);
    if (!m_output)
        m_output = std::make_unique<SoundOutput>();
    m_output->setVolume(m_volume);
    m_output->setMute(m_mute);
    m_output->play(packet);
}

int InstanceSound::startTalk(bool alaw, TalkCapture::Sink sink)
{
    {
        // A second talk is refused. Starting one also opens the sound, and stopTalk() leaves it
        // open.
        std::lock_guard lock(m_mutex);
        if (m_talk)
            return RODEDE_FAIL;
        m_open = true;
    }
    auto talk = std::make_unique<TalkCapture>(alaw, std::move(sink));
    std::lock_guard lock(m_mutex);
    m_talk = std::move(talk);
    return RODEDE_OK;
}

int InstanceSound::stopTalk()
{
    // The capture ends after the lock is released, so a thread waiting in talkCallback() is not
    // held up by it.
    std::unique_ptr<TalkCapture> talk;
    {
        std::lock_guard lock(m_mutex);
        talk = std::move(m_talk);
    }
    return talk ? RODEDE_OK : RODEDE_FAIL;
}

void InstanceSound::setTalkCallback(RODedeTalkCaptureFun fun, void *user)
{
    std::lock_guard lock(m_mutex);
    m_talkFun = fun;
    m_talkUser = user;
}

std::pair<RODedeTalkCaptureFun, void *> InstanceSound::talkCallback()
{
    std::lock_guard lock(m_mutex);
    return {m_talkFun, m_talkUser};
}

void InstanceSound::shutdown()
{
    stopTalk();
    std::unique_ptr<SoundOutput> output;
    {
        std::lock_guard lock(m_mutex);
        output = std::move(m_output);
    }
}

} // namespace rodede
