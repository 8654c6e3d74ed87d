#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

#include <QStringList>

#include <functional>
#include <memory>

namespace testmedia {
class VideoLoop;
}

class LUGroupChannel;

namespace LocalPlayFixture {

// A file our recorder keeps writing while a test looks at it: started on
// construction, longer by each feed, finished by stop() or destruction.
// Without a loop it records the small CIF picture.
class GrowingRecord
{
public:
    GrowingRecord(const QString &path, const QDateTime &start,
                  std::shared_ptr<const testmedia::VideoLoop> loop = {});
    ~GrowingRecord();
    GrowingRecord(const GrowingRecord &) = delete;
    GrowingRecord &operator=(const GrowingRecord &) = delete;

    bool started() const { return m_port != 0; }
    // Writes seconds more of video and waits until the recorder took it.
    bool feed(int seconds) { return feedFrames(seconds * 25); }
    bool feedFrames(int frames);
    // Closes the file; false when the recorder failed.
    bool stop();

private:
    struct Stream;
    std::unique_ptr<Stream> m_stream;
    QByteArray m_path;
    qint32 m_port = 0; // the player instance recording
};

// The database, the record index and the tree model, as the client has
// them after login, with a super user and the toast model.
void setUp(QObject *owner);
// A file of our recorder for the channel, indexed as a closed record of its
// span; false when it could not be written.
bool addRecord(qint64 groupDevice, qint64 channel, const QString &path, const QDateTime &start,
               int seconds);
// An index row only, with the span given (the file may be anything).
void addIndexRow(qint64 groupDevice, qint64 channel, const QString &path, const QDateTime &start,
                 const QDateTime &end, bool closed = true);
// The tree's node of the channel, null when the tree has none.
LUGroupChannel *channelNode(qint64 id);
// Ticks the channels in the tree, in order.
void choose(const QList<qint64> &channels);
// Texts of the toasts shown since the last call; closes them.
QStringList takeToasts();
// An operator with a rights row for each channel listed: local playback
// (with capture and clip as given) for the allowed, nothing for the denied.
// Channels without a row keep the local playback they have by default.
void loginOperator(const QList<qint64> &allowed, const QList<qint64> &denied,
                   bool capture = false, bool record = false);
void loginSuper();
// Spins the event loop until the condition holds; false once `ms` or a
// minute passed, whichever is longer (only a hang gets that far).
bool waitFor(const std::function<bool()> &condition, int ms);

// Rows "presses" (f fast, s slow, p pause, 1 single frame) and "labels"
// (the speed text after each press), shared by every player that steps
// speeds: the page, its windows and the single-file player.
void addSpeedRows();

} // namespace LocalPlayFixture
