#include "devicelistfile.h"

#include "core/languagetable.h"
#include "core/logcategories.h"
#include "core/stringcipher.h"
#include "core/userprompt.h"
#include "data/dataservices.h"
#include "data/lucuruserright.h"
#include "data/ludevicesmodel.h"
#include "data/lugroup.h"
#include "data/lugroupchannel.h"
#include "data/lugroupdevice.h"
#include "data/lugroupsmodel.h"
#include "device/ludevice.h"
#include "devices/addresskinds.h"
#include "widgets/dialog_base.h"
#include "widgets/model_msghelper.h"
#include "widgets/widget_popup.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QTemporaryFile>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace {

const QString RootName = QStringLiteral("tree");
const QString EntryName = QStringLiteral("NO");
const QString NameAttr = QStringLiteral("DeviceName");
const QString AddressAttr = QStringLiteral("IP");
const QString PortAttr = QStringLiteral("MediaPort");
const QString UserAttr = QStringLiteral("UserName");
const QString PasswordAttr = QStringLiteral("Password");
const QString EncodeAttr = QStringLiteral("encode");
const QString ChannelAttr = QStringLiteral("channel");

// Far above any real installation (a thousand devices take about 1 MB);
// keeps a wrong pick from being read whole into memory.
constexpr qint64 MaxFileSize = 32 * 1024 * 1024;
constexpr int ToastMs = 3000;

// Texts of this file's messages.
constexpr int TextHoldsPasswords = 91400;
constexpr int TextPasswordsLeftOut = 91401;
constexpr int TextNotWritten = 91402;
constexpr int TextNotRead = 91403;
constexpr int TextNotAList = 91404;
constexpr int TextPasswordsUnreadable = 91405;
constexpr int TextBadPorts = 91406;
constexpr int TextNoKey = 91407;
constexpr int TextNoRight = 1482;

QString passwordText(const QString &password, bool *fits)
{
    *fits = true;
    if (password.isEmpty())
        return QString();
    const QByteArray bytes = password.toUtf8();
    const std::optional<QByteArray> text = encipherPassword(bytes);
    if (!text) {
        *fits = false;
        return QString();
    }
    return QString::fromLatin1(*text);
}

// Older clients wrote the bytes of their own code page; what is not UTF-8
// is taken as Latin-1 rather than replaced.
QString passwordFromBytes(const QByteArray &bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8(bytes);
    if (utf8.hasError())
        return QString::fromLatin1(bytes);
    return text;
}

// Decimal, 0 for text that is no number; nullopt for a number that no port
// can hold (a wrapped port would reach another device).
std::optional<quint16> portFromText(QStringView text)
{
    static const QRegularExpression number(QStringLiteral("^\\s*[+-]?\\d+\\s*$"));
    if (!number.match(text).hasMatch())
        return quint16(0);
    bool ok = false;
    const qlonglong value = text.trimmed().toLongLong(&ok);
    if (!ok || value < 0 || value > 65535)
        return std::nullopt;
    return quint16(value);
}

bool hasDeviceRight()
{
    const LUCurUserRight *rights = Service::getCurUserRight();
    if (rights && rights->hasDeviceRight())
        return true;
    UserPrompt::tell(languageText(TextNoRight));
    return false;
}

// Into a file of mode 0600 beside the target, then renamed over it: a
// reader never sees half a list, and the passwords are never readable by
// others, not even for a moment.
QString writeAtomically(const QString &path, const QByteArray &bytes)
{
    QTemporaryFile file(path + QStringLiteral(".XXXXXX"));
    if (!file.open())
        return file.errorString();
    if (!file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        return file.errorString();
    if (file.write(bytes) != bytes.size() || !file.flush())
        return file.errorString();
    if (::fsync(file.handle()) != 0)
        return QString::fromLocal8Bit(std::strerror(errno));
    if (std::rename(QFile::encodeName(file.fileName()).constData(),
                    QFile::encodeName(path).constData()) != 0)
        return QString::fromLocal8Bit(std::strerror(errno));
    file.setAutoRemove(false);
    return QString();
}

} // namespace

QString DeviceListFile::defaultPath()
{
    return QDir::homePath() + QStringLiteral("/Device.xml");
}

