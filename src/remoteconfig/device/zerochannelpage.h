#pragma once

#include "remoteconfig/framework/recordpage.h"

#include <array>

class ComboBox;
class GroupBox;
class QFrame;
class QGridLayout;
class QLabel;
class QPushButton;

// The zero channel (page 51, parameter 601): one extra stream that shows
// several channels in a split screen. Its switch, frame rate, bit rate and
// mode, the split layout with its switch time, and the channel of each of
// the 32 view cells, chosen in a small picture of the split screen that is
// paged with Previous and Next. Switching it on or off corrects the
// device's channel count in the client's device list.
class ZeroChannelPage : public RecordPage
{
    Q_OBJECT
public:
    static constexpr int Cells = 32;
    static constexpr int Fillers = 10;

    explicit ZeroChannelPage(QWidget *parent = nullptr);

    void initPage() override;
    // Factory values through the buffer form of the request: the callback
    // form never filled the record.
    int getDefaultParam() override;
    int setParam() override;

    // The bit-rate values in Kbps, by table index.
    static const std::array<int, 23> &bitRates();
    // First and last table index offered for frame rates 1 to 6.
    static std::pair<int, int> bitRateRange(int frameRate);
    // Cells per view page and the grid's side for a split mode (0 to 5).
    static int cellsPerPage(int splitMode);
    static int gridSize(int splitMode);

    int viewPage() const { return m_viewPage; }
    ComboBox *cellList(int cell) const { return m_cellLists[size_t(cell)]; }
    QFrame *cellFrame(int cell) const { return m_cells[size_t(cell)]; }
    // The grid position of a cell on the shown view page, or (-1, -1).
    QPoint cellPosition(int cell) const;

public slots:
    void onChangedSpliteScreen(int mode);
    void onPreviousPage();
    void onNextPage();
    void onChangedFPS(int position);
    void onChangedChlOrder(int position);

protected:
    void showRecord() override;
    void finishRecord(QByteArray *record) const override;

private:
    void fillBitRates(int framePosition);
    void clearPicture();
    void layOut(int viewPage);

    GroupBox *m_enable;
    ComboBox *m_mode;
    ComboBox *m_bitRate;
    ComboBox *m_frameRate;
    ComboBox *m_split;
    ComboBox *m_switch;
    QFrame *m_picture;
    QGridLayout *m_grid;
    QPushButton *m_previous;
    QPushButton *m_next;
    std::array<QFrame *, Cells> m_cells{};
    std::array<ComboBox *, Cells> m_cellLists{};
    std::array<QFrame *, Fillers> m_fillers{};
    int m_currentSplit = -1;
    int m_viewPage = 0;
    int m_channels = 0;
};
