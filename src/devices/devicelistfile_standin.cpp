// Stand-in until the device list file's own implementation lands (branch
// devxml, devicelistfile.cpp): the import page's export and import buttons
// tell the user the file is not available and touch nothing. Delete this
// file when merging that implementation.
#include "devicelistfile.h"

#include "core/userprompt.h"

#include <QDir>

namespace {

const QString NotAvailable = QStringLiteral("The device list file is not available in this build.");

} // namespace

QString DeviceListFile::defaultPath()
{
    return QDir::homePath() + QStringLiteral("/Device.xml");
}

DeviceListFile::ExportReport DeviceListFile::exportDevices(const QList<LUDevice *> &,
                                                           const QString &path)
{
    UserPrompt::tell(NotAvailable);
    ExportReport report;
    report.path = path;
    report.error = NotAvailable;
    return report;
}

DeviceListFile::ImportReport DeviceListFile::importAsked(LUDevicesModel *, QWidget *)
{
    UserPrompt::tell(NotAvailable);
    ImportReport report;
    report.error = NotAvailable;
    return report;
}
