#pragma once

#include "rodede/rodede.h"

#include <QPointer>
#include <QWidget>

#include <map>
#include <memory>
#include <mutex>

namespace rodede {

class RenderState;

// The window an instance shows its pictures in, and what is drawn over them:
// the draw callback, the part of the picture shown, the aspect rule and the
// on-screen texts. These settings outlive a binding; each fresh binding to
// the window (when play starts) takes them over.
// Thread-safe: one lock guards the settings and the current binding; the
// binding is made in the window's thread, outside the lock, and ending one
// waits for its running draw callback.
class WindowBinding
{
public:
    int setWindow(QWidget *window);
    // Binds the window anew, unless it is bound.
    void bind();
    void unbind();
    // The binding that pictures go to; null while unbound.
    std::shared_ptr<RenderState> current();

    int repaint(); // non-zero: a picture was there to repaint
    void setDrawFun(RODedeDrawFun fun, void *user);
    void setCuts(int left, int right, int top, int bottom);
    void setKeepAspect(bool keep);
    int setOsd(int slot, const RODedeOsdMark *mark);

private:
    std::mutex m_mutex;
    QPointer<QWidget> m_window;
    std::shared_ptr<RenderState> m_render;
    RODedeDrawFun m_drawFun = nullptr;
    void *m_drawUser = nullptr;
    int m_cuts[4] = {0, 0, 0, 0};
    bool m_keepAspect = false;
    std::map<int, RODedeOsdMark> m_osd;
};

} // namespace rodede
