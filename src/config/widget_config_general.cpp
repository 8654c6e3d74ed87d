/*
 * Shows the stored general options and afterwards answers from its widgets alone. The language
 * list has one row for each bit set in the language mask and keeps the bit's value as the row's
 * data, so a row number is not a bit position. The log keeping time, in contrast, is its row
 * number. Options hidden in an edition still hold a state, which the getters report like the
 * others. restoreDefaults changes only the widgets, using fixed values and one edition flag.
 */
#include "widget_config_general.h"

#include "core/languagetable.h"
#include "core/settings.h"
#include "widgets/lucombobox.h"
#include "widgets/luitemdelegate.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

// This edition never resumes the live view; the choice is hidden.
constexpr int NoResumeLiveViewFlag = 23;
// Only this edition offers the automatic connection.
constexpr int AutoConnectChoiceFlag = 18;

namespace {
// Language text of each language bit position; 7 and 10 are two files of
// one language.
const int languageTextIds[] = {1577, 1573, 1598, 1580, 1600, 1601, 1581, 1586, 1579, 1588,
                               1586, 1835, 1597, 2134, 1587, 1596, 1574, 1585, 1592};

// The row is returned without a parent; the form layout that adds it takes it over.
QHBoxLayout *labelledRow(QLabel *label, QWidget *field)
{
    auto *row = new QHBoxLayout;
    row->addWidget(label);
    row->addWidget(field);
    return row;
}
} // namespace

// The settings pointer is kept for restoreDefaults, so the settings object must outlive the page.
Widget_Config_General::Widget_Config_General(QWidget *parent)
    : QWidget(parent), settings(Service::getSettings()),
      languagelabel(new QLabel(QStringLiteral("Language:"), this)),
      languagecomboBox(new LuComboBox(this)),
      viewlabel_2(new QLabel(QStringLiteral("Log Keeping Time:"), this)),
      logKTimecomboBox(new LuComboBox(this)),
      mEnMultiSound(
          new QCheckBox(QStringLiteral("Enable audio on multiple channels simultaneously"), this)),
      mAutoOpensound(new QCheckBox(QStringLiteral("Enable Auto-opensound"), this)),
      logincheckBox(new QCheckBox(QStringLiteral("Enable Auto-login"), this)),
      statuecheckBox(new QCheckBox(QStringLiteral("Resume Live View Status"), this)),
      autoLivecheckBox(new QCheckBox(QStringLiteral("Automatic connection to devices "), this))
{
    setObjectName(QStringLiteral("Widget_Config_General"));
    resize(363, 258);
    for (QLabel *label : {languagelabel, viewlabel_2})
        label->setFixedSize(154, 15);
    for (LuComboBox *box : {languagecomboBox, logKTimecomboBox})
        box->setFixedSize(165, 25);
    for (QCheckBox *box : {logincheckBox, statuecheckBox, autoLivecheckBox})
        box->setFixedSize(322, 20);

    auto *formLayout = new QFormLayout;
    formLayout->addRow(labelledRow(languagelabel, languagecomboBox));
    formLayout->addRow(labelledRow(viewlabel_2, logKTimecomboBox));
    auto *formLayout_2 = new QFormLayout;
    formLayout_2->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    for (QCheckBox *box :
         {mEnMultiSound, mAutoOpensound, logincheckBox, statuecheckBox, autoLivecheckBox})
        formLayout_2->addRow(box);
    auto *verticalLayout = new QVBoxLayout(this);
    verticalLayout->addLayout(formLayout);
    verticalLayout->addLayout(formLayout_2);
    verticalLayout->addSpacerItem(
        new QSpacerItem(20, 45, QSizePolicy::Minimum, QSizePolicy::Expanding));

    // With mask 5 the list gets bit 0 with data 1 and bit 2 with data 4; a current value of 4 then
    // selects row 1.
    const uint mask = settings->languageMask.value();
    const uint current = settings->languageCurrent.value();
    languagecomboBox->setItemDelegate(new LuItemDelegate(languagecomboBox));
    languagecomboBox->setIconSize(QSize(160, 18));
    languagecomboBox->clear();
    int selected = 0;
    // Covers all 32 bits of the mask; the unsigned 1u keeps the shift to bit 31 well defined.
    for (int b = 0; b < 32; ++b) {
        const uint bit = 1u << b;
        if (!(mask & bit))
            continue;
        languagecomboBox->addItem(QIcon(), languageName(b), bit);
        // The current value must equal a single listed bit. If it matches none, selected stays 0
        // and the first language is shown.
        if (bit == current)
            selected = languagecomboBox->count() - 1;
    }
    // An empty mask leaves no rows and no selection.
    languagecomboBox->setCurrentIndex(languagecomboBox->count() ? selected : -1);

    logKTimecomboBox->setItemDelegate(new LuItemDelegate(logKTimecomboBox));
    for (int id : {907, 908, 909})
        logKTimecomboBox->addItem(QIcon(), languageText(id));
    // A stored value outside the list leaves the box without a selection.
    const int keeping = settings->logKeepingTime.value();
    logKTimecomboBox->setCurrentIndex(keeping >= 0 && keeping < 3 ? keeping : -1);

    mEnMultiSound->setChecked(settings->multipleSounds.value());
    mAutoOpensound->setChecked(settings->autoOpenSound.value());
    logincheckBox->setChecked(settings->autoLogin.value());
    statuecheckBox->setChecked(settings->liveViewStatus.value());
    autoLivecheckBox->setChecked(settings->autoLive.value());
    // Hidden in every edition, yet it keeps the stored state, so isAutoOpenSoundChecked still
    // returns it.
    mAutoOpensound->hide();
    statuecheckBox->setVisible(!settings->editionFlag(NoResumeLiveViewFlag));
    autoLivecheckBox->setVisible(settings->editionFlag(AutoConnectChoiceFlag));

    // Connected after both boxes are filled, so filling them runs neither slot.
    connect(languagecomboBox, &QComboBox::currentTextChanged, this,
            &Widget_Config_General::Languageboxtip);
    connect(logKTimecomboBox, &QComboBox::currentTextChanged, this,
            &Widget_Config_General::LogKTimeboxtip);

    languagelabel->setText(languageText(900));
    viewlabel_2->setText(languageText(901));
    mEnMultiSound->setText(languageText(902));
    mAutoOpensound->setText(languageText(905));
    logincheckBox->setText(languageText(903));
    // Where the choice is hidden, its label text is not looked up.
    if (!settings->editionFlag(NoResumeLiveViewFlag))
        statuecheckBox->setText(languageText(904));
}

