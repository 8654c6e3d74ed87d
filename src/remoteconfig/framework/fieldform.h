#pragma once

// The controls of a page bound to the bytes of its record. Load fills each
// control from its bytes; store writes back only the bytes of the rows, so
// whatever the page does not interpret goes back as the device sent it.
// Values the form cannot show (a list byte beyond the items, a text or
// number the user left as loaded) keep their bytes as read until the user
// chooses otherwise. A value the record cannot hold is refused, never cut.

#include <QByteArray>
#include <QString>

#include <vector>

class QAbstractButton;
class QComboBox;
class QLineEdit;
class QWidget;
class LineEdit;

namespace RemoteConfig {

// A byte of a record, 0 beyond it; a byte written where the record has it.
inline quint8 recordByte(const QByteArray &record, int offset)
{
    return offset >= 0 && offset < record.size() ? quint8(record.at(offset)) : 0;
}
inline void setRecordByte(QByteArray &record, int offset, int value)
{
    if (offset >= 0 && offset < record.size())
        record[offset] = char(quint8(value));
}

enum class TextCoding { Ascii, Latin1, Utf8 };

struct FieldRow
{
    enum Coding { ListIndex, Flag, Decimal, Text };

    QWidget *control = nullptr;
    int offset = 0;
    int width = 1; // bytes: 1, 2 or 4 for numbers, the field for texts
    Coding coding = ListIndex;
    qint64 min = 0; // Decimal
    qint64 max = 0;
    TextCoding text = TextCoding::Ascii;
};

class FieldForm
{
public:
    // A combo whose row is the stored number.
    void addList(QComboBox *box, int offset, int width = 1);
    // A check box: any non-zero value loads checked; written 1 or 0.
    void addFlag(QAbstractButton *box, int offset, int width = 1);
    // A signed little-endian number in decimal, with its range (validator
    // and refusal). An empty edit is written as 0.
    void addDecimal(QLineEdit *edit, int offset, int width, qint64 min, qint64 max);
    // A NUL-terminated text; the edit's byte limit leaves room for the NUL.
    void addText(LineEdit *edit, int offset, int width, TextCoding coding);

    void load(const QByteArray &record);
    // The first control whose value the record cannot hold, with the reason
    // as its tool tip; null when every row fits.
    QWidget *refusal() const;
    // Writes the rows into record; rows the user left as loaded copy their
    // bytes from asRead (the record as last read).
    void store(QByteArray *record, const QByteArray &asRead) const;
    // After a write the device took: what the controls show is the record.
    void markStored();

    const std::vector<FieldRow> &rows() const { return m_rows; }

    // The pieces, for the rules pages add of their own.
    static qint64 readNumber(const QByteArray &record, int offset, int width);
    static void writeNumber(QByteArray *record, int offset, int width, qint64 value);
    // The text up to its first NUL, or the whole field when it has none.
    static QString readText(const QByteArray &record, int offset, int width, TextCoding coding);
    // Why a text does not fit its field, or empty.
    static QString textRefusal(const QString &text, int width, TextCoding coding);
    static QByteArray encode(const QString &text, TextCoding coding);
    // Four dot-separated numbers of 0 to 255 each (leading zeros allowed).
    static bool isDottedAddress(const QString &text);
    // The four bytes of such an address, first number first; an empty array
    // when the text is not one.
    static QByteArray dottedAddressBytes(const QString &text);
    // Marks a control refused: its tool tip gives the reason, shown at once.
    static void refuse(QWidget *control, const QString &reason);

private:
    bool unchanged(const FieldRow &row) const;
    QString currentText(const FieldRow &row) const;

    std::vector<FieldRow> m_rows;
    std::vector<QString> m_loaded; // per row, the text load showed
};

} // namespace RemoteConfig
