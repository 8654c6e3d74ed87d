/*
 * Holds the window and drawing settings of an instance and gives them to a fresh RenderState each
 * time a binding is made. A setter stores its value and copies m_render under m_mutex, then calls
 * the state once the lock is let go, so a change reaches both the current binding and later ones.
 * setWindow() ends the old binding before it makes the next.
 */
#include "rodede/windowbinding.h"

#include "rodede/rodedevideosurface.h"

#include <QThread>

namespace rodede {

int WindowBinding::setWindow(QWidget *window)
{
    {
        std::lock_guard lock(m_mutex);
        // The same window with a live binding is left alone; after an unbind() it falls through
        // and is bound again.
        if (m_window == window && m_render)
            return RODEDE_OK;
        m_window = window;
    }
    unbind();
    if (window)
        bind();
    return RODEDE_OK;
}

void WindowBinding::bind()
{
    QWidget *window;
    auto state = std::make_shared<RenderState>();
    {
        std::lock_guard lock(m_mutex);
        window = m_window.data();
        if (!window || m_render)
            return;
        state->setDrawFun(m_drawFun, m_drawUser);
        state->setCuts(m_cuts[0], m_cuts[1], m_cuts[2], m_cuts[3]);
        state->setKeepAspect(m_keepAspect);
        for (const auto &[slot, mark] : m_osd)
            state->setOsd(slot, &mark);
        // Set under the same lock that copied the settings, so a setter that comes later finds
        // this state and none of its changes is lost.
        m_render = state;
    }
    auto bind = [window, state] {
        if (RODedeVideoSurface *s = RODedeVideoSurface::forWindow(window))
            s->bind(state);
    };
    // A blocking queued call into the current thread would deadlock, so there the lambda runs
    // directly.
    if (window->thread() == QThread::currentThread())
        bind();
    else
        QMetaObject::invokeMethod(window, bind, Qt::BlockingQueuedConnection);
}

void WindowBinding::unbind()
{
    std::shared_ptr<RenderState> old;
    {
        std::lock_guard lock(m_mutex);
        // Only taken out here: detach() waits for a running draw callback, which may itself need
        // m_mutex through a setter.
        old = std::move(m_render);
    }
    if (old)
        old->detach();
}

std::shared_ptr<RenderState> WindowBinding::current()
{
    std::lock_guard lock(m_mutex);
    return m_render;
}

int WindowBinding::repaint()
{
    std::shared_ptr<RenderState> r = current();
    if (!r)
        return 0;
    r->requestUpdate();
    return r->hasPicture() ? 1 : 0;
}

void WindowBinding::setDrawFun(RODedeDrawFun fun, void *user)
{
    std::shared_ptr<RenderState> r;
    {
        std::lock_guard lock(m_mutex);
        m_drawFun = fun;
        m_drawUser = user;
        r = m_render;
    }
    if (r)
        r->setDrawFun(fun, user);
}

void WindowBinding::setCuts(int left, int right, int top, int bottom)
{
    std::shared_ptr<RenderState> r;
    {
        std::lock_guard lock(m_mutex);
        m_cuts[0] = left;
        m_cuts[1] = right;
        m_cuts[2] = top;
        m_cuts[3] = bottom;
        r = m_render;
    }
    if (r) {
        r->setCuts(left, right, top, bottom);
        r->requestUpdate();
    }
}

void WindowBinding::setKeepAspect(bool keep)
{
    std::shared_ptr<RenderState> r;
    {
        std::lock_guard lock(m_mutex);
        m_keepAspect = keep;
        r = m_render;
    }
    if (r)
        r->setKeepAspect(keep);
}

int WindowBinding::setOsd(int slot, const RODedeOsdMark *mark)
{
    std::shared_ptr<RenderState> r;
    {
        std::lock_guard lock(m_mutex);
        if (mark)
            m_osd[slot] = *mark;
        else if (!m_osd.erase(slot))
            return RODEDE_FAIL;
        r = m_render;
    }
    if (r)
        r->setOsd(slot, mark);
    return RODEDE_OK;
}

} // namespace rodede
