#include "mediaui/liveviewflags.h"

#include "core/settings.h"

namespace liveview {

bool idlePictureEdition()
{
    for (int flag : IdlePictureFlags)
        if (Settings::instance()->editionFlag(flag))
            return true;
    return false;
}

} // namespace liveview

#include "core/languagetable.h"
#include "widgets/model_msghelper.h"

namespace liveview {

void toastText(const QString &text)
{
    if (Model_MsgHelper *helper = Service::getMsgHelper())
        helper->showMessage(text);
}

void toast(int textId)
{
    toastText(languageText(textId));
}

void toastFile(const QString &path, int kind)
{
    if (Model_MsgHelper *helper = Service::getMsgHelper())
        helper->showMessage(path, kind, Model_MsgHelper::DefaultDurationMs);
}

} // namespace liveview
