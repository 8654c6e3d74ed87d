/*
 * Holds one process-wide object that signals panes to close their sound.
 */
#include "mediaui/livesound.h"

#include "core/settings.h"

LiveSound *LiveSound::instance()
{
    static LiveSound sound;
    return &sound;
}

void LiveSound::soundOpened()
{
    if (!Settings::instance()->multipleSounds.value())
        emit closeSoundRequest();
}
