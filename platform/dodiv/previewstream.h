#pragma once

#include "dodiv.h"
#include "stream.h"

namespace dodiv {

// A live stream. Opens on its own thread; reports 202 after the first frame,
// then at most one of 208, 306 and 308, after which nothing follows.
class PreviewStream : public Stream
{
public:
    PreviewStream(std::shared_ptr<Connection> login, const DODivPreviewParam &param);

protected:
    void fillOpen(wire::Writer &w) override;
    void openFailed(uint32_t status) override;
    bool handle(wire::Message &message) override;
    bool showsItWorks(const wire::Message &message) const override;
    void broken(bool timedOut) override;
    std::string what() const override;

private:
    void report(int code);

    const DODivPreviewParam m_param;
    bool m_showing = false;
    bool m_ended = false;
};

} // namespace dodiv
