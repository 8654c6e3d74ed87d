// A device record as any device may send it, read the way the field forms
// read one: numbers and texts at every offset and width a page's rows use,
// and beyond the record too; the texts checked as a save would check them.
// The same bytes as a remote command's answer go through the reply readers.
// The first two bytes pick the row (offset, width), the rest is the record.

#include "remoteconfig/alarm/alarmkit.h"
#include "remoteconfig/framework/alarmoptions.h"
#include "remoteconfig/analysis/areaeditor.h"
#include "remoteconfig/analysis/lineeditor.h"
#include "remoteconfig/analysis/oscpage.h"
#include "remoteconfig/analysis/peapage.h"
#include "remoteconfig/framework/fieldform.h"
#include "remoteconfig/framework/remotecommand.h"
#include "remoteconfig/network/cloudpage.h"
#include "remoteconfig/framework/accountrecords.h"
#include "remoteconfig/display/ipchannels.h"
#include "remoteconfig/display/privacyzonerecord.h"
#include "remoteconfig/record/substreamtables.h"
#include "remoteconfig/record/mobilestreamtables.h"
#include "remoteconfig/record/oldstreamtables.h"
#include "remoteconfig/display/roiregions.h"

#include "core/languagetable.h"
#include "device/remotereply.h"

#include <QByteArray>
#include <QFileInfo>
#include <QString>

#include <cstdint>
#include <cstring>

using RemoteConfig::FieldForm;
using RemoteConfig::TextCoding;

// A stream record's stored code, frame rate and resolution byte through the
// stream choice tables, for any device: rows stay inside their lists.
static void streamTables(const QByteArray &record, int pick)
{
    if (record.size() < 8)
        return;
    const qint32 code = qint32(quint32(quint8(record[0])) | quint32(quint8(record[1])) << 8 |
                               quint32(quint8(record[2])) << 16 | quint32(quint8(record[3])) << 24);
    OldStream::Device d;
    d.login = quint8(record[4]) % 14;
    d.deviceType = pick & 7;
    d.standard = quint8(record[5]) % 3;
    d.byte254 = quint8(record[6]) % 5;
    d.flag9 = pick & 8;
    d.flag17 = pick & 16;
    d.flag21 = pick & 32;
    OldStream::Choice c;
    c.resolutionRow = quint8(record[7]) % 6;
    c.frames = quint8(record[7]) >> 2;
    c.modeRow = (pick >> 6) - 1;
    c.resolutionLast = c.resolutionRow == 3 && d.byte254 != 0;
    const OldStream::RateList list = OldStream::rateList(d, c, code);
    if (list.row && list.rebuilt && !list.entries.isEmpty() &&
        (*list.row < 0 || *list.row >= list.entries.size()))
        __builtin_trap();
    (void)OldStream::loadRow(d, c, code, list.entries, 0);
    (void)OldStream::storeCode(d, c, int(code % 8), list.entries, code);
    SubStream::Device s;
    s.deviceType = d.deviceType;
    s.rangeFlag = pick & 1;
    s.lowIndex = quint8(record[5]);
    s.highIndex = quint8(record[6]);
    const QList<SubStream::Item> items = SubStream::rateItems(s, int(code % 64));
    const int row = SubStream::rowOfCode(s, items, code);
    if (row < -1 || row >= items.size())
        __builtin_trap();
    // The mobile stream's lists for any offered range: entries of the rate
    // table only, and a budget check over any frame rates received.
    MobileStream::Device m;
    m.deviceType = d.deviceType;
    m.standard = quint8(record[5]);
    m.lowestRate = quint8(record[6]);
    m.highestRate = quint8(record[7]);
    m.frameRule = pick & 3;
    for (const MobileStream::Item &item : MobileStream::bitRates(m)) {
        if (item.shown <= 0)
            __builtin_trap();
    }
    QList<int> frames;
    for (qsizetype i = 8; i < record.size() && i < 72; ++i)
        frames.append(quint8(record[i]));
    (void)MobileStream::keepsBudget(m, frames, quint8(record[4]));
}

