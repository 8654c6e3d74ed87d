/*
 * Lets the user pick the folders, the record type and the free-disk limit, and reacts while they
 * do. A folder choice runs pathChosen, which refreshes the tool tips and ticks the alarm box; for
 * the video folder it also restores the stored folder during local playback and compares the free
 * space with the stored limit. Typing a limit only brings up hints; the number is corrected when
 * the alarm box is cleared or warnDiskFreeTooSmall is called. The constructor fills the widgets
 * before it connects their signals, so loading the stored values runs none of these handlers.
 */
#include "widget_config_file.h"

#include "core/editionflags.h"
#include "core/languagetable.h"

#include "core/freediskspace.h"
#include "core/settings.h"
#include "localrecord/lutreemodel.h"
#include "widgets/lufilecombobox.h"
#include "widgets/model_msghelper.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QToolTip>
#include <QVBoxLayout>

// Only this edition writes reports, so only it shows their folder.
constexpr int ReportFolderFlag = 23;

namespace {
// The whole text has to be a number that fits an int: "500" gives 500, while "", "12x" and an
// overflowing number give 0.
int decimalOrZero(const QString &text)
{
    bool ok = false;
    const int value = text.toInt(&ok, 10);
    return ok ? value : 0;
}

void setOnlyEntry(LuFileComboBox *box, const QString &path)
{
    box->clear();
    box->addItem(path);
    box->setToolTip(path);
}

// The message is dropped when there is no message helper.
void showToast(int textId)
{
    if (Model_MsgHelper *toasts = Service::getMsgHelper())
        toasts->showMessage(languageText(textId));
}
} // namespace

