#pragma once

// What sets the main, sub and mobile stream pages of newer recorders apart:
// one page class reads its differences from one of these three profiles.

#include <QStringList>

struct StreamProfile
{
    enum Stream { Main, Sub, Mobile };
    // What a user's choice of resolution refills.
    enum ResolutionRefill { FramesBitratesAdvice, FramesBitrates, FramesOnly };

    Stream stream;
    int paramId;
    int infoText;
    unsigned abilityBit;     // of a channel's ability mask: its stream can be set
    QStringList bitrates;    // the stream's bit-rate list, by index
    QStringList fpsBitrates; // the third mode's bit rate by frame rate 0 to 24
    int thirdMin, thirdMax;  // the third mode's range
    bool amrRow;             // the "AMR" row and its maximum labels
    bool enableBox;          // the stream-enable box
    bool moves3072;          // index 28 (3072) listed before 4096
    bool listsAnalog;        // a hybrid's analog channels are listed
    ResolutionRefill refill;

    static const StreamProfile &main();
    static const StreamProfile &sub();
    static const StreamProfile &mobile();

    // The bit rate advised for a resolution at a frame rate; -1 where the
    // table has none (other resolutions), 0 for frame rate 0.
    static int recommendedBitrate(int width, int height, int fps);
};
