#include "displaypages.h"

#include "analogchpage.h"
#include "imagecontrol.h"
#include "ipcamerapage.h"
#include "livepage.h"
#include "newnvrlivepage.h"
#include "privacyzonepage.h"
#include "videoroi.h"

#include "remoteconfig/framework/pagetable.h"
#include "remoteconfig/framework/remotesetwidget.h"

namespace DisplayPages {

void registerAll()
{
    using namespace RemoteConfig;
    addPages<IPCamera, AnalogCh,
             // The live display of older recorders and of newer ones.
             LivePage, NewNVRLivePage,
             // The privacy zones over a channel's live picture.
             PrivacyZonePage>();
    // The camera image page writes some choices at once through the
    // window's Save: it holds the window.
    PageClasses::add(QStringLiteral("ImageControl"), [](const PageCreation &c) {
        auto *page = new ImageControl(c.window);
        page->setWindow(qobject_cast<RemoteSetWidget *>(c.window));
        return page;
    });
    addPages<VideoRoi>();
}

} // namespace DisplayPages