Widget_Config_File::Widget_Config_File(QWidget *parent)
    : QWidget(parent), videolabel(new QLabel(QStringLiteral("Saving Path of Video Files:"), this)),
      configfilevideoBox(new LuFileComboBox(this)),
      picturelabel(new QLabel(QStringLiteral("Saving Path of Pictures:"), this)),
      configfilepictureBox(new LuFileComboBox(this)),
      m_labReportFile(new QLabel(QStringLiteral("TextLabel"), this)),
      reportFilebox(new LuFileComboBox(this)),
      RecordType(new QLabel(QStringLiteral("TextLabel"), this)),
      RecordTypeCombox(new QComboBox(this)),
      m_DiskFreecheckBox(new QCheckBox(QStringLiteral("Alarm when disk space is less than"), this)),
      lineEdit(new QLineEdit(QStringLiteral("500"), this)),
      label(new QLabel(QStringLiteral("MB"), this))
{
    setObjectName(QStringLiteral("Widget_Config_File"));
    resize(615, 394);
    Settings *settings = Service::getSettings();

    auto *verticalLayout = new QVBoxLayout(this);
    const std::pair<QLabel *, QWidget *> rows[] = {{videolabel, configfilevideoBox},
                                                   {picturelabel, configfilepictureBox},
                                                   {m_labReportFile, reportFilebox},
                                                   {RecordType, RecordTypeCombox}};
    // Puts each label above its field. The final widths are set further down: 251 for the record
    // type, 320 for the folder boxes.
    for (const auto &[rowLabel, field] : rows) {
        rowLabel->setFixedSize(251, 16);
        field->resize(251, 25);
        field->setMinimumHeight(25);
        verticalLayout->addWidget(rowLabel);
        verticalLayout->addWidget(field);
    }
    RecordTypeCombox->setFixedWidth(251);
    configfilevideoBox->setSizeAdjustPolicy(QComboBox::AdjustToContentsOnFirstShow);
    auto *horizontalLayout = new QHBoxLayout;
    horizontalLayout->setContentsMargins(0, 6, 0, 0);
    m_DiskFreecheckBox->setMinimumSize(230, 25);
    lineEdit->setFixedSize(40, 25);
    label->setFixedSize(20, 25);
    horizontalLayout->addWidget(m_DiskFreecheckBox);
    horizontalLayout->addWidget(lineEdit);
    horizontalLayout->addWidget(label);
    horizontalLayout->addStretch();
    verticalLayout->addLayout(horizontalLayout);
    // Takes up the spare height, so the rows stay together at the top.
    verticalLayout->addSpacerItem(
        new QSpacerItem(20, 16, QSizePolicy::Minimum, QSizePolicy::Expanding));

    const std::pair<LuFileComboBox *, QString> paths[] = {
        {configfilevideoBox, settings->videoFolder.value()},
        {configfilepictureBox, settings->pictureFolder.value()},
        {reportFilebox, settings->reportFolder.value()}};
    for (const auto &[box, path] : paths) {
        box->setFixedWidth(320);
        box->addItem(path);
    }
    // As at a folder choice, but from no combo: tool tips only, and the alarm
    // box is checked before its signal is connected.
    for (LuFileComboBox *box : {configfilevideoBox, configfilepictureBox, reportFilebox})
        box->setToolTip(box->currentText());
    m_DiskFreecheckBox->setChecked(true);

    // Has to follow the filling of the boxes, because each default directory is taken from the
    // box's current text.
    const std::pair<LuFileComboBox *, int> titles[] = {
        {configfilevideoBox, 898}, {configfilepictureBox, 899}, {reportFilebox, 2114}};
    for (const auto &[box, title] : titles) {
        box->setDialogTitle(languageText(title));
        box->setFileMode(QFileDialog::Directory);
        box->setOption(QFileDialog::ShowDirsOnly);
        box->setDefaultDirectory(box->currentText());
    }

    // The stored state replaces the tick made just above. StateChangeRes is not connected yet, so
    // the limit field is enabled or disabled by hand here.
    const bool alarmOn = settings->diskFreeCheck.value();
    m_DiskFreecheckBox->setChecked(alarmOn);
    lineEdit->setText(QString::number(settings->diskFree.value()));
    lineEdit->setEnabled(alarmOn);

    // This overload of the signal carries no argument, so the lambda captures the box to tell
    // pathChosen which folder changed.
    for (LuFileComboBox *box : {configfilevideoBox, configfilepictureBox, reportFilebox})
        connect(box, qOverload<>(&LuFileComboBox::currentTextChanged), this,
                [this, box] { pathChosen(box); });
    // QLineEdit sends textEdited for the user's typing but not for setText, so a limit put in by
    // code brings up no hint.
    connect(lineEdit, &QLineEdit::textEdited, this, &Widget_Config_File::dotextEditedResponse);
    connect(m_DiskFreecheckBox, &QCheckBox::stateChanged, this,
            &Widget_Config_File::StateChangeRes);

    videolabel->setText(languageText(890));
    picturelabel->setText(languageText(893));
    m_labReportFile->setText(languageText(2115));
    RecordType->setText(languageText(1834));
    m_DiskFreecheckBox->setText(languageText(891));
    label->setText(languageText(892));
    RecordTypeCombox->addItem(QStringLiteral("rf"));
    RecordTypeCombox->addItem(QStringLiteral("AVI"));
    // With the AviRecords flag the box shows AVI, index 1, whatever is stored; otherwise the
    // stored value is the index.
    RecordTypeCombox->setCurrentIndex(settings->editionFlag(EditionFlag::AviRecords) ? 1 : settings->recordType.value());
    RecordType->setVisible(settings->editionFlag(EditionFlag::Default));
    RecordTypeCombox->setVisible(settings->editionFlag(EditionFlag::Default));
    // A hidden report box is still filled, so reportPath returns the stored folder in every
    // edition.
    m_labReportFile->setVisible(settings->editionFlag(ReportFolderFlag));
    reportFilebox->setVisible(settings->editionFlag(ReportFolderFlag));
}

QString Widget_Config_File::videoPath() const
{
    return configfilevideoBox->currentText();
}

QString Widget_Config_File::picturePath() const
{
    return configfilepictureBox->currentText();
}

QString Widget_Config_File::reportPath() const
{
    return reportFilebox->currentText();
}

int Widget_Config_File::recordTypeIndex() const
{
    return RecordTypeCombox->currentIndex();
}

