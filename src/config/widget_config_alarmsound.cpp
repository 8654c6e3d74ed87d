/*
 * Shows three rows, each with a label, a file box and a horn button that plays the box's file. The
 * constructor fills every box from the stored path, or from the default when that is empty, and
 * connects the buttons to slots that all end in playFirstEntry. The three slots share one player,
 * which is stopped before each new sound and again when the page goes away. The path getters and
 * restoreDefaults work on the boxes alone, so a caller has to fetch the paths and store them.
 */
#include "widget_config_alarmsound.h"

#include "core/iconpath.h"
#include "core/languagetable.h"
#include "core/settings.h"
#include "mediaui/alarmsoundplayer.h"
#include "widgets/lufilecombobox.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace {
// Leaves exactly one entry, so the current text and entry 0 are the same path afterwards.
void setOnlyEntry(LuFileComboBox *box, const QString &path)
{
    box->clear();
    box->addItem(path);
    box->setToolTip(path);
}

// An empty stored path counts as not set and gives way to the item's default.
QString storedOrDefault(const ConfigItem<QString> &item)
{
    const QString stored = item.value();
    return stored.isEmpty() ? item.defaultValue() : stored;
}
} // namespace

widget_config_alarmsound::widget_config_alarmsound(QWidget *parent)
    : QWidget(parent), sound_motionlabel(new QLabel(QStringLiteral("Motion Detection:"), this)),
      configsoundmotionBox(new LuFileComboBox), hornButton_1(new QPushButton),
      sound_videolabel(new QLabel(QStringLiteral("Video Exception:"), this)),
      configsoundvideoBox(new LuFileComboBox), hornButton_2(new QPushButton),
      sound_alarmlabel(new QLabel(QStringLiteral("Alarm Input:"), this)),
      configsoundalarmBox(new LuFileComboBox), hornButton_3(new QPushButton)
{
    setObjectName(QStringLiteral("widget_config_alarmsound"));
    resize(535, 286);
    Settings *settings = Service::getSettings();

    struct Row
    {
        QLabel *label;
        LuFileComboBox *box;
        QPushButton *horn;
        int y;
        // A reference into the shared settings, read while the constructor's loop runs.
        const ConfigItem<QString> &item;
        int labelText, chooserTitle;
    };
    const Row rows[] = {
        {sound_motionlabel, configsoundmotionBox, hornButton_1, 1, settings->motionSound, 1382,
         1387},
        {sound_videolabel, configsoundvideoBox, hornButton_2, 70, settings->videoExceptionSound,
         1383, 1388},
        {sound_alarmlabel, configsoundalarmBox, hornButton_3, 140, settings->alarmInputSound, 1384,
         1389},
    };
    // With y = 70 the label starts at 76 and the box row at 105. That row ends at 136, ten pixels
    // above the next label at 146.
    for (const Row &row : rows) {
        // Eight pixels in from the form's places, so the texts do not touch
        // the header frame above the page.
        row.label->setGeometry(1 + 8, row.y + 6, 111, 15);
        row.label->setMinimumSize(111, 15);
        auto *layoutWidget = new QWidget(this);
        layoutWidget->setGeometry(3 + 8, row.y + 6 + 29, 451, 31);
        auto *layout = new QHBoxLayout(layoutWidget);
        layout->setContentsMargins(0, 0, 0, 0);
        // The box and the button were made without a parent; adding them here hands them to
        // layoutWidget, which the page owns.
        layout->addWidget(row.box);
        layout->addWidget(row.horn);
        row.horn->setFixedSize(30, 25);
        // The theme's minimum button width would squeeze the file box.
        row.horn->setStyleSheet(QStringLiteral("QPushButton { min-width: 0px; padding: 0px; }"));
        row.horn->setIcon(QIcon(iconPath(QStringLiteral("config-horn"))));
        row.horn->setIconSize(QSize(18, 18));
        row.box->setFixedSize(420, 25);
        setOnlyEntry(row.box, storedOrDefault(row.item));
        row.box->setDialogTitle(languageText(row.chooserTitle));
        row.box->setFileMode(QFileDialog::ExistingFile);
        row.box->setNameFilter(languageText(1390));
        row.label->setText(languageText(row.labelText));
        // A translation longer than the form's 111 pixels is not cut off.
        row.label->adjustSize();
    }

    connect(hornButton_1, &QPushButton::clicked, this, &widget_config_alarmsound::playmotionsound);
    connect(hornButton_2, &QPushButton::clicked, this, &widget_config_alarmsound::playvideosound);
    connect(hornButton_3, &QPushButton::clicked, this, &widget_config_alarmsound::playalarmsound);
}

widget_config_alarmsound::~widget_config_alarmsound()
{
    // The player is still null when no horn button was ever pressed.
    if (testSound)
        testSound->stop();
}

QString widget_config_alarmsound::motionSoundPath() const
{
    return configsoundmotionBox->currentText();
}

QString widget_config_alarmsound::videoExceptionSoundPath() const
{
    return configsoundvideoBox->currentText();
}

QString widget_config_alarmsound::alarmInputSoundPath() const
{
    // Entry 0 is also what playalarmsound plays.
    return configsoundalarmBox->itemText(0);
}

void widget_config_alarmsound::restoreDefaults()
{
    // Only the boxes change here; the stored paths stay as they are.
    Settings *settings = Service::getSettings();
    setOnlyEntry(configsoundmotionBox, settings->motionSound.defaultValue());
    setOnlyEntry(configsoundvideoBox, settings->videoExceptionSound.defaultValue());
    setOnlyEntry(configsoundalarmBox, settings->alarmInputSound.defaultValue());
}

void widget_config_alarmsound::playmotionsound()
{
    playFirstEntry(configsoundmotionBox);
}

void widget_config_alarmsound::playvideosound()
{
    playFirstEntry(configsoundvideoBox);
}

void widget_config_alarmsound::playalarmsound()
{
    playFirstEntry(configsoundalarmBox);
}

void widget_config_alarmsound::playFirstEntry(LuFileComboBox *box)
{
    if (!testSound)
        testSound = AlarmSoundPlayer::create();
    // No audio output: the button stays silent.
    if (!testSound->isAvailable())
        return;
    // Ends a sound still running from any of the three buttons, since they share this player.
    testSound->stop();
    testSound->play(box->itemText(0));
}
