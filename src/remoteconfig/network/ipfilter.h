#pragma once

#include "remoteconfig/framework/paramdlg.h"

#include <QByteArray>
#include <QList>

class ComboBox;
class QPushButton;
class QTableWidget;
class QTableWidgetItem;

// The camera's IP address filter (page 38, parameter 547): a mode and at
// most 32 addresses, each with its own check box. Every entry the device
// sends is listed, a 0.0.0.0 one too, so a save loses none; an address
// that is not four numbers of 0 to 255 is refused, never stored cut.
class IPFilter : public ParamDlg
{
    Q_OBJECT
public:
    static constexpr int MaxEntries = 32;

    explicit IPFilter(QWidget *parent = nullptr);

    void initPage() override;
    int getParam() override;
    // The device offers no factory list: Default leaves the page as it is.
    int getDefaultParam() override { return 0; }
    int setParam() override;

    QTableWidget *table() const { return m_table; }
    int rowCount() const { return m_rowCount; }

public slots:
    void OnBtnAddClicked();
    void OnBtnDelClicked();
    void OnTableItemChanged(QTableWidgetItem *item);

private:
    void fillTable();
    void addRow(int row, const QString &address, bool enabled);

    ComboBox *m_mode;
    QPushButton *m_add;
    QPushButton *m_delete;
    QTableWidget *m_table;
    QByteArray m_head;
    QList<QByteArray> m_entries;
    int m_rowCount = 0;
    bool m_loaded = false;
};
