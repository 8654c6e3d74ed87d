/*
 * A popup panel with five rows, each an icon, a slider and a spin box kept at the same value,
 * above an info line and the buttons. It talks to no device itself: a changed slider emits
 * refreshRgbRequest, the default button emits resetRgbRequest, and the owner answers by calling
 * values or setValues. setValues loads numbers without emitting a request, which keeps loading and
 * writing from feeding each other.
 */
#include "livepreview/previewrgbpanel.h"

#include "livepreview/previewvideoframe.h"

#include "core/iconpath.h"
#include "core/languagetable.h"
#include "data/lugroupchannel.h"
#include "device/ludevice.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

struct RowForm
{
    const char *layout, *button, *slider, *spinBox, *icon;
    int buttonTip, sliderTip; // 0: none in the language file
};
// The order of the rows has to match the array in setValues and the indices used in values, or a
// number would land on the wrong slider.
const RowForm Rows[PreviewRgbPanel::RowCount] = {
    {"horizontalLayout", "mColorIconBtn", "mColorSlider", "mColorSpinBox", "rgb-color", 404, 405},
    {"horizontalLayout_2", "mBrightnessIconBtn", "mBrightnessSlider", "mBrightnessSpinBox",
     "rgb-brightness", 406, 407},
    {"horizontalLayout_3", "mContrastIconBtn", "mContrastSlider", "mContrastSpinBox",
     "rgb-contrast", 408, 409},
    {"horizontalLayout_4", "mSaturationIconBtn", "mSaturationSlider", "mSaturationSpinbox",
     "rgb-saturation", 410, 411},
    {"horizontalLayout_6", "mSharpnessIconBtn", "mSharpnessSlider", "mSharpnessSpinbox",
     "rgb-brightness", 0, 0},
};
// The upper limit until setValues finds a device that asks for another.
constexpr int DefaultMaximum = 63;

} // namespace

// As a Qt::Popup window the panel closes when the user clicks outside it.
PreviewRgbPanel::PreviewRgbPanel(QWidget *parent) : QFrame(parent, Qt::Popup)
{
    setObjectName(QStringLiteral("PreviewRgbPanel"));
    resize(253, 205);
    auto *column = new QVBoxLayout(this);
    column->setObjectName(QStringLiteral("verticalLayout"));
    for (int r = 0; r < RowCount; ++r) {
        const RowForm &form = Rows[r];
        auto *row = new QHBoxLayout;
        row->setObjectName(QLatin1String(form.layout));
        auto *button = new QToolButton(this);
        button->setObjectName(QStringLiteral("rgbIconButton"));
        button->setAccessibleName(QLatin1String(form.button));
        button->setFixedSize(20, 20);
        button->setIcon(QIcon(iconPath(QLatin1String(form.icon))));
        auto *slider = new QSlider(Qt::Horizontal, this);
        slider->setObjectName(QStringLiteral("rgbSlider"));
        slider->setAccessibleName(QLatin1String(form.slider));
        slider->setFixedHeight(20);
        slider->setMaximum(DefaultMaximum);
        auto *spin = new QSpinBox(this);
        spin->setObjectName(QLatin1String(form.spinBox));
        spin->setFixedSize(42, 20);
        spin->setMaximum(DefaultMaximum);
        // The sharpness row has 0 for its tips and gets none.
        if (form.buttonTip) {
            button->setToolTip(languageText(form.buttonTip));
            slider->setToolTip(languageText(form.sliderTip));
        }
        // The two controls drive each other without looping, because setValue with an unchanged
        // value emits nothing. The refresh request hangs on the slider alone, so a change in
        // either control sends it once. It is connected last, so the spin box already agrees when
        // the request goes out.
        connect(slider, &QSlider::valueChanged, spin, &QSpinBox::setValue);
        connect(spin, &QSpinBox::valueChanged, slider, &QSlider::setValue);
        connect(slider, &QSlider::valueChanged, this, &PreviewRgbPanel::refreshRgbRequest);
        row->addWidget(button);
        row->addWidget(slider);
        row->addWidget(spin);
        column->addLayout(row);
        m_sliders[r] = slider;
        m_spinBoxes[r] = spin;
    }
    m_info = new QLabel(languageText(412), this);
    m_info->setObjectName(QStringLiteral("rgbInfoLabel"));
    column->addWidget(m_info);
    auto *buttons = new QHBoxLayout;
    buttons->setObjectName(QStringLiteral("horizontalLayout_5"));
    m_refresh = new QPushButton(languageText(414), this);
    m_refresh->setObjectName(QStringLiteral("pushbutton"));
    m_refresh->setToolTip(languageText(413));
    m_refresh->setFixedHeight(22);
    // Kept hidden, as each slider change already sends the same request.
    m_refresh->hide();
    m_default = new QPushButton(languageText(416), this);
    m_default->setObjectName(QStringLiteral("pushbutton"));
    m_default->setToolTip(languageText(415));
    m_default->setFixedHeight(22);
    buttons->addStretch();
    buttons->addWidget(m_refresh);
    buttons->addStretch();
    buttons->addWidget(m_default);
    column->addLayout(buttons);
    connect(m_refresh, &QPushButton::clicked, this, &PreviewRgbPanel::refreshRgbRequest);
    connect(m_default, &QPushButton::clicked, this, &PreviewRgbPanel::resetRgbRequest);
}

