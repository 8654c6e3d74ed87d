#pragma once

#include "remoteconfig/framework/paramdlg.h"

#include <QByteArray>
#include <QList>

class QTableWidget;

// A read-only table of what a recorder reports of each channel, one row
// per reported channel: the elements of one per-channel parameter in the
// order they arrive, element p belonging to channel p. Nothing is ever
// written; Save and Default do nothing.
class ChannelStatusTable : public ParamDlg
{
    Q_OBJECT
public:
    struct Shape
    {
        int paramId = 0;
        int recordSize = 0;
        int infoText = 0;
        QList<int> headers; // text ids; 0: the header is given apart
    };

    ChannelStatusTable(const Shape &shape, QWidget *parent);

    void initPage() override;
    int getParam() override;
    int getDefaultParam() override { return 0; }
    int setParam() override { return 0; }

    QTableWidget *table() const { return m_table; }
    const QList<QByteArray> &records() const { return m_records; }
    // "CH" and the number for analog channels, "IP" before it for the IP
    // channels, numbered from 1 after the analog ones.
    static QString channelName(int position, int analogChannels);

protected:
    // The texts of one record's row.
    virtual QStringList rowTexts(const QByteArray &record, int position,
                                 int analogChannels) const = 0;
    // Column widths and headers the page sets apart.
    virtual void shapeColumns() {}

private:
    void fillTable();

    Shape m_shape;
    QList<QByteArray> m_records;
    QTableWidget *m_table;
};

// The recording of each channel (page 52, parameter 702).
class RecordInfo : public ChannelStatusTable
{
    Q_OBJECT
public:
    explicit RecordInfo(QWidget *parent = nullptr);

protected:
    QStringList rowTexts(const QByteArray &record, int position, int analogChannels) const override;
    void shapeColumns() override;
};

// Each channel's name, state and streams (page 53, parameter 701).
class ChannelInfo : public ChannelStatusTable
{
    Q_OBJECT
public:
    explicit ChannelInfo(QWidget *parent = nullptr);

protected:
    QStringList rowTexts(const QByteArray &record, int position, int analogChannels) const override;
    void shapeColumns() override;
};
