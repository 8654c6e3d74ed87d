#pragma once

#include <QEvent>

#include <array>

// What tells the remote configuration window that the user changed
// something on a page: the page controls report user edits only while the
// shown page holds device values (paramPageReady), a page marks its byte of
// pageModified, and Save follows the shown page's byte.
//
// The state belongs to a window (RemoteSetWidget owns one and makes it the
// active state while it lives); the controls read the active one, so a new
// window starts with everything clear and, with no window, a control
// reports nothing.
namespace RemoteConfig {

inline constexpr int PageCount = 58;

// Posted by a page control to its page, and by a page to itself after
// loading defaults.
inline constexpr QEvent::Type ParamChangedEventType = QEvent::Type(6534);
// Posted by a page to the window (and after a remote-test reply).
inline constexpr QEvent::Type PageModifiedEventType = QEvent::Type(6533);

struct PageEditState
{
    bool paramPageReady = false;
    bool checkBoxHovered = false;
    bool timeEditFocused = false;
    std::array<bool, PageCount> pageModified{};
    // Pages that run a live preview while shown.
    std::array<bool, PageCount> previewRunning{};

    bool anyModified() const;
    bool modified(int index) const
    {
        return index >= 0 && index < PageCount && pageModified[size_t(index)];
    }
    void setModified(int index, bool on)
    {
        if (index >= 0 && index < PageCount)
            pageModified[size_t(index)] = on;
    }

    // The state of the newest window still open, or a cleared state that no
    // window owns (and that nothing should write to).
    static PageEditState &active();

    // Makes a state the active one for the scope's life; the one before
    // comes back after it, in whatever order windows close.
    class Scope
    {
    public:
        explicit Scope(PageEditState *state);
        ~Scope();
        Scope(const Scope &) = delete;
        Scope &operator=(const Scope &) = delete;

    private:
        PageEditState *m_state;
    };
};

} // namespace RemoteConfig