QByteArray DeviceListFile::toXml(const QList<LUDevice *> &devices, const QList<LUGroup *> &groups,
                                 ExportReport *report)
{
    QByteArray bytes;
    QXmlStreamWriter xml(&bytes);
    xml.setAutoFormatting(true);
    xml.writeStartElement(RootName);
    // Group devices by device, in group order: one pass over the tree
    // instead of one per listed device.
    QHash<const LUDevice *, QList<const LUGroupDevice *>> nodesOf;
    for (const LUGroup *group : groups) {
        for (const LUGroupDevice *node : group->groupDevices()) {
            if (node->device())
                nodesOf[node->device()].append(node);
        }
    }
    int entries = 0;
    QStringList leftOut;
    for (const LUDevice *device : devices) {
        const auto nodes = nodesOf.constFind(device);
        if (!device || nodes == nodesOf.cend())
            continue;
        bool fits = true;
        const QString password = passwordText(device->Password, &fits);
        if (!fits)
            leftOut << device->Name;
        for (const LUGroupDevice *node : *nodes) {
            xml.writeStartElement(EntryName);
            xml.writeAttribute(NameAttr, device->Name);
            xml.writeAttribute(AddressAttr, device->Address);
            xml.writeAttribute(PortAttr, QString::number(device->Port));
            xml.writeAttribute(UserAttr, device->User);
            xml.writeAttribute(PasswordAttr, password);
            xml.writeAttribute(EncodeAttr, QStringLiteral("1"));
            int k = 0;
            for (const LUGroupChannel *channel : node->channels())
                xml.writeAttribute(ChannelAttr + QString::number(++k), channel->Name);
            xml.writeEndElement();
            ++entries;
        }
    }
    xml.writeEndElement();
    if (report) {
        report->entries = entries;
        report->passwordsLeftOut = leftOut;
    }
    return bytes;
}

std::vector<std::unique_ptr<LUDevice>> DeviceListFile::fromXml(const QByteArray &bytes,
                                                               ImportReport *report)
{
    ImportReport own;
    ImportReport &r = report ? *report : own;
    std::vector<std::unique_ptr<LUDevice>> devices;
    QXmlStreamReader xml(bytes);
    xml.setNamespaceProcessing(true);
    int depth = 0;
    while (!xml.atEnd()) {
        const QXmlStreamReader::TokenType token = xml.readNext();
        if (token == QXmlStreamReader::EndElement) {
            --depth;
            continue;
        }
        if (token != QXmlStreamReader::StartElement)
            continue;
        // Only the root's children are entries; their own content and
        // anything deeper is no part of the format.
        if (++depth != 2)
            continue;
        ++r.entries;
        const QXmlStreamAttributes attributes = xml.attributes();
        const std::optional<quint16> port = portFromText(attributes.value(PortAttr));
        if (!port) {
            qCDebug(lcData) << "device list entry with media port"
                            << attributes.value(PortAttr) << "skipped";
            ++r.badPorts;
            continue;
        }
        auto device = std::make_unique<LUDevice>();
        device->Name = attributes.value(NameAttr).toString();
        device->Address = attributes.value(AddressAttr).toString();
        device->IDType = addressType(device->Address);
        device->Port = *port;
        device->User = attributes.value(UserAttr).toString();
        const QString password = attributes.value(PasswordAttr).toString();
        bool encoded = false;
        const QStringView encode = attributes.value(EncodeAttr);
        if (!encode.isEmpty())
            encoded = encode.trimmed().toInt() == 1;
        if (!encoded || password.isEmpty()) {
            device->Password = password;
        } else if (const std::optional<QByteArray> plain = decipherPassword(password.toLatin1())) {
            device->Password = passwordFromBytes(*plain);
        } else {
            qCDebug(lcData) << "device list password of" << device->Name << "does not decode";
            r.passwordsUnreadable << device->Name;
        }
        devices.push_back(std::move(device));
    }
    if (xml.hasError()) {
        qCDebug(lcData) << "device list not read:" << xml.errorString() << "at line"
                        << xml.lineNumber();
        r.read = false;
        r.error = xml.errorString();
        r.entries = 0;
        r.badPorts = 0;
        r.passwordsUnreadable.clear();
        devices.clear();
        return devices;
    }
    r.read = true;
    return devices;
}

