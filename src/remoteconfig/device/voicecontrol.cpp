/*
 * Shows the voice control record on a form and fits its lists to the device family. The
 * constructor ties the controls to record fields through form(); initPage then fills the lists,
 * because their texts depend on familyFlag(). A change of codec rebuilds the bit-rate list, and
 * the voice check box enables the two numbered lists. Positions follow the order of the items, so
 * reordering a list changes what a position means.
 */
#include "voicecontrol.h"

#include "remoteconfig/framework/paramwidgets.h"

#include "core/languagetable.h"
#include "device/configrecords.h"

#include <QLabel>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <cstddef>

using namespace RemoteConfig;

namespace {

ComboBox *list(const char *name)
{
    return formCombo(name, 180);
}

const QStringList Rates = {"16k", "24k", "32k", "40k"};

} // namespace

VoiceControl::VoiceControl(QWidget *parent)
    : RecordPage({.paramId = DODIV_PARAM_VOICE,
                  .size = int(sizeof(VoiceControlRecord)),
                  .disableOnFailure = false},
                 parent),
      m_voice(new CheckBox(this)), m_choice1986(list("choice1986")),
      m_choice1987(list("choice1987")), m_codec(list("codec")), m_bitRate(list("bitRate"))
{
    infoLabel()->setText(languageText(1985));
    m_voice->setText(languageText(1988));
    m_voice->setObjectName(QStringLiteral("voiceCtrl"));
    auto *layout = infoColumn(10);
    layout->addWidget(m_voice);
    layout->addSpacing(10);
    addRow(layout, languageText(1986), m_choice1986, 100);
    layout->addSpacing(10);
    addRow(layout, languageText(1987), m_choice1987, 100);
    layout->addSpacing(10);
    addRow(layout, languageText(1960), m_codec, 100);
    layout->addSpacing(10);
    m_bitRateRow = addRow(layout, languageText(2143), m_bitRate, 100);
    layout->addStretch();

    // In this order, so the codec rule has run before the rate loads.
    form().addFlag(m_voice, offsetof(VoiceControlRecord, voice_ctrl));
    form().addList(m_choice1986, offsetof(VoiceControlRecord, choice1986));
    form().addList(m_choice1987, offsetof(VoiceControlRecord, choice1987));
    form().addList(m_codec, offsetof(VoiceControlRecord, codec));
    form().addList(m_bitRate, offsetof(VoiceControlRecord, bit_rate));
    connect(m_voice, &QCheckBox::clicked, this, &VoiceControl::OnVoiceCtrlClicked);
    connect(m_codec, &QComboBox::currentIndexChanged, this, &VoiceControl::OnAudioCodeTypeChanged);
}

void VoiceControl::initPage()
{
    for (ComboBox *box : {m_choice1986, m_choice1987}) {
        box->clear();
        for (int i = 0; i <= 10; ++i)
            box->addItem(QString::number(i));
        box->setCurrentIndex(0);
    }
    m_bitRate->clear();
    m_bitRate->addItems(Rates);
    m_bitRate->setCurrentIndex(0);
    m_bitRateRow->setVisible(!familyFlag());
    m_codec->clear();
    // Position 1 is G711U for the family and G.711A for the others, so a codec position has no
    // meaning without familyFlag().
    if (familyFlag())
        m_codec->addItems(
            {"G711A", "G711U", "ADPCM", "G726 16k", "G726 24k", "G726 32k", "G726 40k"});
    else
        m_codec->addItems({"G.711U", "G.711A", "G726"});
    m_codec->setCurrentIndex(0);
    OnAudioCodeTypeChanged();
}

void VoiceControl::OnVoiceCtrlClicked()
{
    m_choice1986->setEnabled(m_voice->isChecked());
    m_choice1987->setEnabled(m_voice->isChecked());
}

// Outside the family, positions 0 and 1 are the two G.711 codecs: the list gets a fifth entry,
// 64k, which is selected as position 4 and locked. With G726 at position 2 the list holds the four
// rates, starts at 16k and is open to the user. Family devices return early, as their bit-rate row
// is hidden.
void VoiceControl::OnAudioCodeTypeChanged()
{
    if (familyFlag())
        return;
    const QSignalBlocker blocker(m_bitRate);
    m_bitRate->clear();
    const bool g711 = m_codec->currentIndex() == 0 || m_codec->currentIndex() == 1;
    m_bitRate->addItems(Rates);
    if (g711)
        m_bitRate->addItem(QStringLiteral("64k"));
    m_bitRate->setCurrentIndex(g711 ? 4 : 0);
    m_bitRate->setEnabled(!g711);
}

void VoiceControl::showRecord()
{
    // setChecked does not emit clicked, so a loaded record has to set the enabled state of the two
    // lists here.
    OnVoiceCtrlClicked();
}
