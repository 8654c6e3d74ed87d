#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class LUDevice;
class LUDevicesModel;
class LUGroup;
class QWidget;

// The device list file ("Device.xml"): carries the configured devices of
// one client to another, or back into the same one. An XML "tree" with one
// "NO" element per group device: name, address, media port, user, the
// password enciphered under the shared device-list key, and that group
// device's channel names (written for the reader's eyes, never read back).
//
// The file holds every device password in a form anyone with the shared key
// can read, so it is written with mode 0600 and the export says so. Both
// directions need the device right. Messages go through UserPrompt::tell;
// the written file's path also goes to the toast helper as a file link.
class DeviceListFile
{
public:
    struct ExportReport
    {
        bool written = false;
        QString path;
        int entries = 0;
        // Names of devices whose password is longer than the file can carry
        // (32 bytes); their entries have an empty password.
        QStringList passwordsLeftOut;
        // Why nothing was written; empty when written.
        QString error;
    };

    struct ImportReport
    {
        // The file was opened and is well-formed XML.
        bool read = false;
        int entries = 0;  // child elements of the root
        int added = 0;    // stored by the devices model
        int refused = 0;  // turned down by the model (duplicates)
        int badPorts = 0; // skipped: media port outside 0-65535
        // Names of devices whose cipher text did not decode; they are
        // added with an empty password.
        QStringList passwordsUnreadable;
        QString error;
    };

    // The user's home folder + "/Device.xml".
    static QString defaultPath();

    // The file's bytes for these devices (in this order), one entry per
    // group device of each, taken group by group in the groups' order. No
    // right check, no file, no message.
    static QByteArray toXml(const QList<LUDevice *> &devices, const QList<LUGroup *> &groups,
                            ExportReport *report = nullptr);
    // New, unstored devices for the entries of a file's bytes, in document
    // order. Malformed XML gives none and report->read false.
    static std::vector<std::unique_ptr<LUDevice>> fromXml(const QByteArray &xml,
                                                          ImportReport *report = nullptr);

    // The page's export: checks the device right, writes the file for the
    // devices with the groups model's groups (atomically, mode 0600), then
    // tells the user where it lies and that it holds passwords, or why it
    // failed.
    static ExportReport exportDevices(const QList<LUDevice *> &devices,
                                      const QString &path = defaultPath());
    // The page's import of a chosen file: checks the device right, reads
    // the file and hands its devices to the model, which stores those that
    // are new and starts their logins. Refused devices are freed. Tells
    // about unreadable files, unreadable passwords and skipped entries.
    static ImportReport importDevices(const QString &path, LUDevicesModel *model);
    // Asks for an XML file in the home folder (file chooser inside a
    // Dialog_Base); empty when cancelled.
    static QString askImportPath(QWidget *parent = nullptr);
    // askImportPath, then importDevices; a cancel does nothing (read false,
    // no message).
    static ImportReport importAsked(LUDevicesModel *model, QWidget *parent = nullptr);
};
