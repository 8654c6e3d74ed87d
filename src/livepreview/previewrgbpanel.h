#pragma once

#include <QFrame>

class PreviewVideoFrame;
class QLabel;
class QPushButton;
class QSlider;
class QSpinBox;

// The popup with which the user sets the colour of the selected window's
// channel. Any change asks at once for the values to be sent; the control
// bar manager carries the requests out.
class PreviewRgbPanel : public QFrame
{
    Q_OBJECT
public:
    enum Row { Colour, Brightness, Contrast, Saturation, Sharpness, RowCount };

    explicit PreviewRgbPanel(QWidget *parent = nullptr);

    PreviewVideoFrame *frame = nullptr;

    // Maxima by the device kind of the frame's channel, then the values;
    // emits no request.
    void setValues(quint8 colour, quint8 brightness, quint8 contrast, quint8 saturation,
                   quint8 sharpness, quint8 rangeMode);
    void values(quint8 &colour, quint8 &brightness, quint8 &contrast, quint8 &saturation,
                quint8 &sharpness) const;
    void setInfo(const QString &text);
    QSlider *slider(Row row) const { return m_sliders[row]; }
    QSpinBox *spinBox(Row row) const { return m_spinBoxes[row]; }

signals:
    void refreshRgbRequest();
    void resetRgbRequest();

private:
    QSlider *m_sliders[RowCount];
    QSpinBox *m_spinBoxes[RowCount];
    QLabel *m_info;
    QPushButton *m_refresh;
    QPushButton *m_default;
};
