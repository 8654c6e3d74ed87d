#pragma once

#include "remoteconfig/framework/paramdlg.h"

#include <QByteArray>

#include <array>

class QFormLayout;
class QLabel;
class QLineEdit;

// The device information page (index 24): fifteen read-only rows from the
// device's description (parameter 502). Nothing is editable; Save All
// never selects it.
class InFoPage : public ParamDlg
{
    Q_OBJECT
public:
    static constexpr int RecordSize = 552;
    static constexpr int RowCount = 15;

    explicit InFoPage(QWidget *parent = nullptr);

    int getParam() override;
    int getDefaultParam() override { return 0; }
    int setParam() override;
    void initPage() override;

    // Row 1 to 15.
    QLineEdit *value(int row) const { return m_values.at(size_t(row - 1)); }
    QLabel *label(int row) const { return m_labels.at(size_t(row - 1)); }
    bool rowShown(int row) const { return !m_removed.at(size_t(row - 1)); }
    const QByteArray &record() const { return m_record; }

    // Row 15's rule: a non-empty text under 39 characters of letters,
    // digits and hyphens.
    static bool validRow15(const QString &text);

private:
    void removeRow(int row);

    QByteArray m_record;
    QFormLayout *m_form;
    std::array<QLabel *, RowCount> m_labels{};
    std::array<QLineEdit *, RowCount> m_values{};
    std::array<bool, RowCount> m_removed{};
};
