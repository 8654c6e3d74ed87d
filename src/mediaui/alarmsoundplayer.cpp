/*
 * Makes players for alarm sounds: create() asks the installed factory if there is one, and
 * otherwise returns a player built on QSoundEffect.
 */
#include "mediaui/alarmsoundplayer.h"

#include <QAudioDevice>
#include <QMediaDevices>
#include <QSoundEffect>
#include <QUrl>

namespace {
// Shared by the whole process; empty until setFactory() installs one.
AlarmSoundPlayer::Factory s_factory;

class SoundEffectPlayer : public AlarmSoundPlayer
{
public:
    bool isAvailable() const override { return !QMediaDevices::audioOutputs().isEmpty(); }
    void play(const QString &file) override
    {
        m_effect.setSource(QUrl::fromLocalFile(file));
        m_effect.play();
    }
    void stop() override { m_effect.stop(); }

private:
    QSoundEffect m_effect;
};
} // namespace

std::unique_ptr<AlarmSoundPlayer> AlarmSoundPlayer::create()
{
    if (s_factory)
        return s_factory();
    return std::make_unique<SoundEffectPlayer>();
}

void AlarmSoundPlayer::setFactory(Factory factory)
{
    s_factory = std::move(factory);
}
