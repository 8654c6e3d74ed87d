/*
 * Passes toast texts, looked up in the language table where an id is given, and file links to the
 * message helper; without a helper nothing is shown.
 */
#include "playback/playbacktoast.h"

#include "core/languagetable.h"
#include "widgets/model_msghelper.h"

namespace playback {

void toastText(const QString &text)
{
    if (Model_MsgHelper *helper = Service::getMsgHelper())
        helper->showMessage(text);
}

void toast(int textId)
{
    toastText(languageText(textId));
}

void toastChannel(int head, int channelNumber, int tail)
{
    toastText(languageText(head) + QString::number(channelNumber) + languageText(tail));
}

void toastFile(const QString &path, int kind)
{
    if (Model_MsgHelper *helper = Service::getMsgHelper())
        helper->showMessage(path, kind, Model_MsgHelper::DefaultDurationMs);
}

} // namespace playback
