#include "streampages.h"

#include "captureplan.h"
#include "captureset.h"
#include "imagecontrol.h"
#include "lensshade.h"
#include "mainstreampage.h"
#include "newnvrlivepage.h"
#include "newnvrstreampage.h"
#include "videoroi.h"
#include "voicecontrol.h"

#include "remoteconfig/framework/pagetable.h"
#include "remoteconfig/framework/remotedeviceinfo.h"
#include "device/ludevice.h"
#include "remoteconfig/framework/remotesetwidget.h"

namespace StreamPages {

void registerAll()
{
    using namespace RemoteConfig;
    PageClasses::add(QStringLiteral("LensShade"),
                     [](const PageCreation &c) { return new LensShade(c.window); });
    PageClasses::add(QStringLiteral("VoiceControl"),
                     [](const PageCreation &c) { return new VoiceControl(c.window); });
    PageClasses::add(QStringLiteral("CaptureSet"), [](const PageCreation &c) {
        return new CaptureSet(c.window, c.deviceInfo ? c.deviceInfo->analogChannels() : 0);
    });
    PageClasses::add(QStringLiteral("CapturePlan"), [](const PageCreation &c) {
        const RemoteDeviceInfo *info = c.deviceInfo;
        return new CapturePlan(c.window, info ? info->byteAt(DevInfo::AlarmPageCount) : 0,
                               info ? info->analogChannels() : 0);
    });
    // The record stream of older recorders.
    PageClasses::add(QStringLiteral("MainStreamPage"),
                     [](const PageCreation &c) { return new MainStreamPage(c.window); });
    // The stream pages of newer recorders: one class, three profiles.
    PageClasses::add(QStringLiteral("NewNVRMainStreamPage"), [](const PageCreation &c) {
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
    // The camera image page writes some choices at once through the
    // window's Save: it holds the window.
    PageClasses::add(QStringLiteral("ImageControl"), [](const PageCreation &c) {
        auto *page = new ImageControl(c.window);
        page->setWindow(qobject_cast<RemoteSetWidget *>(c.window));
        return page;
    });
    PageClasses::add(QStringLiteral("VideoRoi"),
                     [](const PageCreation &c) { return new VideoRoi(c.window); });
}

} // namespace StreamPages