// Alarm records as any device may plant them: a motion grid from any rows
// and columns stays within its mask or is no grid, a stored output time
// shows a row of its list or none, a sensor name without its zero is read
// within its field and written back over it alone.
static void alarmRecords(const QByteArray &record, int pick)
{
    if (record.size() < 56)
        return;
    const AlarmOptions::Grid grid = AlarmOptions::gridOf(pick & 7, pick & 8, (pick >> 4) & 3,
                                                         quint8(record[52]), quint8(record[53]));
    if (!grid.areas() && grid.fits() && grid.cells() > (grid.shortMask ? 32 : 200) * 8)
        __builtin_trap();
    const int row = AlarmOptions::decodeOutputTime(quint8(record[55]), pick & 64);
    if (row < -1 || row > 3)
        __builtin_trap();
    const QString name = AlarmKitNames::read(record);
    if (name.size() > 24)
        __builtin_trap();
    QByteArray written = record;
    AlarmKitNames::write(&written, name);
    if (written.size() != record.size() || written.left(4) != record.left(4) ||
        written.mid(28) != record.mid(28))
        __builtin_trap();
}

// Privacy zones and regions of interest as any device may send them: the
// zones shown lie inside the picture, a region's pixels map back to a
// rectangle of non-negative size.
static void pictureRecords(const QByteArray &record)
{
    for (const PrivacyZoneEntry &e : PrivacyZones::shownZones(record)) {
        if (e.left < 0 || e.top < 0 || e.width <= 0 || e.height <= 0 ||
            qint64(e.left) + e.width > PrivacyZones::PictureWidth ||
            qint64(e.top) + e.height > PrivacyZones::PictureHeight)
            __builtin_trap();
    }
    if (record.size() < qsizetype(sizeof(RoiRegion)))
        return;
    RoiRegion g;
    std::memcpy(&g, record.constData(), sizeof g);
    const RoiRegions::Box box = RoiRegions::shown(g, 375, 300);
    RoiRegion back = g;
    RoiRegions::store(&back, box, 375, 300);
    if (back.width < 0 || back.height < 0)
        __builtin_trap();
}

// An analytics rule record as any device may send it, through every rule
// editor: points far outside the picture are read without harm, and a
// record the user did not edit goes back byte for byte.
static void analyticsRecords(const QByteArray &bytes, int pick)
{
    AnalyticsRuleRecord record;
    std::memset(&record, 0, sizeof record);
    std::memcpy(&record, bytes.constData(), qMin(sizeof record, size_t(bytes.size())));
    const auto unchanged = [&record](const AnalyticsRuleRecord &out) {
        if (std::memcmp(&out, &record, sizeof out) != 0)
            __builtin_trap();
    };
    for (int empty : {-1, 0}) {
        for (int offset : {32, 40}) {
            AreaEditor areas(pick & 1);
            areas.setEmptyValue(empty);
            areas.load(record, offset);
            (void)areas.allValid();
            (void)AreaEditor::recordValid(record, offset, empty, QSize(375, 300));
            AnalyticsRuleRecord out = record;
            areas.store(out, offset);
            unchanged(out);
        }
    }
    LineEditor lines;
    lines.setTypeMask(quint8(pick));
    lines.load(record, 32);
    AnalyticsRuleRecord out = record;
    lines.store(out, 32);
    unchanged(out);
    PeaEditor shapes;
    shapes.load(record, quint8(pick));
    out = record;
    shapes.store(out);
    unchanged(out);
    SceneAreaEditor scene;
    scene.load(record);
    out = record;
    scene.store(out);
    unchanged(out);
}

// A remote command's answer as any device may send it, read the way the
// service pages read it: code and text, the cloud answers' code, phase and
// status, the identity answer's text; nothing past the block.
static void replyBlocks(const QByteArray &block)
{
    const RemoteReply reply = readRemoteReply(block);
    if (reply.valid && reply.text.size() > block.size() - RemoteReply::TextOffset)
        __builtin_trap();
    const int error = RemoteConfig::ReplyTexts::cloudErrorCode(block);
    if (error < -128 || error > 127)
        __builtin_trap();
    (void)RemoteConfig::ReplyTexts::cloud(error);
    (void)RemoteConfig::ReplyTexts::email(reply.code);
    (void)RemoteConfig::ReplyTexts::ddns(reply.code, (block.size() & 1) != 0);
    (void)RemoteConfig::ReplyTexts::ftp(reply.code);
    int phase = 0;
    int status = 0;
    if (CloudReplies::upgradeAnswer(block, &phase, &status) &&
        (phase < 0 || phase > 255 || block.size() < 8))
        __builtin_trap();
    (void)CloudReplies::upgradeToast(phase, status);
    if (textInBlock(block, 0).size() > block.size())
        __builtin_trap();
}

