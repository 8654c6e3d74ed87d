#pragma once

#include "core/languagetable.h"
#include "core/userprompt.h"

// A notice of the map pages by language text id: a toast in the client.
inline void emapNotice(int textId)
{
    UserPrompt::tell(languageText(textId));
}
