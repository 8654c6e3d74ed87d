#pragma once

// What the motion, alarm input and event pages share without widgets: the
// option lists by device and edition, the coding of output times, the
// motion zone's grid and the conversions of its areas.

#include <QByteArray>
#include <QList>

class ComboBox;
class QWidget;

namespace AlarmOptions {

// The output-time list and the code stored come from one variant: a
// shifted code (k > 0 stored as k + 3) always goes with the extended list
// 1507, 1509, 1512, 1513.
QList<int> outputTimeTexts(bool extended);
int encodeOutputTime(int index, bool extended);
// The row of a stored code; -1 when no row shows it.
int decodeOutputTime(int code, bool extended);

// Fills a list with language texts (and "0" for 0), the first row chosen.
void fill(ComboBox *box, const QList<int> &textIds);

// The device's alarm outputs as the records can hold them (at most 16).
int outputCount(const QByteArray &info);

// The motion zone: rows and columns (200 x 200, 201 x 201: areas) and
// where its mask lives. rows x columns over 1599 cells is no grid a
// record can hold: the page leaves such a mask as read.
struct Grid
{
    int rows = 12;
    int columns = 15;
    bool shortMask = true; // 32 bytes at 20; else 200 at 72
    bool areas() const { return rows == columns && (rows == 200 || rows == 201); }
    bool fourAreas() const { return rows == 200 && columns == 200; }
    int cells() const { return rows * columns; }
    bool fits() const { return areas() || (rows > 0 && columns > 0 && cells() <= (shortMask ? 256 : 1599)); }
};
// type: the window's device type (6 counts as 0); form: the information
// byte's grid form (1 for the camera family); rows and columns: the
// record's bytes 52 and 53, used by form 2 off cameras.
Grid gridOf(int type, bool ntsc, int form, int recordRows, int recordColumns);

// Between the 704 x 576 picture and an editor of w x h pixels, to the
// nearest pixel.
int toEditor(int value, int editorSize, int pictureSize);
int toPicture(int value, int editorSize, int pictureSize);

} // namespace AlarmOptions

class QLUFactory;

namespace AlarmOptions {

// Reads a parameter's elements through the callback form, exactly those
// the device delivered (a channel mask of every channel for per-channel
// parameters); a failure empties the list. 0 or the facade's code.
int queryRecords(QLUFactory *session, int paramId, int elementSize, bool perChannel,
                 bool defaults, QList<QByteArray> *out);
// Writes the elements back in one request.
int writeRecords(QLUFactory *session, int paramId, const QList<QByteArray> &records);

} // namespace AlarmOptions
