#pragma once

#include <QString>

class QAbstractButton;

// Edition flags and fixed values that several live-view classes read.
namespace liveview {

// Editions that show a picture in idle and lost windows.
inline constexpr int IdlePictureFlags[] = {20, 24, 46, 55};
// Editions whose frames keep no status marks of their own on resize.
inline constexpr int NoMarkFlagA = 18;
inline constexpr int NoMarkFlagB = 48;
// The edition with the compact page: an embedded PTZ panel, all-window
// buttons, no stream entries in the tree's menus.
inline constexpr int CompactEditionFlag = 18;
// Editions whose group menu sets the time of every device of a group.
inline constexpr int GroupTimeEditionFlag = 9;
inline const QString IdlePicture = QStringLiteral(":/icons/res/gray1/NUPA.png");
inline const QString WhiteBackground = QStringLiteral("QWidget{background-color: #ffffff;}");

bool idlePictureEdition();

} // namespace liveview

namespace liveview {

// Toasts of the live view, 3000 ms each: a language text, a literal text,
// or a file link (kind 1 picture, 2 record).
void toast(int textId);
void toastText(const QString &text);
void toastFile(const QString &path, int kind);

// The rights a channel's windows and tools need, by the names the users
// page gives them.
inline constexpr int LiveViewRightText = 793;
inline constexpr int RecordRightText = 784;
inline constexpr int CaptureRightText = 801;

// Says that the user lacks that right on the channel.
QString lacksRightText(int rightTextId);

// Enables a tool by the user's right on the channel. A disabled tool says
// nothing of why, so without the right its tip names the right.
void allowByRight(QAbstractButton *tool, bool allowed, const QString &tip, int rightTextId);

} // namespace liveview
