/*
 * Exports devices to an XML list and imports such a list into the database and the devices model.
 * Export walks the group tree, enciphers the passwords and puts the finished file in place with
 * one rename. Import notes the names and addresses already listed, then lets a reading thread
 * parse the file, drop repeats and insert the rest in one transaction, after which the calling
 * thread hands the devices to the model. ImportJob carries the data between the two threads, and
 * the flags in its report decide which message the user sees.
 */
#include "devicelistfile.h"

#include "core/inputbounds.h"
#include "core/languagetable.h"
#include "core/logcategories.h"
#include "core/stringcipher.h"
#include "core/userprompt.h"
#include "data/dataservices.h"
#include "data/dbatomicwrite.h"
#include "data/dbconnection.h"
#include "data/devicetable.h"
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
#include "widgets/progressrun.h"
#include "widgets/widget_popup.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSqlError>
#include <QSet>
#include <QStringDecoder>
#include <QTemporaryFile>
#include <QThread>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <algorithm>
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
// Followed by a number counting from 1: channel1, channel2 and so on. Import does not read these
// attributes.
const QString ChannelAttr = QStringLiteral("channel");

constexpr qint64 MaxFileSize = InputBounds::DeviceList::MaxFileSize;
constexpr int ToastMs = 3000;

// Texts of this file's messages.
constexpr int TextHoldsPasswords = 91400;
constexpr int TextPasswordsLeftOut = 91401;
constexpr int TextNotWritten = 91402;
constexpr int TextNotRead = 91403;
constexpr int TextNotAList = 91404;
constexpr int TextPasswordsUnreadable = 91405;
constexpr int TextNoKey = 91407;
constexpr int TextNoRight = 1482;
constexpr int TextRefused = 91408;
constexpr int TextDuplicateAddress = 91409;
constexpr int TextDuplicateName = 91410;
constexpr int TextNoNameOrAddress = 91411;
constexpr int TextForeignElement = 91412;
constexpr int TextBadPort = 91413;
constexpr int TextNotStored = 91414;
constexpr int TextReading = 91415;
constexpr int TextCancel = 1496;

// An empty password stays empty and counts as fitting. fits turns false only when the cipher gives
// no result, which lets the caller tell a password left out from one that was never set.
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
    // Stateless makes a sequence cut off at the end count as an error instead of being kept for a
    // further call.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // The conversion happens on assignment to the QString, so hasError() means something only
    // after this line.
    const QString text = utf8(bytes);
    if (utf8.hasError())
        return QString::fromLatin1(bytes);
    return text;
}

// Decimal, 0 for text that is no number; nullopt for a number that no port
// can hold (a wrapped port would reach another device).
std::optional<quint16> portFromText(QStringView text)
{
    // Separates text that is no number from a number out of range: "" and "abc" give port 0, "
    // 8000 " gives 8000, while "-1" and "70000" give nullopt and cost the entry its place.
    static const QRegularExpression number(QStringLiteral("^\\s*[+-]?\\d+\\s*$"));
    if (!number.match(text).hasMatch())
        return quint16(0);
    bool ok = false;
    const qlonglong value = text.trimmed().toLongLong(&ok);
    // A number too long even for qlonglong clears ok and is treated like any other port out of
    // range.
    if (!ok || value < 0 || value > 65535)
        return std::nullopt;
    return quint16(value);
}

// A missing rights object counts as having no right. The user is told here, so callers need only
// fill in their report.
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
    // Created in the target's own directory because rename() cannot move a file across file
    // systems. On each early return the destructor removes the temporary file. The function
    // returns an empty text for success and the reason otherwise.
    QTemporaryFile file(path + QStringLiteral(".XXXXXX"));
    if (!file.open())
        return file.errorString();
    if (!file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        return file.errorString();
    // flush() empties Qt's buffer into the descriptor; without it the fsync() below would miss
    // bytes still held in the process.
    if (file.write(bytes) != bytes.size() || !file.flush())
        return file.errorString();
    // The data has to reach the disk before the rename, or a crash could leave the target name on
    // an incomplete file.
    if (::fsync(file.handle()) != 0)
        return QString::fromLocal8Bit(std::strerror(errno));
    if (std::rename(QFile::encodeName(file.fileName()).constData(),
                    QFile::encodeName(path).constData()) != 0)
        return QString::fromLocal8Bit(std::strerror(errno));
    // The temporary name no longer exists after the rename, so there is nothing left to remove.
    file.setAutoRemove(false);
    return QString();
}

void refuse(DeviceListFile::ImportReport &report, const QString &reason)
{
    // Counts every refusal but keeps the reason of the first one only, which the closing message
    // quotes next to the total.
    if (report.refused++ == 0)
        report.firstRefusal = reason;
}

