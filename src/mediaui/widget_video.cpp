#include "mediaui/widget_video.h"

#include "mediaui/liveviewflags.h"

#include "core/editionflags.h"
#include "core/settings.h"
#include "device/devicefacade.h"

#include <QPaintEvent>
#include <QPainter>

// An edition whose empty windows show the idle picture, like the sky ones.
constexpr int IdlePictureFlag = 55;

Widget_Video::Widget_Video(QWidget *parent) : QWidget(parent)
{
    const Settings *settings = Settings::instance();
    // Flag 46 gives the live surface its picture, not this one.
    idlePicture = settings->editionFlag(EditionFlag::SkyPicturesA)
                  || settings->editionFlag(EditionFlag::SkyPicturesB)
                  || settings->editionFlag(IdlePictureFlag);
}

QPaintEngine *Widget_Video::paintEngine() const
{
    // Without a player there is nothing to protect, and the idle picture
    // needs the engine.
    return videoShown && playerInstance ? nullptr : QWidget::paintEngine();
}

void Widget_Video::paintEvent(QPaintEvent *event)
{
    event->accept();
    if (videoShown && playerInstance && DevNSynchroRePaint(session, playerInstance)) {
        setAttribute(Qt::WA_PaintOnScreen);
        setAttribute(Qt::WA_NoSystemBackground);
        return;
    }
    if (!idlePicture)
        return;
    QPainter painter(this);
    painter.drawPixmap(rect(), QPixmap(liveview::IdlePicture));
}
