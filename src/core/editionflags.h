#pragma once

// Edition switches (Settings::editionFlag) that several folders test alike.
// A switch that one file tests is named in that file, after what it does
// there; no call passes a bare number.
namespace EditionFlag {

// The default company's edition; most other editions set it beside their own.
inline constexpr int Default = 7;
// The editions with the client update: its settings file and its start.
inline constexpr int UpdateA = 3;
inline constexpr int UpdateB = 2;
// Sky-blue pictures for the empty video window and the back button.
inline constexpr int SkyPicturesA = 20;
inline constexpr int SkyPicturesB = 24;
// Orange in place of yellow or green for the current window and the bars.
inline constexpr int OrangeAccent = 27;
// Time lines with unfilled backgrounds and black pointers.
inline constexpr int PlainTimeline = 48;
// Records and clips written as ".avi", the record type fixed to it.
inline constexpr int AviRecords = 31;

} // namespace EditionFlag