// The separator keeps address and port apart: without it, "cam1" with port 80 and "cam" with port
// 180 would share the key "cam180".
QString addressKey(const QString &address, int port)
{
    return address + QLatin1Char('\n') + QString::number(port);
}

// Counts over the raw bytes, so fromXml can turn down an overloaded element before the XML reader
// starts.
int mostAttributes(const QByteArray &bytes)
{
    InputBounds::AttributeCounter counter;
    counter.feed(bytes.constData(), bytes.size());
    return counter.most();
}

// One import: what the GUI thread hands the reading thread and what comes
// back. The reading thread alone touches it until it has finished.
struct ImportJob
{
    QString path;
    QSet<QString> names;     // of the listed devices
    QSet<QString> addresses; // addressKey of the listed devices
    QThread *home = nullptr; // where the devices go to live
    ProgressShare *progress = nullptr; // while it runs

    DeviceListFile::ImportReport report;
    QString fileError;  // the file could not be opened or is too large
    QString storeError; // the transaction failed: nothing stored
    std::vector<std::unique_ptr<LUDevice>> devices;
};

// Entries that repeat a listed device or an earlier entry, by address and
// port or by name as the add form checks them.
void dropDuplicates(ImportJob &job)
{
    std::vector<std::unique_ptr<LUDevice>> kept;
    kept.reserve(job.devices.size());
    for (auto &device : job.devices) {
        const QString key = addressKey(device->Address, device->Port);
        // The address is tested first, so an entry repeating both address and name is reported for
        // its address. Both comparisons are exact, including case.
        if (job.addresses.contains(key)) {
            refuse(job.report, languageText(TextDuplicateAddress)
                                   .arg(device->Address)
                                   .arg(device->Port));
        } else if (job.names.contains(device->Name)) {
            refuse(job.report, languageText(TextDuplicateName).arg(device->Name));
        } else {
            // Only kept entries are remembered: of three equal entries the first stays and two are
            // refused, but a refused entry's name remains free for a later one.
            job.addresses.insert(key);
            job.names.insert(device->Name);
            kept.push_back(std::move(device));
        }
    }
    job.devices = std::move(kept);
}

// Every row in one transaction on this thread's connection: a failure
// leaves the table as it was.
bool storeAll(ImportJob &job)
{
    // Makes sure storeError is never blank, since importDevices recognises a failed transaction by
    // that text alone.
    const auto failed = [&job] {
        job.storeError = DbConnection().lastError().text();
        if (job.storeError.trimmed().isEmpty())
            job.storeError = QStringLiteral("database error");
        return false;
    };
    DbAtomicWrite write;
    if (!write.started())
        return failed();
    DeviceTable table;
    for (const auto &device : job.devices) {
        // A cancel returns false with storeError left empty; report.cancelled is what tells it
        // apart from a failure.
        if (job.progress->cancel.load()) {
            job.report.cancelled = true;
            return false;
        }
        // Leaving before commit() gives up the rows inserted so far along with this one.
        if (table.insertDevice(device.get()) != DeviceTable::Done)
            return failed();
    }
    return write.commit() || failed();
}

// Runs on the reading thread, and each step needs the one before it: open, parse, drop repeats,
// store, hand over. Whatever goes wrong is left in the job for importDevices to report, as no
// dialog is shown from here.
void readAndStore(ImportJob &job)
{
    QFile file(job.path);
    if (!file.open(QIODevice::ReadOnly))
        job.fileError = file.errorString();
    else if (file.size() > MaxFileSize)
        job.fileError = QStringLiteral("file too large");
    if (!job.fileError.isEmpty()) {
        qCDebug(lcData) << "device list not read from" << job.path << job.fileError;
        return;
    }
    const QByteArray bytes = file.read(MaxFileSize);
    file.close();
    job.devices = DeviceListFile::fromXml(
        bytes, &job.report, [&job](int percent) { return job.progress->report(percent); });
    if (!job.report.read)
        return;
    dropDuplicates(job);
    // If every entry was a repeat, no transaction is opened and the import still ends normally,
    // with its refusals reported.
    if (!job.devices.empty() && !storeAll(job)) {
        if (!job.report.cancelled)
            qCDebug(lcData) << "device list not stored:" << job.storeError;
        // Nothing was stored, so no device may reach the model.
        job.devices.clear();
        return;
    }
    // A QObject can be moved only from the thread it lives in, so this has to happen here, before
    // the reading thread ends.
    for (const auto &device : job.devices)
        device->moveToThread(job.home);
}

} // namespace

