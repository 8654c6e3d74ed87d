#include "recordindex.h"

#include <algorithm>

namespace {

constexpr int DaySeconds = 24 * 3600;
// Schedule records are cut into files of at most an hour, so a record's
// bytes fit the 32-bit size of a search item.
constexpr int FileSeconds = 3600;
constexpr quint32 EventTypes[] = {2, 4, 8, 256};

// splitmix64: the same numbers on every platform and compiler, unlike the
// standard distributions.
class Random
{
public:
    explicit Random(quint64 seed) : m_state(seed) {}
    quint64 next()
    {
        quint64 z = (m_state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // In [low, high].
    int between(int low, int high) { return low + int(next() % quint64(high - low + 1)); }
    bool chance(int percent) { return int(next() % 100) < percent; }

private:
    quint64 m_state;
};

enum class DayShape { Empty, AllDay, OfficeHours, EventsOnly };

class DayBuilder
{
public:
    explicit DayBuilder(Random &random) : m_random(random) {}

    // Schedule recording (type 1) over [from, to), in files of up to an hour,
    // broken now and then by an event record or an outage.
    void schedule(int from, int to)
    {
        int t = from;
        while (t < to) {
            if (m_random.chance(8)) { // outage
                t += m_random.between(60, 1800);
                continue;
            }
            if (m_random.chance(15)) {
                t = add(t, m_random.between(20, 600), eventType(), to);
                continue;
            }
            // Files end on the hour, like a recorder that starts a new file
            // every hour.
            const int hourEnd = (t / FileSeconds + 1) * FileSeconds;
            t = add(t, hourEnd - t, 1, to);
        }
    }

    // Event records alone, a few an hour at most.
    void events(int from, int to)
    {
        int t = from + m_random.between(0, 5400);
        while (t < to) {
            t = add(t, m_random.between(10, 900), eventType(), to);
            t += m_random.between(120, 10800);
        }
    }

    QList<RecordIndex::Span> take() { return std::move(m_spans); }

private:
    quint32 eventType() { return EventTypes[m_random.next() % std::size(EventTypes)]; }

    int add(int start, int seconds, quint32 type, int limit)
    {
        seconds = std::min(seconds, limit - start);
        if (seconds > 0)
            m_spans.append({start, seconds, type});
        return start + std::max(seconds, 0);
    }

    Random &m_random;
    QList<RecordIndex::Span> m_spans;
};

} // namespace

RecordIndex::RecordIndex(quint64 seed, int channels, QDate lastDay, int days)
    : m_seed(seed), m_channels(channels), m_lastDay(lastDay), m_days(std::max(days, 0))
{}

QList<RecordIndex::Span> RecordIndex::day(int channel, QDate date) const
{
    if (channel < 0 || channel >= m_channels || !date.isValid() || date < firstDay() ||
        date > m_lastDay)
        return {};
    const int dayIndex = int(firstDay().daysTo(date));
    // Every channel has one day without any record, at another place in the
    // span for each channel.
    if (dayIndex == (channel * 7 + 3) % m_days)
        return {};

    Random random(m_seed ^ (quint64(channel) << 40) ^ quint64(date.toJulianDay()) * 0x2545F4914F6CDD1Dull);
    // Channels lean to different shapes so that they do not look alike.
    const int roll = random.between(0, 99);
    const int lean = channel % 3;
    DayShape shape = DayShape::Empty;
    if (roll >= 6) {
        const int r = (roll + lean * 31) % 94;
        shape = r < 45 ? DayShape::AllDay : r < 70 ? DayShape::OfficeHours : DayShape::EventsOnly;
    }

    DayBuilder builder(random);
    switch (shape) {
    case DayShape::Empty:
        break;
    case DayShape::AllDay:
        builder.schedule(0, DaySeconds);
        break;
    case DayShape::OfficeHours: {
        const int open = 3600 * random.between(6, 9);
        const int close = 3600 * random.between(17, 20);
        builder.events(0, open);
        builder.schedule(open, close);
        builder.events(close, DaySeconds);
        break;
    }
    case DayShape::EventsOnly:
        builder.events(0, DaySeconds);
        break;
    }
    return builder.take();
}
