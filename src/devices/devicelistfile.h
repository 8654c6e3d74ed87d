#pragma once

#include "core/inputbounds.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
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
        // The file was opened and is a well-formed device list.
        bool read = false;
        bool cancelled = false;
        int entries = 0;  // child elements of the root
        int added = 0;    // stored by the devices model
        // Entries skipped: duplicates of a listed device or of an earlier
        // entry (address and port, or name), no name or address, a bad
        // media port, an element that is no device entry.
        int refused = 0;
        int badPorts = 0; // of those, media port outside 0-65535
        // Why the first refused entry was skipped.
        QString firstRefusal;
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
    // Told the share of the bytes read (0-100) now and then; false stops
    // the reading (report->cancelled).
    using Progress = std::function<bool(int percent)>;
    // The most attributes an element may carry (core/inputbounds.h).
    static constexpr int MaxAttributes = InputBounds::MaxAttributes;

    // New, unstored devices for the entries of a file's bytes, in document
    // order; entries that cannot be devices are refused in the report.
    // Malformed XML, another root than a device list's or an element with
    // more than MaxAttributes gives none and report->read false. Runs on
    // any thread; the devices belong to the calling one.
    static std::vector<std::unique_ptr<LUDevice>> fromXml(const QByteArray &xml,
                                                          ImportReport *report = nullptr,
                                                          const Progress &progress = {});

    // The page's export: checks the device right, writes the file for the
    // devices with the groups model's groups (atomically, mode 0600), then
    // tells the user where it lies and that it holds passwords, or why it
    // failed.
    static ExportReport exportDevices(const QList<LUDevice *> &devices,
                                      const QString &path = defaultPath());
    // The page's import of a chosen file: checks the device right, then
    // reads the file on a thread of its own behind a progress dialog with
    // Cancel, skips the entries that are already listed or repeated, and
    // stores the rest in one transaction: all of them or, when that fails,
    // none. The model takes them and logs them in paced as at start-up.
    // Tells about unreadable files, unreadable passwords, a failed store,
    // and in one message the skipped entries with the first reason.
    static ImportReport importDevices(const QString &path, LUDevicesModel *model);
    // Asks for an XML file in the home folder (file chooser inside a
    // Dialog_Base); empty when cancelled.
    static QString askImportPath(QWidget *parent = nullptr);
    // askImportPath, then importDevices; a cancel does nothing (read false,
    // no message).
    static ImportReport importAsked(LUDevicesModel *model, QWidget *parent = nullptr);
};
