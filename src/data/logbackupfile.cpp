#include "logbackupfile.h"

#include "lulogstruct.h"

#include "core/inputbounds.h"

#include <QBuffer>
#include <QFile>
#include <QSaveFile>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <algorithm>

namespace LogBackupFile {

using namespace InputBounds;

namespace {

const QString Suffix = QStringLiteral(".xml");
const QString Root = QStringLiteral("Logs");
const QString Entry = QStringLiteral("Log");

// The six fields in the order they are written.
struct Field
{
    QString tag;
    QString LULogStruct::*member;
};

const Field Fields[] = {
    {QStringLiteral("HappenTime"), &LULogStruct::happenTime},
    {QStringLiteral("Content"), &LULogStruct::contentText},
    {QStringLiteral("UserName"), &LULogStruct::userName},
    {QStringLiteral("GroupName"), &LULogStruct::groupName},
    {QStringLiteral("GroupDeviceName"), &LULogStruct::groupDeviceName},
    {QStringLiteral("GroupChannelName"), &LULogStruct::groupChannelName},
};

void writeDocument(QIODevice *device, const QList<const LULogStruct *> &logs)
{
    // Older readers expect exactly this declaration, at the very start: the
    // stream writer would put a line break before it. The writer begins the
    // root on the next line.
    device->write("<?xml version = '1.0' encoding='UTF-8'?>");
    QXmlStreamWriter xml(device);
    xml.setAutoFormatting(true);
    xml.setAutoFormattingIndent(4);
    xml.writeStartElement(Root);
    for (const LULogStruct *log : logs) {
        xml.writeStartElement(Entry);
        for (const Field &field : Fields)
            xml.writeTextElement(field.tag, log->*field.member);
        xml.writeEndElement();
    }
    xml.writeEndElement();
    xml.writeEndDocument();
}

const Field *fieldOf(QStringView tag)
{
    for (const Field &field : Fields)
        if (field.tag == tag)
            return &field;
    return nullptr;
}

// Hands the XML reader the file's bytes and looks at them first: counts
// the attributes of each tag before the reader parses it, stops at the
// size bound also where the file's size was not known (a pipe, a device),
// and asks the progress function between pieces. What it stops for, it
// keeps; the reader then sees the document end early.
class GuardedInput : public QIODevice
{
public:
    GuardedInput(QIODevice *source, qint64 size, const Progress &progress)
        : m_source(source), m_size(size), m_progress(progress)
    {
        open(QIODevice::ReadOnly);
    }

    bool isSequential() const override { return true; }
    Status stopped() const { return m_stopped; }

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        if (m_stopped != Status::Read)
            return -1;
        if (m_progress && !m_progress(m_size > 0 ? int(std::min<qint64>(
                                                       m_read * 100 / m_size, 100))
                                                 : 0)) {
            m_stopped = Status::Cancelled;
            return -1;
        }
        const qint64 n = m_source->read(data, std::min(maxSize, Piece));
        if (n <= 0)
            return -1;
        m_read += n;
        if (m_read > LogBackup::MaxFileSize) {
            m_stopped = Status::TooLarge;
            return -1;
        }
        m_attributes.feed(data, n);
        if (m_attributes.most() > MaxAttributes) {
            m_stopped = Status::TooManyAttributes;
            return -1;
        }
        return n;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    static constexpr qint64 Piece = 64 * 1024;

    QIODevice *m_source;
    qint64 m_size;
    const Progress &m_progress;
    qint64 m_read = 0;
    AttributeCounter m_attributes;
    Status m_stopped = Status::Read;
};

} // namespace

QString withXmlSuffix(const QString &name)
{
    return name.endsWith(Suffix, Qt::CaseInsensitive) ? name : name + Suffix;
}

QByteArray toXml(const QList<const LULogStruct *> &logs)
{
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    writeDocument(&buffer, logs);
    return out;
}

bool write(const QString &path, const QList<const LULogStruct *> &logs)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    writeDocument(&file, logs);
    return file.commit();
}

Contents parse(QIODevice *device, const Progress &progress)
{
    Contents contents;
    const auto stop = [&contents](Status status, const QXmlStreamReader &xml,
                                  const QString &error = {}) {
        qDeleteAll(contents.logs);
        contents.logs.clear();
        contents.status = status;
        contents.line = xml.lineNumber();
        contents.column = xml.columnNumber();
        contents.error = error;
        return contents;
    };
    GuardedInput input(device, device->isSequential() ? 0 : device->size(), progress);
    QXmlStreamReader xml(&input);
    int depth = 0;
    bool rootSeen = false;
    bool walking = false;     // still among the root's first "Log" children
    LULogStruct *entry = nullptr; // the "Log" element being read
    const Field *field = nullptr; // its field being read
    QString text;
    while (!xml.atEnd()) {
        switch (xml.readNext()) {
        case QXmlStreamReader::StartElement:
            if (++depth > LogBackup::MaxDepth)
                return stop(Status::TooDeep, xml);
            if (depth == 1) {
                rootSeen = true;
                contents.root = xml.name().toString();
                walking = xml.name() == Root;
                if (!walking)
                    contents.status = Status::OtherRoot;
            } else if (depth == 2) {
                // Only direct children of the root are looked at; the rest
                // of the document is still read to know that it is
                // well-formed.
                walking = walking && xml.name() == Entry;
                if (walking) {
                    if (contents.logs.size() >= LogBackup::MaxEntries)
                        return stop(Status::TooManyEntries, xml);
                    entry = new LULogStruct;
                    contents.logs << entry;
                }
            } else if (depth == 3 && entry) {
                field = fieldOf(xml.name());
                text.clear();
            }
            break;
        case QXmlStreamReader::EndElement:
            if (depth == 3 && field) {
                entry->*field->member = text;
                field = nullptr;
            } else if (depth == 2) {
                entry = nullptr;
            }
            --depth;
            break;
        case QXmlStreamReader::Characters:
        case QXmlStreamReader::EntityReference:
            // All text inside a field, nested elements included.
            if (field) {
                if (text.size() + xml.text().size() > LogBackup::MaxFieldLength)
                    return stop(Status::FieldTooLong, xml);
                text += xml.text();
            }
            break;
        default:
            break;
        }
    }
    if (input.stopped() != Status::Read)
        return stop(input.stopped(), xml);
    if (xml.hasError() || !rootSeen)
        return stop(Status::Malformed, xml,
                    xml.hasError() ? xml.errorString() : QStringLiteral("no element"));
    if (contents.status != Status::OtherRoot)
        contents.status = Status::Read;
    return contents;
}

Contents read(const QString &path, const Progress &progress)
{
    QFile file(path);
    Contents contents;
    if (!file.open(QIODevice::ReadOnly)) {
        contents.error = file.errorString();
        return contents;
    }
    if (!file.isSequential() && file.size() > LogBackup::MaxFileSize) {
        contents.status = Status::TooLarge;
        return contents;
    }
    return parse(&file, progress);
}

} // namespace LogBackupFile
