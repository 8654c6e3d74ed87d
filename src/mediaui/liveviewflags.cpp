/*
 * Gives live-view code its shared edition check, its toasts and the enabling of tools by user
 * right.
 */
#include "mediaui/liveviewflags.h"

#include "core/settings.h"

namespace liveview {

bool idlePictureEdition()
{
    // One matching flag is enough.
    for (int flag : IdlePictureFlags)
        if (Settings::instance()->editionFlag(flag))
            return true;
    return false;
}

} // namespace liveview

#include "core/languagetable.h"
#include "widgets/model_msghelper.h"

#include <QAbstractButton>

namespace liveview {

void toastText(const QString &text)
{
    // Without a helper the text is dropped silently.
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

QString lacksRightText(int rightTextId)
{
    constexpr int LacksRightText = 93700;
    // Text 93700 is a template whose placeholder takes the right's name.
    return languageText(LacksRightText).arg(languageText(rightTextId));
}

void allowByRight(QAbstractButton *tool, bool allowed, const QString &tip, int rightTextId)
{
    tool->setEnabled(allowed);
    // The reason goes on a second line below the normal tip.
    tool->setToolTip(allowed ? tip : tip + QLatin1Char('\n') + lacksRightText(rightTextId));
}

} // namespace liveview
