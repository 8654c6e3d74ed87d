/*
 * Ties page names to functions that build the stream, capture, lens, image and live pages.
 * Registering creates no page: each function runs when called and takes its window and device
 * information from the PageCreation it receives. Most pages need just the window, while the
 * capture pages also take counts from the device, the newer stream pages a profile, and the image
 * page a second step after construction.
 */
#include "streampages.h"

#include "captureplan.h"
#include "captureset.h"
#include "imagecontrol.h"
#include "lensshade.h"
#include "livepage.h"
#include "mobilestreampage.h"
#include "mainstreampage.h"
#include "newnvrlivepage.h"
#include "newnvrstreampage.h"
#include "serialptzpage.h"
#include "videostreamset.h"
#include "videoroi.h"
#include "voicecontrol.h"

#include "remoteconfig/framework/pagetable.h"
#include "remoteconfig/framework/remotedeviceinfo.h"
#include "device/ludevice.h"
#include "remoteconfig/framework/remotesetwidget.h"

namespace StreamPages {

// The functions capture nothing, so they stay usable after registerAll returns. The names are
// plain strings that must match those used to request a page; the compiler does not notice a
// mismatch.
void registerAll()
{
    using namespace RemoteConfig;
    PageClasses::add(QStringLiteral("LensShade"),
                     [](const PageCreation &c) { return new LensShade(c.window); });
    PageClasses::add(QStringLiteral("VoiceControl"),
                     [](const PageCreation &c) { return new VoiceControl(c.window); });
    PageClasses::add(QStringLiteral("CaptureSet"), [](const PageCreation &c) {
        // The channel count is fixed when the page is built; without device information it is 0.
        return new CaptureSet(c.window, c.deviceInfo ? c.deviceInfo->analogChannels() : 0);
    });
    PageClasses::add(QStringLiteral("CapturePlan"), [](const PageCreation &c) {
        // Both counts fall back to 0 on their own when there is no device information, so the page
        // can still be built.
        const RemoteDeviceInfo *info = c.deviceInfo;
        return new CapturePlan(c.window, info ? info->byteAt(DevInfo::AlarmPageCount) : 0,
                               info ? info->analogChannels() : 0);
    });
    // The record stream of older recorders.
    PageClasses::add(QStringLiteral("MainStreamPage"),
                     [](const PageCreation &c) { return new MainStreamPage(c.window); });
    // The stream pages of newer recorders: one class, three profiles.
    PageClasses::add(QStringLiteral("NewNVRMainStreamPage"), [](const PageCreation &c) {
        // The three names build the same class, and the profile passed first is the sole
        // difference between them.
        return new NewNvrStreamPage(StreamProfile::main(), c.window);
    });
    PageClasses::add(QStringLiteral("NewNVRSubStreamPage"), [](const PageCreation &c) {
        return new NewNvrStreamPage(StreamProfile::sub(), c.window);
    });
    PageClasses::add(QStringLiteral("NewNVRMobileStreamPage"), [](const PageCreation &c) {
        return new NewNvrStreamPage(StreamProfile::mobile(), c.window);
    });
    PageClasses::add(QStringLiteral("NewNVRLivePage"),
                     [](const PageCreation &c) { return new NewNVRLivePage(c.window); });
    // The per-channel pages of older recorders: live display, serial PTZ,
    // and the stream container with the mobile stream it alone shows.
    PageClasses::add(QStringLiteral("LivePage"),
                     [](const PageCreation &c) { return new LivePage(c.window); });
    PageClasses::add(QStringLiteral("PIZPage"),
                     [](const PageCreation &c) { return new PIZPage(c.window); });
    // The container asks the window for its inner pages by the names MainStreamPage, SubStreamPage
    // and MobileStreamPage, so renaming one here means changing its Inners table too.
    // SubStreamPage is registered by RecordingStreamPages.
    PageClasses::add(QStringLiteral("VideoStreamSet"),
                     [](const PageCreation &c) { return new VideoStreamSet(c.window); });
    PageClasses::add(QStringLiteral("MobileStreamPage"),
                     [](const PageCreation &c) { return new MobileStreamPage(c.window); });
    // The camera image page writes some choices at once through the
    // window's Save: it holds the window.
    PageClasses::add(QStringLiteral("ImageControl"), [](const PageCreation &c) {
        auto *page = new ImageControl(c.window);
        // Done before the page is handed out, so it has its window from the start. The cast needs
        // the full RemoteSetWidget type, hence the include, and gives null for any other kind of
        // window.
        page->setWindow(qobject_cast<RemoteSetWidget *>(c.window));
        return page;
    });
    PageClasses::add(QStringLiteral("VideoRoi"),
                     [](const PageCreation &c) { return new VideoRoi(c.window); });
}

} // namespace StreamPages
