/*
 * Holds the rules that alarm pages share: which option texts a list shows, how a row becomes a
 * stored code, which grid a motion mask has and how coordinates scale. The functions keep no
 * state, so a caller passes the same variant flag to the text list, the encoder and the decoder.
 * Record transfer is handed on to the parameter exchange.
 */
#include "alarmoptions.h"

#include "remoteconfig/framework/paramexchange.h"
#include "remoteconfig/framework/paramwidgets.h"

#include "core/languagetable.h"
#include "device/devicefacade.h"
#include "device/devicerequests.h"

#include <QSignalBlocker>

#include <cstring>

namespace {
constexpr int OutputsAt = 169;
} // namespace

namespace AlarmOptions {

QList<int> outputTimeTexts(bool extended)
{
    return extended ? QList<int>{1507, 1509, 1512, 1513} : QList<int>{1507, 1508, 1510, 1511};
}

int encodeOutputTime(int index, bool extended)
{
    // Row 0 is stored as 0 in both variants; extended rows 1 to 3 become 4 to 6.
    return extended && index > 0 ? index + 3 : index;
}

int decodeOutputTime(int code, bool extended)
{
    if (!extended || code == 0)
        return code < 4 ? code : -1;
    // Extended codes 1 to 3 belong to the plain list and show no row: 5 gives row 2, but 2 gives
    // -1.
    return code >= 4 && code <= 6 ? code - 3 : -1;
}

void fill(ComboBox *box, const QList<int> &textIds)
{
    // Held until return, so clearing and refilling run no slot on a half-built list.
    const QSignalBlocker quiet(box);
    box->clear();
    for (int id : textIds)
        box->addItem(id == 0 ? QStringLiteral("0") : languageText(id));
    box->setCurrentIndex(textIds.isEmpty() ? -1 : 0);
}

int outputCount(const QByteArray &info)
{
    // The size must exceed the offset for the byte to exist. A byte of 200 is cut to 16.
    return info.size() > OutputsAt ? qMin(16, int(quint8(info.at(OutputsAt)))) : 0;
}

// Form 0 takes the short mask, whose largest grid here is 15 x 16 = 240 cells, within its 256
// bits. Form 1 reaches 36 x 44 = 1584, under the 1599 limit. The record's own numbers are returned
// as they are, so the caller asks fits() before using the mask.
Grid gridOf(int type, bool ntsc, int form, int recordRows, int recordColumns)
{
    Grid g;
    if (form == 0) {
        g.shortMask = true;
        if (type == 3 || type == 4) {
            g.columns = 16;
            g.rows = 15;
        } else {
            g.columns = 15;
            g.rows = ntsc ? 10 : 12;
        }
        return g;
    }
    g.shortMask = false;
    if (form == 1) {
        g.columns = 44;
        g.rows = ntsc ? 30 : 36;
        return g;
    }
    // Decided before form 2 is looked at, so the record's rows and columns never count for this
    // type.
    if (type == 4) {
        g.columns = 20;
        g.rows = 15;
        return g;
    }
    g.columns = 15;
    g.rows = 12;
    if (form == 2 && recordRows > 0 && recordColumns > 0) {
        g.rows = recordRows;
        g.columns = recordColumns;
    }
    return g;
}

int toEditor(int value, int editorSize, int pictureSize)
{
    // Adding 0.5 before the cut rounds to the nearest pixel: 101 of 704 in a 352-pixel editor is
    // 50.5 and becomes 51. toPicture turns 51 into 102, so a round trip can move a coordinate.
    return int(double(editorSize) * value / pictureSize + 0.5);
}

int toPicture(int value, int editorSize, int pictureSize)
{
    // An editor without a size yet would divide by zero.
    return editorSize > 0 ? int(double(value) * pictureSize / editorSize + 0.5) : 0;
}

} // namespace AlarmOptions

namespace AlarmOptions {

int queryRecords(QLUFactory *session, int paramId, int elementSize, bool perChannel,
                 bool defaults, QList<QByteArray> *out)
{
    RemoteConfig::ParamRead read;
    read.paramId = paramId;
    read.elementSize = elementSize;
    read.condition =
        perChannel ? RemoteConfig::ParamRead::AllChannels : RemoteConfig::ParamRead::NoCondition;
    read.defaults = defaults;
    return RemoteConfig::readElements(session, read, out);
}

int writeRecords(QLUFactory *session, int paramId, const QList<QByteArray> &records)
{
    if (!session)
        return 1;
    // join() puts nothing between the records, so their number is passed beside the bytes.
    return RemoteConfig::writeList(session, paramId, records.join(), int(records.size()));
}

} // namespace AlarmOptions
