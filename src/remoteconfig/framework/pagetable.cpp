/*
 * Decides which configuration pages a device gets, where they go and which class builds each one.
 * PageContext reads the device information block, and the rows of one table carry, for each page
 * index, a category, a test for showing it and a function that picks the class name. pageShown and
 * pageClassName put a context through those functions, and PageClasses turns the resulting name
 * into a page through factories registered under the same name. A factory must therefore be added
 * before create is asked for its class.
 */
#include "pagetable.h"

#include "remotedeviceinfo.h"

#include "device/deviceblocks.h"

#include <QHash>

namespace RemoteConfig {

int PageContext::type() const
{
    const int kind = DevInfo::deviceKind(block);
    // Kind 6 is treated as type 0 from here on, so each test for type 0 in the table covers both.
    return kind == 6 ? 0 : kind;
}

int PageContext::nibble() const
{
    return DevInfo::hybridNibble(block);
}

bool PageContext::family() const
{
    return familyValue() == RemoteDeviceInfo::CameraFamily;
}

quint32 PageContext::familyValue() const
{
    return DevInfo::familyValue(block);
}

quint32 PageContext::modelWord() const
{
    return DevInfo::modelWord(block);
}

int PageContext::channels() const
{
    return DeviceBlocks::u8(block, DevInfo::ChannelCount);
}

int PageContext::byteAt(int offset) const
{
    return DeviceBlocks::u8(block, offset);
}

// Picks between the two generations of live and stream pages. Type 1 takes the older ones even
// when hybrid; type 0 takes them only when it is not hybrid, and types 3 and 4 do not take them.
bool PageContext::olderClasses() const
{
    const int t = type();
    // Types 2 and 5, and other types without a rule of their own, take the
    // older classes rather than no page at all.
    return t == 1 || !(t == 3 || t == 4 || hybrid());
}

namespace {

using C = const PageContext &;

bool always(C)
{
    return true;
}
bool never(C)
{
    return false;
}
bool analogDiffers(C c)
{
    // Compares two bytes of the block: 4 analog channels of 8 differ, 8 of 8 do not.
    return c.byteAt(DevInfo::AnalogChannels) != c.channels();
}
bool recordPages(C c)
{
    // False only for type 4 with sdCardPage at 0; other types pass whatever that value is.
    return !(c.type() == 4 && c.sdCardPage == 0);
}
bool recorderOrHybrid(C c)
{
    // Type 4 passes here too, so the image control page is open to it as well as to type 3 and
    // hybrids.
    return c.type() == 3 || c.type() == 4 || c.hybrid();
}
bool camera(C c)
{
    return c.type() == 4;
}
bool familyCamera(C c)
{
    return c.type() == 4 && c.family();
}
bool otherCamera(C c)
{
    // The complement of familyCamera within type 4: such a device meets exactly one of the two,
    // and other types meet neither.
    return c.type() == 4 && !c.family();
}
bool mobileRecorder(C c)
{
    return c.type() == 1;
}
bool analysis(C c)
{
    // categoryShown tests the same bit for category 8. The two have to stay in step, or pages
    // would be shown in a category that is not.
    return c.bit(DevInfo::Flags416, 3);
}
bool nibbleSet(C c)
{
    return c.nibble() != 0;
}

// Makes a function that returns one constant name, so rows with a single class have the same form
// as rows that choose by device. A string literal cannot be a template argument, which is why the
// names are kept in arrays of their own.
template <const char *Name> const char *fixed(C)
{
    return Name;
}

// PAGE_CLASS(LivePage) defines LivePageName holding "LivePage". That text is the key the factories
// are looked up by, so a change of spelling here must be matched where the class is registered.
#define PAGE_CLASS(name) constexpr char name##Name[] = #name;
PAGE_CLASS(LivePage)
PAGE_CLASS(NewNVRLivePage)
PAGE_CLASS(IPCamera)
PAGE_CLASS(PrivacyZonePage)
PAGE_CLASS(RecParaPage)
PAGE_CLASS(SchedulePage)
PAGE_CLASS(NewNVRSchedulePage)
PAGE_CLASS(MainStreamPage)
PAGE_CLASS(NewNVRMainStreamPage)
PAGE_CLASS(NetworkPage)
PAGE_CLASS(VideoStreamSet)
PAGE_CLASS(SubStreamPage)
PAGE_CLASS(NewNVRSubStreamPage)
PAGE_CLASS(NewNVRMobileStreamPage)
PAGE_CLASS(Email_And_EmailSchedulePage)
PAGE_CLASS(MobilePage)
PAGE_CLASS(DDNSPage)
PAGE_CLASS(RTSPPage)
PAGE_CLASS(FTPPage)
PAGE_CLASS(MotionPage)
PAGE_CLASS(AlarmPage)
PAGE_CLASS(NewIPCAlarmPage)
PAGE_CLASS(HDDPage)
PAGE_CLASS(PIZPage)
PAGE_CLASS(CloudStorage_And_EmailPage)
PAGE_CLASS(GeneralPage)
PAGE_CLASS(UsersPage)
PAGE_CLASS(InFoPage)
PAGE_CLASS(SystemID)
PAGE_CLASS(FirmwareUpdatePage)
PAGE_CLASS(LoadDefaultPage)
PAGE_CLASS(EventsPage)
PAGE_CLASS(MaintainPage)
PAGE_CLASS(PEAPage)
PAGE_CLASS(AVDPage)
PAGE_CLASS(OSCPage)
PAGE_CLASS(NewDVRSchedulePage)
PAGE_CLASS(AutoUpgrade)
PAGE_CLASS(ImageControl)
PAGE_CLASS(LensShade)
PAGE_CLASS(VoiceControl)
PAGE_CLASS(IPFilter)
PAGE_CLASS(NewIPCDevLog)
PAGE_CLASS(DevLog)
PAGE_CLASS(SnmpBase)
PAGE_CLASS(AlarmBlock)
PAGE_CLASS(GB28181)
PAGE_CLASS(AlarmKit)
PAGE_CLASS(VideoRoi)
PAGE_CLASS(PlatformPage)
PAGE_CLASS(MvrPage)
PAGE_CLASS(NetInfo3G)
PAGE_CLASS(AnalogCh)
PAGE_CLASS(CaptureSet)
PAGE_CLASS(CapturePlan)
PAGE_CLASS(ZeroChannelPage)
PAGE_CLASS(RecordInfo)
PAGE_CLASS(ChannelInfo)
PAGE_CLASS(IEEEPage)
PAGE_CLASS(PerimeterIntrusion)
PAGE_CLASS(StationaryObject)
PAGE_CLASS(LineCrossing)
#undef PAGE_CLASS

#define CLASS(name) fixed<name##Name>

const char *noClass(C)
{
    // The null becomes an empty name in pageClassName, which PageClasses::has refuses.
    return nullptr;
}

// pageRow finds a row by its position, so row n must carry index n and a new page goes at the end,
// with PageCount raised. Category -1 keeps a page from being shown before its test is even asked.
// Rows that leave out their last values take the defaults of PageRow.
const PageRow Rows[PageCount] = {
    {0, 615, nullptr, 0, always,
     [](C c) -> const char * { return c.olderClasses() ? LivePageName : NewNVRLivePageName; }, 3,
     -1, true, false, PageRow::Defaults},
    {1, 616, nullptr, 0,
     [](C c) {
         // Type 4 fails both halves. Type 3 and hybrids pass the first, and other types pass the
         // second with a nibble of 2 or more. The channel counts must differ as well: type 0 with
         // nibble 2 shows the page with 4 analog channels of 8, but not with 8 of 8.
         const int t = c.type();
         return (((t == 3 || c.hybrid()) && t != 4) || (t != 3 && t != 4 && c.nibble() >= 2)) &&
                analogDiffers(c);
     },
     CLASS(IPCamera), -1, -1, false, false, PageRow::NoSave},
    {2, 618, nullptr, 0, always, CLASS(PrivacyZonePage), 6, -1, true, false, PageRow::Defaults},
    {3, 619, nullptr, 1, recordPages, CLASS(RecParaPage), -1, -1, false, false, PageRow::Defaults},
    {4, 620, nullptr, 1, recordPages,
     [](C c) -> const char * {
         // Unlike the live and stream pages, this choice does not follow olderClasses: a type 4
         // device outside the family, with a family code other than 2 or 3, gets SchedulePage
         // although it takes the newer stream pages.
         return c.type() == 3 || c.byteAt(DevInfo::FamilyCode) == 2 ||
                        c.byteAt(DevInfo::FamilyCode) == 3 || c.family()
                    ? NewNVRSchedulePageName
                    : SchedulePageName;
     },
     -1, -1, false, false, PageRow::Defaults},
    {5, 621, nullptr, 1, always,
     [](C c) -> const char * {
         return c.olderClasses() ? MainStreamPageName : NewNVRMainStreamPageName;
     },
     0, -1, false, false, PageRow::Defaults},
    {6, 622, nullptr, 3, always, CLASS(NetworkPage), -1, -1, false, false, PageRow::Defaults},
    {7, 0, nullptr, -1, never, CLASS(VideoStreamSet)},
    {8, 624, nullptr, 1,
     [](C c) {
         // Leaves out only devices that are not hybrid and have a type other than 0, 1, 3 or 4,
         // such as 2 and 5. The category in this row is the usual one; pageCategory moves the page
         // for some recorders.
         return c.type() == 3 || c.type() == 4 || c.hybrid() || c.type() == 0 || c.type() == 1;
     },
     [](C c) -> const char * {
         return c.olderClasses() ? SubStreamPageName : NewNVRSubStreamPageName;
     },
     1, -1, false, false, PageRow::Defaults},
    {9, 316, nullptr, 1,
     [](C c) {
         const int t = c.type();
         // Types 3 and 4 need nothing more, types 2 and 5 must be hybrid, and types 0 and 1 must
         // be hybrid with differing channel counts.
         const bool shown = t == 3 || t == 4 || ((t == 2 || t == 5) && c.hybrid()) ||
                            ((t == 0 || t == 1) && c.hybrid() && analogDiffers(c));
         // ownPageSet takes the page away from type 3 alone.
         return shown && !(c.ownPageSet && t == 3);
     },
     CLASS(NewNVRMobileStreamPage), 2, -1, false, false, PageRow::Defaults},
    {10, 625, nullptr, 3, always, CLASS(Email_And_EmailSchedulePage), -1, -1, false, true,
     PageRow::Defaults},
    {11, 626, nullptr, 3,
     [](C c) { return c.type() != 3 && c.type() != 4 && c.byteAt(DevInfo::MobileHidden) != 1; },
     CLASS(MobilePage)},
    {12, 627, nullptr, 3, always, CLASS(DDNSPage), -1, -1, false, true, PageRow::Defaults},
    {13, 646, nullptr, 3, [](C c) { return c.bit(DevInfo::Flags228, 1) || c.type() == 4; },
     CLASS(RTSPPage)},
    {14, 647, nullptr, 3, [](C c) { return c.bit(DevInfo::Flags229, 6) || c.type() == 4; },
     CLASS(FTPPage), -1, -1, false, true},
    {15, 628, nullptr, 4, always, CLASS(MotionPage), 7, 8, true, false, PageRow::Defaults},
    {16, 629, nullptr, 4,
     [](C c) {
         // For type 4 either condition is enough: with the count byte at 0, sdCardPage at 1 still
         // shows the page, and the class is then NewIPCAlarmPage.
         return c.byteAt(DevInfo::AlarmPageCount) != 0 || (c.type() == 4 && c.sdCardPage == 1);
     },
     [](C c) -> const char * { return c.type() == 4 ? NewIPCAlarmPageName : AlarmPageName; }, -1,
     -1, false, false, PageRow::Defaults},
    {17, 630, nullptr, 5, recordPages, CLASS(HDDPage), -1, -1, false, false, PageRow::Defaults},
    {18, 631, nullptr, 5,
     [](C c) { return (c.type() != 3 && c.type() != 4) || c.bit(DevInfo::Flags232, 1); },
     CLASS(PIZPage), -1, -1, false, false, PageRow::Defaults},
    {19, 633, nullptr, 5,
     [](C c) { return c.bit(DevInfo::Flags229, 7) && !(c.ownPageSet && c.type() == 0); },
     CLASS(CloudStorage_And_EmailPage), -1, -1, false, true},
    {20, 0, nullptr, -1, never, noClass},
    {21, 0, nullptr, -1, never, noClass},
    {22, 634, nullptr, 6, always, CLASS(GeneralPage), -1, -1, false, false, PageRow::Defaults},
    {23, 635, nullptr, 6, always, CLASS(UsersPage), -1, -1, false, false,
     PageRow::Defaults | PageRow::PasswordForm},
    {24, 636, nullptr, 6, always, CLASS(InFoPage), -1, -1, false, false, PageRow::NoSave},
    {25, 637, nullptr, 6, [](C c) { return c.bit(DevInfo::Flags229, 5); }, CLASS(SystemID)},
    {26, 638, nullptr, 7, always, CLASS(FirmwareUpdatePage), -1, -1, false, false,
     PageRow::NoButtons},
    {27, 639, nullptr, 7, always, CLASS(LoadDefaultPage)},
    {28, 640, nullptr, 7, [](C c) { return c.type() != 4; }, CLASS(EventsPage), -1, -1, false,
     false, PageRow::Defaults},
    {29, 641, nullptr, 7, [](C c) { return !c.bit(DevInfo::Flags230, 0) || c.type() == 4; },
     CLASS(MaintainPage), -1, -1, false, true, PageRow::Defaults},
    {30, 643, nullptr, 8, never, CLASS(PEAPage), -1, -1, true},
    {31, 644, nullptr, 8, never, CLASS(AVDPage)},
    {32, 645, nullptr, 8, never, CLASS(OSCPage), -1, -1, true},
    {33, 642, nullptr, 8, [](C c) { return analysis(c) && c.byteAt(DevInfo::FamilyCode) == 2; },
     CLASS(NewDVRSchedulePage)},
    {34, 0, "Auto-Upgrade", 7, [](C c) { return c.ownPageSet && c.type() == 0 && c.autoUpgrade; },
     CLASS(AutoUpgrade), -1, -1, false, false, PageRow::Defaults},
    {35, 1799, nullptr, 0, [](C c) { return recorderOrHybrid(c) && analogDiffers(c); },
     CLASS(ImageControl), 11, -1, true, false, PageRow::Defaults},
    {36, 1968, nullptr, 4, familyCamera, CLASS(LensShade)},
    {37, 1985, nullptr, 5, camera, CLASS(VoiceControl)},
    {38, 1938, nullptr, 3, camera, CLASS(IPFilter)},
    {39, 1972, nullptr, 5,
     [](C c) {
         return c.type() == 4 || (c.type() == 0 && c.byteAt(DevInfo::RemoteSearchLog) != 0);
     },
     [](C c) -> const char * {
         // Only types 4 and 0 get past the test above, so DevLog is left for type 4 devices
         // outside the family.
         return c.family() || c.type() == 0 ? NewIPCDevLogName : DevLogName;
     },
     -1, -1, false, true, PageRow::NoButtons | PageRow::LogFolder},
    {40, 1943, nullptr, 3, otherCamera, CLASS(SnmpBase)},
    {41, 1934, nullptr, 4, otherCamera, CLASS(AlarmBlock)},
    {42, 0, "GB28181", 3, [](C c) { return otherCamera(c) && c.chineseUi; }, CLASS(GB28181)},
    {43, 1991, nullptr, 4, never, CLASS(AlarmKit)},
    {44, 0, "ROI", 0, familyCamera, CLASS(VideoRoi), -1, -1, true},
    {45, 2094, nullptr, 3, mobileRecorder, CLASS(PlatformPage)},
    {46, 2101, nullptr, 5, mobileRecorder, CLASS(MvrPage)},
    {47, 2111, nullptr, 6, mobileRecorder, CLASS(NetInfo3G)},
    {48, 2116, nullptr, 0,
     [](C c) {
         // Both values of a pair have to match: family value 0x4C550605 with model word 0x50300 is
         // not excluded.
         const bool excluded = (c.familyValue() == 0x4C550605 && c.modelWord() == 0x50303) ||
                               (c.familyValue() == 0x4C550602 && c.modelWord() == 0x50300);
         return c.hybrid() && analogDiffers(c) && !excluded;
     },
     CLASS(AnalogCh)},
    {49, 2117, nullptr, 2, [](C c) { return c.hybrid(); }, CLASS(CaptureSet), -1, -1, false, false,
     PageRow::Defaults},
    {50, 2118, nullptr, 2, [](C c) { return c.hybrid(); }, CLASS(CapturePlan), -1, -1, false,
     false, PageRow::Defaults},
    {51, 632, nullptr, 5, [](C c) { return c.zeroChannelPage; }, CLASS(ZeroChannelPage)},
    {52, 2128, nullptr, 6, nibbleSet, CLASS(RecordInfo)},
    {53, 2127, nullptr, 6, nibbleSet, CLASS(ChannelInfo)},
    {54, 2144, nullptr, 3, otherCamera, CLASS(IEEEPage)},
    {55, 2158, nullptr, 8, analysis, CLASS(PerimeterIntrusion), -1, -1, true},
    {56, 2160, nullptr, 8, analysis, CLASS(StationaryObject), -1, -1, true},
    {57, 2159, nullptr, 8, analysis, CLASS(LineCrossing), -1, -1, true},
};
#undef CLASS

// The table is created on first use, so add works even when it is called while another source
// file's static objects are being initialised.
QHash<QString, PageFactory> &factories()
{
    static QHash<QString, PageFactory> all;
    return all;
}

} // namespace

const PageRow &pageRow(int index)
{
    // An index out of range is clamped, not refused: -1 gives row 0 and 58 gives row 57. Callers
    // that must refuse it check the range first, as pageShown and pageClassName do.
    return Rows[size_t(qBound(0, index, PageCount - 1))];
}

// Returns the lowest index when several rows have the role. PasswordForm leads to 23 and LogFolder
// to 39, the only rows that carry them.
int pageWith(PageRow::Role role)
{
    for (const PageRow &row : Rows) {
        if (row.has(role))
            return row.index;
    }
    return -1;
}

int pageCategory(int index, const PageContext &c)
{
    if (index == 8) {
        // Recorders of types 0 (without a nibble of their own) and 1 keep
        // the sub stream among the network pages.
        const bool dvr = c.type() == 1 || (c.type() == 0 && c.nibble() <= 1);
        // Type 0 with nibble 1 gives category 3, with nibble 2 category 1. Kind 6 counts as type 0
        // here too.
        return dvr ? 3 : 1;
    }
    return pageRow(index).category;
}

// Lists each page that has a category exactly once; 7, 20 and 21 have none and are absent. A new
// page with a category needs an entry here besides its table row. Page 8 stands ahead of the
// network pages, so it also precedes them where pageCategory puts it in their category.
const std::vector<int> &placementOrder()
{
    static const std::vector<int> order = {
        48, 1,  35, 0,  2,  44,                         // display
        3,  4,  5,  8,  9,                              // record
        49, 50,                                         // capture
        6,  10, 11, 12, 38, 13, 14, 40, 54, 42, 45,     // network (8 of recorders here)
        15, 41, 36, 16, 43,                             // alarm
        17, 39, 37, 18, 19, 51, 46,                     // device
        22, 23, 24, 47, 25, 53, 52,                     // system
        26, 27, 28, 29, 34,                             // advanced
        33, 55, 30, 31, 32, 57, 56,                     // analysis
    };
    return order;
}

bool pageShown(int index, const PageContext &context)
{
    if (index < 0 || index >= PageCount)
        return false;
    const PageRow &row = pageRow(index);
    // Looks at the page's own rule only; whether its category is shown is a separate question for
    // categoryShown.
    return row.category >= 0 && row.shown(context);
}

// Does not ask whether the page is shown: page 7 has a class name although its test always fails.
QString pageClassName(int index, const PageContext &context)
{
    if (index < 0 || index >= PageCount)
        return {};
    const char *name = pageRow(index).className(context);
    return name ? QString::fromLatin1(name) : QString();
}

bool categoryShown(int category, const PageContext &c)
{
    if (category == 2)
        return c.hybrid();
    if (category == 8)
        return c.bit(DevInfo::Flags416, 3);
    // Categories 0, 1 and 3 to 7 are shown for any device. Category 9 and negative numbers are
    // not.
    return category >= 0 && category < 8;
}

int openingPage(const PageContext &c)
{
    const int m = c.byteAt(DevInfo::AnalogChannels);
    const int n = c.channels();
    // Type 3 opens on page 1 whatever its counts. A hybrid of type 0 does so for 0 analog channels
    // with a count of 8, but opens on page 0 for 4 with a count of 8.
    const bool ipChannels =
        c.type() == 3 || (c.type() == 0 && c.hybrid() && ((m == 1 && n == 0) || (m == 0 && n != 0)));
    return ipChannels ? 1 : 0;
}

void PageClasses::add(const QString &className, PageFactory factory)
{
    // A second factory under the same name replaces the first.
    factories().insert(className, std::move(factory));
}

bool PageClasses::has(const QString &className)
{
    return !className.isEmpty() && factories().contains(className);
}

ParamDlg *PageClasses::create(const QString &className, const PageCreation &creation)
{
    const auto it = factories().constFind(className);
    // An unregistered name gives null and no factory is run, so the caller has to check the result
    // or ask has first.
    return it == factories().constEnd() ? nullptr : (*it)(creation);
}

} // namespace RemoteConfig