// An account or network record as any device may send it, of any length:
// names and passwords are read within their fields (a full field has no
// zero), choices show a row of their list or none, and an address is four
// numbers of 0-255 or nothing.
static void accountRecords(const QByteArray &record, int pick)
{
    if (AccountRecords::name(record).size() > 9)
        __builtin_trap();
    for (bool longPasswords : {false, true}) {
        const int width = longPasswords ? 32 : 8;
        if (AccountRecords::password(record, longPasswords).size() > width ||
            AccountRecords::confirmation(record, longPasswords).size() > width)
            __builtin_trap();
    }
    const int row = AccountRecords::choiceRow(record, pick - 8);
    if (row < -1 || row > 1)
        __builtin_trap();
    const QString address = AccountRecords::dotted(record, pick - 8);
    if (!address.isEmpty() && !RemoteConfig::FieldForm::isDottedAddress(address))
        __builtin_trap();
}

// A format that runs out of placeholders ("QString::arg: Argument missing")
// would show the user a text with the value left out: it counts as a crash.
static QtMessageHandler s_previousHandler = nullptr;

static void trapFormatFaults(QtMsgType type, const QMessageLogContext &context,
                             const QString &message)
{
    if (message.startsWith(QLatin1String("QString::arg:")))
        __builtin_trap();
    if (s_previousHandler)
        s_previousHandler(type, context, message);
}

// The texts the readers build their refusals from, as the client shows
// them: the shipped English table beside the executable.
extern "C" int LLVMFuzzerInitialize(int *, char ***argv)
{
    s_previousHandler = qInstallMessageHandler(trapFormatFaults);
    const QString table = QFileInfo(QString::fromLocal8Bit((*argv)[0])).absolutePath() +
                          QStringLiteral("/Language/ENU.xml");
    if (!loadLanguageTable(table))
        qFatal("no language table at %s", qPrintable(table));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2)
        return 0;
    const int offset = int(data[0]) - 8; // some rows start before the record
    const int width = int(data[1] % 130) - 1;
    const QByteArray record(reinterpret_cast<const char *>(data + 2), qsizetype(size - 2));
    for (int w : {1, 2, 4, width})
        (void)FieldForm::readNumber(record, offset, w);
    for (TextCoding coding : {TextCoding::Ascii, TextCoding::Latin1, TextCoding::Utf8}) {
        const QString text = FieldForm::readText(record, offset, width, coding);
        // A text read from a field of width bytes fills it at most.
        if (coding != TextCoding::Utf8 && text.size() > qMax(width, 0))
            __builtin_trap();
        (void)FieldForm::textRefusal(text, qMax(width, 1), coding);
        (void)FieldForm::isDottedAddress(text);
        // The channel pages normalise addresses a device sent.
        (void)IpChannels::normalizeAddress(text);
        (void)RemoteConfig::FieldForm::dottedAddressBytes(text);
    }
    (void)IpChannels::paddedOctets(record, offset);
    (void)IpChannels::shownChannel(quint32(size) << (data[1] % 32));
    QByteArray field = record;
    IpChannels::setText(&field, offset, width, record);
    if (field.size() != record.size())
        __builtin_trap();
    QByteArray out = record;
    FieldForm::writeNumber(&out, offset, width, qint64(size));
    if (out.size() != record.size())
        __builtin_trap();
    streamTables(record, data[1]);
    alarmRecords(record, data[1]);
    pictureRecords(record);
    analyticsRecords(record, data[1]);
    replyBlocks(record);
    accountRecords(record, data[0]);
    return 0;
}