QString DeviceListFile::defaultPath()
{
    return QDir::homePath() + QStringLiteral("/Device.xml");
}

// Writes one entry per place in the group tree: a device in two groups appears twice, each time
// with that group's channels, and a device in no group gets no entry. When such a file is
// imported, the second entry is refused as a repeated address.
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
        // A null device is never a key in the hash, so looking it up before the null check does no
        // harm.
        const auto nodes = nodesOf.constFind(device);
        if (!device || nodes == nodesOf.cend())
            continue;
        bool fits = true;
        const QString password = passwordText(device->Password, &fits);
        // The device is still exported, with an empty password, and its name is kept for the
        // message after the export.
        if (!fits)
            leftOut << device->Name;
        for (const LUGroupDevice *node : *nodes) {
            xml.writeStartElement(EntryName);
            xml.writeAttribute(NameAttr, device->Name);
            xml.writeAttribute(AddressAttr, device->Address);
            xml.writeAttribute(PortAttr, QString::number(device->Port));
            xml.writeAttribute(UserAttr, device->User);
            xml.writeAttribute(PasswordAttr, password);
            // Marks the password as enciphered. An empty one carries the mark too, which fromXml
            // allows for by testing for empty text first.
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

// Returns the usable entries in file order. A bad entry is refused and the reading goes on, but a
// broken document, a wrong root or a cancel yields an empty list, even if entries had been read by
// then. The report may be null.
std::vector<std::unique_ptr<LUDevice>> DeviceListFile::fromXml(const QByteArray &bytes,
                                                               ImportReport *report,
                                                               const Progress &progress)
{
    ImportReport own;
    ImportReport &r = report ? *report : own;
    std::vector<std::unique_ptr<LUDevice>> devices;
    const auto notRead = [&r](const QString &error) {
        qCDebug(lcData) << "device list not read:" << error;
        // Wipes the counts and refusals gathered so far, so a failed read never looks like a
        // partial one.
        r = ImportReport();
        r.error = error;
        return std::vector<std::unique_ptr<LUDevice>>();
    };
    if (mostAttributes(bytes) > MaxAttributes)
        return notRead(QStringLiteral("an element has more than %1 attributes").arg(MaxAttributes));
    QXmlStreamReader xml(bytes);
    xml.setNamespaceProcessing(true);
    int depth = 0;
    int tokens = 0;
    while (!xml.atEnd()) {
        const QXmlStreamReader::TokenType token = xml.readNext();
        // Asked once per 4096 tokens to keep the cost low; shorter files never call it. At offset
        // 250000 of 1000000 bytes it reports 25, and max() avoids a division by zero.
        if (progress && ++tokens % 4096 == 0 &&
            !progress(int(xml.characterOffset() * 100 / std::max<qint64>(bytes.size(), 1)))) {
            auto none = notRead(QStringLiteral("cancelled"));
            // Has to follow notRead(), which resets the report and would clear the flag.
            r.cancelled = true;
            return none;
        }
        if (token == QXmlStreamReader::EndElement) {
            // Must run for every end tag, including those of skipped elements, or the depth would
            // drift and later entries would be missed.
            --depth;
            continue;
        }
        if (token != QXmlStreamReader::StartElement)
            continue;
        ++depth;
        if (depth == 1 && (xml.name() != RootName || !xml.namespaceUri().isEmpty()))
            return notRead(QStringLiteral("the root element is not <%1>").arg(RootName));
        // Only the root's children are entries; their own content and
        // anything deeper is no part of the format.
        if (depth != 2)
            continue;
        // Counts foreign and refused elements as well, so the numbers in the messages match the
        // element's position in the file, starting from 1.
        const int entry = ++r.entries;
        if (xml.name() != EntryName || !xml.namespaceUri().isEmpty()) {
            refuse(r, languageText(TextForeignElement).arg(xml.qualifiedName().toString()));
            continue;
        }
        const QXmlStreamAttributes attributes = xml.attributes();
        const std::optional<quint16> port = portFromText(attributes.value(PortAttr));
        if (!port) {
            qCDebug(lcData) << "device list entry with media port"
                            << attributes.value(PortAttr) << "skipped";
            ++r.badPorts;
            refuse(r, languageText(TextBadPort).arg(entry));
            continue;
        }
        auto device = std::make_unique<LUDevice>();
        device->Name = attributes.value(NameAttr).toString();
        device->Address = attributes.value(AddressAttr).toString();
        if (device->Name.trimmed().isEmpty() || device->Address.trimmed().isEmpty()) {
            refuse(r, languageText(TextNoNameOrAddress).arg(entry));
            continue;
        }
        // Worked out from the address, as the file holds no kind of its own.
        device->IDType = addressType(device->Address);
        device->Port = *port;
        device->User = attributes.value(UserAttr).toString();
        const QString password = attributes.value(PasswordAttr).toString();
        bool encoded = false;
        // Without an encode attribute, or with any value other than 1, the password is taken as
        // plain text. Spaces around the 1 are ignored, and text that is no number converts to 0.
        const QStringView encode = attributes.value(EncodeAttr);
        if (!encode.isEmpty())
            encoded = encode.trimmed().toInt() == 1;
        if (!encoded || password.isEmpty()) {
            device->Password = password;
        } else if (const std::optional<QByteArray> plain = decipherPassword(password.toLatin1())) {
            device->Password = passwordFromBytes(*plain);
        } else {
            // The entry is kept all the same; the device's name is noted so that the user can be
            // told to which devices this applies.
            qCDebug(lcData) << "device list password of" << device->Name << "does not decode";
            r.passwordsUnreadable << device->Name;
        }
        devices.push_back(std::move(device));
    }
    // Checked after the loop because atEnd() also turns true on a parse error, such as a file cut
    // off halfway.
    if (xml.hasError())
        return notRead(QStringLiteral("%1 at line %2").arg(xml.errorString()).arg(xml.lineNumber()));
    r.read = true;
    return devices;
}

// The checks come before any work on the file, so a missing right or key leaves an existing list
// at the path untouched. The messages appear only after the file is in place, apart from those
// that explain a failure.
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
    // toXml sets only the entry count and the passwords left out, so the path stored above
    // survives.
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

// Must run on the thread the devices are to live in. Each outcome has its own early return, and
// the model is touched only after a complete read and a committed transaction.
DeviceListFile::ImportReport DeviceListFile::importDevices(const QString &path,
                                                           LUDevicesModel *model)
{
    if (!model || !hasDeviceRight()) {
        ImportReport report;
        report.error = languageText(TextNoRight);
        return report;
    }
    ImportJob job;
    job.path = path;
    // Collected before the reading starts, so that the other thread has no need to touch the
    // model.
    for (const LUDevice *device : model->devices()) {
        job.names.insert(device->Name);
        job.addresses.insert(addressKey(device->Address, device->Port));
    }
    // Taken here because inside the lambda the current thread would be the reading one.
    job.home = QThread::currentThread();
    runWithProgress(languageText(TextReading), languageText(TextCancel),
                    [&job](ProgressShare &progress) {
                        job.progress = &progress;
                        readAndStore(job);
                    });
    ImportReport &report = job.report;
    if (!job.fileError.isEmpty()) {
        UserPrompt::tell(
            languageText(TextNotRead).arg(QDir::toNativeSeparators(path), job.fileError));
        return report;
    }
    // Tested before report.read, which is also false after a cancel while parsing; otherwise the
    // user would be told that the file is not a list. A cancel gives no message.
    if (report.cancelled)
        return report;
    if (!report.read) {
        UserPrompt::tell(languageText(TextNotAList).arg(QDir::toNativeSeparators(path)));
        return report;
    }
    if (!job.storeError.isEmpty()) {
        UserPrompt::tell(languageText(TextNotStored).arg(job.storeError));
        return report;
    }
    QList<LUDevice *> stored;
    stored.reserve(qsizetype(job.devices.size()));
    for (const auto &device : job.devices)
        stored.append(device.get());
    // The rows are already in the database, so the model is given the devices as stored ones.
    // Should it decline, the unique pointers keep ownership and delete the objects, and added
    // stays 0.
    if (model->adoptStored(stored)) {
        for (auto &device : job.devices)
            device.release(); // the model owns it now
        report.added = int(stored.size());
    }
    // Both messages can appear after one import, since an unreadable password does not refuse its
    // entry.
    if (!report.passwordsUnreadable.isEmpty())
        UserPrompt::tell(languageText(TextPasswordsUnreadable)
                             .arg(report.passwordsUnreadable.join(QStringLiteral(", "))));
    if (report.refused > 0)
        UserPrompt::tell(
            languageText(TextRefused).arg(report.refused).arg(report.entries).arg(report.firstRefusal));
    return report;
}

// Returns an empty text when the dialog is cancelled or nothing is chosen, which importAsked takes
// as a reason to stop.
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

// A cancelled choice returns a default report without any message, with neither read nor cancelled
// set by the import.
DeviceListFile::ImportReport DeviceListFile::importAsked(LUDevicesModel *model, QWidget *parent)
{
    const QString path = askImportPath(parent);
    if (path.isEmpty())
        return ImportReport();
    return importDevices(path, model);
}