DeviceListFile::ExportReport DeviceListFile::exportDevices(const QList<LUDevice *> &devices,
                                                           const QString &path)
{
    ExportReport report;
    report.path = path;
    if (!hasDeviceRight()) {
        report.error = languageText(TextNoRight);
        return report;
    }
    // Without the key every password would go out empty and the file would
    // look complete.
    if (!StringCipher::shared().hasKey()) {
        report.error = languageText(TextNoKey);
        UserPrompt::tell(report.error);
        return report;
    }
    const LUGroupsModel *groups = Service::getGroupsModel();
    const QByteArray bytes = toXml(devices, groups ? groups->groups() : QList<LUGroup *>(), &report);
    if (const QString failure = writeAtomically(path, bytes); !failure.isEmpty()) {
        qCDebug(lcData) << "device list not written to" << path << failure;
        report.error = failure;
        UserPrompt::tell(languageText(TextNotWritten).arg(QDir::toNativeSeparators(path), failure));
        return report;
    }
    report.written = true;
    if (Model_MsgHelper *toasts = Service::getMsgHelper())
        toasts->showMessage(path, Widget_Popup::KindTextFile, ToastMs);
    UserPrompt::tell(languageText(TextHoldsPasswords));
    if (!report.passwordsLeftOut.isEmpty())
        UserPrompt::tell(languageText(TextPasswordsLeftOut)
                             .arg(report.passwordsLeftOut.join(QStringLiteral(", "))));
    return report;
}

DeviceListFile::ImportReport DeviceListFile::importDevices(const QString &path,
                                                           LUDevicesModel *model)
{
    ImportReport report;
    if (!model || !hasDeviceRight()) {
        report.error = languageText(TextNoRight);
        return report;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        report.error = file.errorString();
    } else if (file.size() > MaxFileSize) {
        report.error = QStringLiteral("file too large");
    }
    if (!report.error.isEmpty()) {
        qCDebug(lcData) << "device list not read from" << path << report.error;
        UserPrompt::tell(
            languageText(TextNotRead).arg(QDir::toNativeSeparators(path), report.error));
        return report;
    }
    const QByteArray bytes = file.read(MaxFileSize);
    file.close();
    std::vector<std::unique_ptr<LUDevice>> read = fromXml(bytes, &report);
    if (!report.read) {
        UserPrompt::tell(languageText(TextNotAList).arg(QDir::toNativeSeparators(path)));
        return report;
    }
    QList<LUDevice *> offered;
    offered.reserve(qsizetype(read.size()));
    for (const auto &device : read)
        offered.append(device.get());
    if (!offered.isEmpty())
        model->addDevices(offered);
    for (auto &device : read) {
        if (model->deviceById(device->ID) == device.get()) {
            device.release(); // the model owns it now
            ++report.added;
        } else {
            ++report.refused;
        }
    }
    if (!report.passwordsUnreadable.isEmpty())
        UserPrompt::tell(languageText(TextPasswordsUnreadable)
                             .arg(report.passwordsUnreadable.join(QStringLiteral(", "))));
    if (report.badPorts > 0)
        UserPrompt::tell(languageText(TextBadPorts).arg(report.badPorts));
    return report;
}

QString DeviceListFile::askImportPath(QWidget *parent)
{
    auto *chooser = new QFileDialog(nullptr, QString(), QDir::homePath(), QString());
    // Hosted inside our own frameless dialog: the widget implementation,
    // never a native window.
    chooser->setOption(QFileDialog::DontUseNativeDialog, true);
    chooser->setFileMode(QFileDialog::ExistingFile);
    chooser->setNameFilter(QStringLiteral("*.xml"));
    Dialog_Base dialog(chooser, QString(), parent);
    const int result = dialog.exec();
    const QStringList chosen = chooser->selectedFiles();
    if (result != 1 || chosen.isEmpty())
        return QString();
    return chosen.first();
}

DeviceListFile::ImportReport DeviceListFile::importAsked(LUDevicesModel *model, QWidget *parent)
{
    const QString path = askImportPath(parent);
    if (path.isEmpty())
        return ImportReport();
    return importDevices(path, model);
}
