#pragma once

#include "remoteconfig/framework/fieldform.h"
#include "remoteconfig/framework/paramdlg.h"

#include <QByteArray>

#include <array>

class ComboBox;
class LineEdit;
class QLabel;

// The device's own network settings (page 6, parameter 511): mode,
// addresses, ports and the texts of modes 1 and 3. The block is kept as
// read, so bytes the page does not show go back as the device sent them.
// Ports above 65535 and addresses that are not four numbers of 0 to 255
// are refused, never stored cut or guessed.
class NetworkPage : public ParamDlg
{
    Q_OBJECT
public:
    static constexpr int RowCount = 16;
    using RowTable = std::array<quint8, RowCount>;

    explicit NetworkPage(QWidget *parent = nullptr);

    int setParam() override;
    void initPage() override;

    const QByteArray &block() const { return m_block; }
    bool fourthMode() const { return m_fourthMode; }

public slots:
    void doChannelComboBoxMode();
    void OnEnChangeEditPort() {}

private:
    enum Address { DeviceAddress, Mask, Gateway, Dns1, Dns2, AddressCount };

    int readValues(bool defaults) override;
    void show(const QByteArray &block);
    int selectedMode() const;
    void setRowShown(int row, bool shown);
    void setRowEnabled(int row, bool enabled);
    LineEdit *addressEdit(Address a) const { return m_addresses[size_t(a)]; }

    ComboBox *m_mode;
    ComboBox *m_optionA;
    ComboBox *m_optionB;
    std::array<LineEdit *, AddressCount> m_addresses{};
    std::array<QLabel *, RowCount> m_labels{};
    std::array<QWidget *, RowCount> m_controls{};
    RowTable m_modes02{};
    RowTable m_mode1{};
    RowTable m_mode3{};
    RemoteConfig::FieldForm m_form;
    QByteArray m_block;
    bool m_loaded = false;
    bool m_fourthMode = false;
    bool m_optionBShown = false; // the edition shows and writes option B
    bool m_fixedPorts = false;   // the edition fixes media and web ports
};