// Reads the field whether or not the alarm is on. An unreadable text gives 0, which callers see as
// below the minimum.
int Widget_Config_File::diskFreeLimit() const
{
    return decimalOrZero(lineEdit->text());
}

bool Widget_Config_File::isDiskFreeChecked() const
{
    return m_DiskFreecheckBox->checkState() == Qt::Checked;
}

void Widget_Config_File::doComboBoxTextChanged()
{
    for (LuFileComboBox *box : {configfilevideoBox, configfilepictureBox, reportFilebox})
        box->setToolTip(box->currentText());
    // Choosing any folder turns the alarm on, even if the user had cleared it; StateChangeRes then
    // enables the limit field as well.
    m_DiskFreecheckBox->setChecked(true);
}

void Widget_Config_File::pathChosen(LuFileComboBox *box)
{
    doComboBoxTextChanged();
    // The picture and report folders need neither the playback check nor the free-space check.
    if (box != configfilevideoBox)
        return;
    Settings *settings = Service::getSettings();
    if (LUTreeModel::instance()->localPlaybackOpen) {
        // Local playback reads the stored folder; it keeps it while open.
        showToast(895);
        // Puts the stored folder in front and selects it; the refused choice stays in the list.
        // videoPath reads the current text, so the space check below then looks at the stored
        // folder.
        configfilevideoBox->insertItem(0, settings->videoFolder.value());
        configfilevideoBox->setCurrentIndex(0);
        configfilevideoBox->setToolTip(configfilevideoBox->currentText());
    }
    const qint64 freeMb = FreeDiskSpace::instance()->freeMegabytes(videoPath());
    // A result of 0 raises no warning. The limit is the stored one, not a number still unsaved in
    // the field: with 500 stored, 499 MB warns and 500 MB does not.
    if (freeMb != 0 && freeMb < settings->diskFree.value())
        showToast(896);
}

void Widget_Config_File::showLimitTip(const QString &text)
{
    QToolTip::showText(lineEdit->mapToGlobal(QPoint(0, 0)), text, lineEdit);
}

// Gives hints but leaves the text alone, since typing 500 passes through 5 and 50. An empty or
// non-numeric text shows text 897, 499 shows text 894, and 500 hides the tip.
void Widget_Config_File::dotextEditedResponse(const QString &text)
{
    lineEdit->setFocus(Qt::OtherFocusReason);
    bool ok = false;
    const int value = text.toInt(&ok, 10);
    if (!ok)
        showLimitTip(languageText(897));
    else if (value >= MinimumDiskFree)
        QToolTip::hideText();
    else
        showLimitTip(languageText(894));
}

void Widget_Config_File::StateChangeRes(int)
{
    if (m_DiskFreecheckBox->checkState() == Qt::Unchecked) {
        lineEdit->setEnabled(false);
        // A disabled field cannot be corrected by the user, so a small or unreadable limit becomes
        // 500 now, while a larger one is kept.
        if (diskFreeLimit() < MinimumDiskFree)
            lineEdit->setText(QString::number(MinimumDiskFree));
    } else {
        lineEdit->setEnabled(true);
    }
}

void Widget_Config_File::warnDiskFreeTooSmall()
{
    lineEdit->setFocus(Qt::OtherFocusReason);
    showLimitTip(languageText(894));
    lineEdit->clear();
    // setText does not send textEdited, so dotextEditedResponse does not run and hide the tip just
    // shown.
    lineEdit->setText(QString::number(MinimumDiskFree));
}

void Widget_Config_File::restoreDefaults()
{
    Settings *settings = Service::getSettings();
    setOnlyEntry(configfilevideoBox, settings->videoFolder.defaultValue());
    setOnlyEntry(configfilepictureBox, settings->pictureFolder.defaultValue());
    setOnlyEntry(reportFilebox, settings->reportFolder.defaultValue());
    lineEdit->setText(QString::number(settings->diskFree.defaultValue()));
    // Comes last, so the default state wins even if replacing the folders ticked the box through
    // pathChosen. The limit is already in place by then, for StateChangeRes to check.
    m_DiskFreecheckBox->setChecked(settings->diskFreeCheck.defaultValue());
}
