#pragma once

#include <QString>

#include <functional>
#include <memory>

// Plays one sound file for a test of the alarm sound settings. Without an
// audio output it stays silent; that is not an error.
class AlarmSoundPlayer
{
public:
    virtual ~AlarmSoundPlayer() = default;

    virtual bool isAvailable() const = 0;
    virtual void play(const QString &file) = 0;
    virtual void stop() = 0;

    using Factory = std::function<std::unique_ptr<AlarmSoundPlayer>()>;
    // A new player; tests install a factory of their own (empty: the real one).
    static std::unique_ptr<AlarmSoundPlayer> create();
    static void setFactory(Factory factory);
};
