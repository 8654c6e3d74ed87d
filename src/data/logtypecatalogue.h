#pragma once

#include <QList>
#include <QString>
#include <QStringList>

enum LogKind : int {
    LogKindAlarm = 0,
    LogKindOperation = 1,
    LogKindSystem = 2,
};

// The type code that stands for all types of a kind: one above its
// highest real type. A search with it has no type condition.
constexpr int AlarmLogAllTypes = 13;
constexpr int OperationLogAllTypes = 18;
constexpr int SystemLogAllTypes = 5;

// Bits of a catalogue entry's filter mask: which tree filters apply.
enum LogFilterBit : quint8 {
    LogFilterGroup = 1,
    LogFilterGroupDevice = 2,
    LogFilterGroupChannel = 4,
};

struct LogTypeEntry
{
    int code;
    QString text;
    quint8 mask;
};

// The log types the log search offers, per kind, in the order of the type
// combo box; a combo index is a catalogue index.
class LogTypeCatalogue
{
public:
    // Built on first use; the first use belongs to the GUI thread, since
    // the texts are taken from the language table then.
    static LogTypeCatalogue *instance();

    QStringList logTypeNames(int kind) const;
    // Filter mask of an entry; 0 for an unknown kind or index.
    quint8 logTypeCode(int kind, int index) const;
    // LogType code of an entry; -1 (no row has it) for an unknown one.
    int typeCodeAt(int kind, int index) const;
    const QList<LogTypeEntry> &entries(int kind) const;

private:
    LogTypeCatalogue();

    QList<LogTypeEntry> m_lists[3];
};

// A trusted device certificate is logged as a device-management entry
// (type 1) of its own action, with the certificate's SHA-256 fingerprint as
// the entry's comment; its text names that fingerprint.
constexpr int OperationDeviceType = 1;
constexpr int OperationTrustCertificate = 6;
constexpr bool isTrustCertificateEntry(int type, quint32 content)
{
    return type == OperationDeviceType && content == OperationTrustCertificate;
}

// Language ids of the display text of a stored row; -1 when the type (and,
// for operations, the action) has no text.
int systemLogTextId(int type);
int alarmLogTextId(int type);
int operationLogTextId(int type, quint32 content);
