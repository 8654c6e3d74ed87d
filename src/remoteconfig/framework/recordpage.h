#pragma once

// A page that edits one record of one parameter through a field form: the
// query fills the form, Save writes the record back with the form's bytes.
// The record stays as last read (or written) between the two, so bytes the
// page does not interpret return as the device sent them. After a failed
// query Save refuses the page and sends nothing: the record would be the
// zeroes or the stale values of an earlier read.

#include "fieldform.h"
#include "paramdlg.h"

#include <QByteArray>

class QHBoxLayout;
class QLabel;
class QVBoxLayout;

class RecordPage : public ParamDlg
{
    Q_OBJECT
public:
    struct Exchange
    {
        enum Carrier { Head, Element };
        enum Form { Callback, Buffer }; // DevQueryParam or DevQueryParamEx
        enum Condition { NoCondition, AllChannels, OwnRecord };

        int paramId = 0;
        int size = 0;
        Carrier carrier = Head;
        Form form = Callback;
        Condition condition = AllChannels;
        bool disableOnFailure = true;
        // The size field as read goes back unchanged (else the page writes
        // its own size before each write).
        bool keepSize = false;
    };

    RecordPage(const Exchange &exchange, QWidget *parent);

    int getParam() override;
    // No page of this kind reads factory values: the Default button leaves
    // it unchanged.
    int getDefaultParam() override { return 0; }
    int setParam() override;

    const QByteArray &record() const { return m_record; }
    bool loaded() const { return m_loaded; }

protected:
    RemoteConfig::FieldForm &form() { return m_form; }
    // After the form showed a freshly read record.
    virtual void showRecord() {}
    // The page's own refusals before anything is written; false: refused
    // (the page has told the user).
    virtual bool acceptSave() { return true; }
    // The record a write starts from (the record as read).
    virtual QByteArray writeBase() const { return m_record; }
    // The page's own bytes after the form's.
    virtual void finishRecord(QByteArray *record) const { Q_UNUSED(record); }
    // A record the page read itself (factory values) becomes the record as
    // read: the form and the page show it, and Save writes from it.
    void adoptRecord(const QByteArray &record);

    // A labelled row: [indent, label, gap, control, stretch] in a widget of
    // its own, so a page hides the row with one call.
    QWidget *addRow(QVBoxLayout *layout, const QString &label, QWidget *control, int labelWidth,
                    int indent = 10, int gap = 10);
    // Shows a message in the window's confirm box; true when answered Yes.
    bool tell(const QString &message);

private:
    int query(QByteArray *out);

    Exchange m_exchange;
    RemoteConfig::FieldForm m_form;
    QByteArray m_record;
    bool m_loaded = false;
};
