#include "pageeditstate.h"

#include <QList>

#include <algorithm>

namespace RemoteConfig {

namespace {

// The states of the windows still open, the newest last.
QList<PageEditState *> &openStates()
{
    static QList<PageEditState *> states;
    return states;
}

} // namespace

bool PageEditState::anyModified() const
{
    return std::any_of(pageModified.begin(), pageModified.end(), [](bool b) { return b; });
}

PageEditState &PageEditState::active()
{
    if (!openStates().isEmpty())
        return *openStates().constLast();
    // Reset on every use: a control outside any window must find it clear.
    static PageEditState none;
    none = PageEditState();
    return none;
}

PageEditState::Scope::Scope(PageEditState *state) : m_state(state)
{
    openStates().append(state);
}

PageEditState::Scope::~Scope()
{
    openStates().removeOne(m_state);
}

} // namespace RemoteConfig
