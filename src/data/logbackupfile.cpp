#include "logbackupfile.h"

#include "lulogstruct.h"

#include <QBuffer>
#include <QFile>
#include <QSaveFile>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace LogBackupFile {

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

// All text inside the element the reader is on, nested elements included.
// Qt's own readElementText recurses once per level, so a deeply nested file
// would end the stack; this walks the levels in a loop.
QString elementText(QXmlStreamReader &xml)
{
    QString text;
    for (qint64 depth = 1; depth > 0 && !xml.atEnd();) {
        switch (xml.readNext()) {
        case QXmlStreamReader::StartElement:
            ++depth;
            break;
        case QXmlStreamReader::EndElement:
            --depth;
            break;
        case QXmlStreamReader::Characters:
        case QXmlStreamReader::EntityReference:
            text += xml.text();
            break;
        default:
            break;
        }
    }
    return text;
}

// One "Log" element, the reader on its start tag; returns on its end tag.
LULogStruct *readEntry(QXmlStreamReader &xml)
{
    auto *log = new LULogStruct;
    while (xml.readNextStartElement()) {
        if (const Field *field = fieldOf(xml.name()))
            log->*field->member = elementText(xml);
        else
            xml.skipCurrentElement();
    }
    return log;
}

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

Contents parse(QIODevice *device)
{
    Contents contents;
    QXmlStreamReader xml(device);
    bool rootSeen = false;
    bool walking = false;
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement())
            continue;
        if (!rootSeen) {
            rootSeen = true;
            walking = xml.name() == Root;
            if (!walking)
                contents.status = Status::OtherRoot;
            continue;
        }
        // Only direct children of the root are looked at; the rest of the
        // document is still read to know that it is well-formed.
        if (walking && xml.name() == Entry) {
            contents.logs << readEntry(xml);
            continue;
        }
        walking = false;
        xml.skipCurrentElement();
    }
    if (xml.hasError() || !rootSeen) {
        qDeleteAll(contents.logs);
        contents.logs.clear();
        contents.status = Status::Malformed;
        return contents;
    }
    if (contents.status == Status::OtherRoot)
        return contents;
    contents.status = Status::Read;
    return contents;
}

Contents read(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return parse(&file);
}

} // namespace LogBackupFile
