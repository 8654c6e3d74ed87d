#include "testmediasource.h"

namespace {

// Stand-in until the loops and the record index are in: no streams, no
// records, but the fault state already works.
class TestMediaSource : public MediaSource
{
public:
    explicit TestMediaSource(const TestMediaConfig &config) : m_config(config) {}

    int channelCount() const override { return m_config.channels; }
    std::unique_ptr<MediaStream> openLive(int, StreamKind) override { return nullptr; }
    QList<QDate> recordDays(int, int, int, quint32) const override { return {}; }
    QList<RecordEntry> recordsOfDay(int, QDate, quint32, StreamKind) const override { return {}; }
    QList<RecordEntry> recordsBetween(int, qint64, qint64, quint32, StreamKind) const override
    {
        return {};
    }
    std::optional<RecordEntry> findRecord(int, qint64, StreamKind) const override { return {}; }
    std::optional<RecordEntry> findRecord(const QString &, StreamKind) const override
    {
        return {};
    }
    std::unique_ptr<RecordStream> openRecord(const RecordEntry &, RecordPace) override
    {
        return nullptr;
    }
    std::unique_ptr<RecordStream> openRange(int, qint64, qint64, RecordPace, StreamKind) override
    {
        return nullptr;
    }
    MediaFaults &faults() override { return *m_faults; }

private:
    TestMediaConfig m_config;
    std::shared_ptr<MediaFaults> m_faults = std::make_shared<MediaFaults>();
};

} // namespace

std::unique_ptr<MediaSource> makeTestMediaSource(const TestMediaConfig &config)
{
    return std::make_unique<TestMediaSource>(config);
}