QString Widget_Config_General::languageName(int bit)
{
    const int count = int(sizeof(languageTextIds) / sizeof(languageTextIds[0]));
    // The table covers positions 0 to 18; any other position, such as 19, asks for text 0 instead
    // of reading past the end.
    return languageText(bit >= 0 && bit < count ? languageTextIds[bit] : 0);
}

// Returns the bit's value, not its position: 4 for bit 2. Without a selection the data is invalid
// and the result is 0.
uint Widget_Config_General::currentLanguageBit() const
{
    return languagecomboBox->currentData(Qt::UserRole).toUInt();
}

// Gives 0 to 2, or -1 when the stored value was outside the list and nothing has been chosen
// since.
int Widget_Config_General::logKeepingIndex() const
{
    return logKTimecomboBox->currentIndex();
}

bool Widget_Config_General::isMultiSoundChecked() const
{
    return mEnMultiSound->isChecked();
}

bool Widget_Config_General::isAutoOpenSoundChecked() const
{
    return mAutoOpensound->isChecked();
}

bool Widget_Config_General::isAutoLoginChecked() const
{
    return logincheckBox->isChecked();
}

bool Widget_Config_General::isResumeLiveViewChecked() const
{
    return statuecheckBox->isChecked();
}

bool Widget_Config_General::isAutoConnectChecked() const
{
    return autoLivecheckBox->isChecked();
}

// Changes only the check box; the stored option stays as it was.
void Widget_Config_General::setAutoLoginChecked(bool checked)
{
    logincheckBox->setChecked(checked);
}

void Widget_Config_General::restoreDefaults()
{
    // Rows were added from bit 0 upwards, so row 0 is the lowest bit in the mask, whichever
    // language that is.
    languagecomboBox->setCurrentIndex(languagecomboBox->count() ? 0 : -1);
    logKTimecomboBox->setCurrentIndex(0);
    mEnMultiSound->setChecked(false);
    mAutoOpensound->setChecked(false);
    logincheckBox->setChecked(false);
    autoLivecheckBox->setChecked(false);
    // Resuming the live view is on by default, except in the edition that hides the choice, where
    // it must stay off.
    statuecheckBox->setChecked(!settings->editionFlag(NoResumeLiveViewFlag));
}

// The text passed in is ignored; the tip repeats the box's current text, which may be wider than
// its fixed 165 pixels.
void Widget_Config_General::Languageboxtip(const QString &)
{
    languagecomboBox->setToolTip(languagecomboBox->currentText());
}

void Widget_Config_General::LogKTimeboxtip(const QString &)
{
    logKTimecomboBox->setToolTip(logKTimecomboBox->currentText());
}