// Picks the upper limit from the device type, then loads the values. Type 6 also depends on
// rangeMode: 1 gives 255, 2 and 3 give 100, anything else 63. When there is no device or its type
// is not listed, maximum stays 0 and the present limits are kept.
void PreviewRgbPanel::setValues(quint8 colour, quint8 brightness, quint8 contrast,
                                quint8 saturation, quint8 sharpness, quint8 rangeMode)
{
    int maximum = 0;
    const LUGroupChannel *channel = frame ? frame->channel() : nullptr;
    const LUDevice *device = channel ? channel->realDevice.data() : nullptr;
    if (device) {
        switch (device->deviceType) {
        case 6: maximum = rangeMode == 1 ? 255 : (rangeMode == 2 || rangeMode == 3) ? 100 : 63; break;
        case 3: maximum = 255; break;
        case 0: maximum = 63; break;
        default: break;
        }
    }
    const quint8 values[RowCount] = {colour, brightness, contrast, saturation, sharpness};
    for (int r = 0; r < RowCount; ++r) {
        // Blocked so that loading is not taken for a user's change. This also cuts the link
        // between slider and spin box, which is why both are set by hand below.
        const QSignalBlocker blockSlider(m_sliders[r]);
        const QSignalBlocker blockSpin(m_spinBoxes[r]);
        // The limit goes first because Qt cuts a value to the range in force. A value of 80 set
        // under a limit of 63 would end as 63, even if the limit then rose to 100.
        if (maximum) {
            m_sliders[r]->setMaximum(maximum);
            m_spinBoxes[r]->setMaximum(maximum);
        }
        m_sliders[r]->setValue(values[r]);
        m_spinBoxes[r]->setValue(values[r]);
    }
}

// Reads the sliders only, as the spin boxes hold the same numbers. The limits set here never
// exceed 255, so the casts lose nothing.
void PreviewRgbPanel::values(quint8 &colour, quint8 &brightness, quint8 &contrast,
                             quint8 &saturation, quint8 &sharpness) const
{
    colour = quint8(m_sliders[Colour]->value());
    brightness = quint8(m_sliders[Brightness]->value());
    contrast = quint8(m_sliders[Contrast]->value());
    saturation = quint8(m_sliders[Saturation]->value());
    sharpness = quint8(m_sliders[Sharpness]->value());
}

void PreviewRgbPanel::setInfo(const QString &text)
{
    m_info->setText(text);
    // Paints at once without waiting for the event loop, so the text shows even if the caller goes
    // straight on to a slow device call.
    m_info->repaint();
}
