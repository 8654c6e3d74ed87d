/*
 * Presents one MvrParam record as a form, tying each control to the byte offset of its field. The
 * constructor creates the controls and these bindings, and initPage fills the lists. There is no
 * load or save code here; RecordPage is given the parameter, its size and the bindings for that.
 */
#include "mvrpage.h"

#include "remoteconfig/framework/paramwidgets.h"

#include "core/languagetable.h"
#include "device/configrecords.h"

#include <QLabel>
#include <QVBoxLayout>

#include <cstddef>
#include <limits>

using namespace RemoteConfig;

namespace {

// Keeps the control's own type, so the result can be stored or bound without a cast.
template <typename T> T *sized(T *control, const QString &name)
{
    return formControl(control, name, 150);
}

} // namespace

MvrPage::MvrPage(QWidget *parent)
    : RecordPage({.paramId = DODIV_PARAM_MVR,
                  .size = int(sizeof(MvrParam)),
                  .form = Exchange::Buffer,
                  .disableOnFailure = false,
                  .keepSize = true},
                 parent),
      m_source(sized(new ComboBox, QStringLiteral("source"))),
      m_choice(sized(new ComboBox, QStringLiteral("choice1")))
{
    infoLabel()->setText(languageText(2101));
    constexpr int TextWidth = int(sizeof MvrParam::text1);
    // One character less than the field holds, which leaves a byte for the closing NUL.
    auto *text = sized(new LineEdit(nullptr, TextWidth - 1), QStringLiteral("text1"));
    // Eleven characters fit the longest 32-bit value, -2147483648.
    auto *number = sized(new LineEdit(nullptr, 11), QStringLiteral("number1"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->setSpacing(10);
    layout->addWidget(infoLabel());
    static constexpr int SwitchLabels[] = {2102, 2103, 2104};
    for (int i = 0; i < 3; ++i) {
        m_switches[size_t(i)] =
            sized(new ComboBox, QStringLiteral("switch") + QString::number(i + 1));
        addRow(layout, languageText(SwitchLabels[i]), m_switches[size_t(i)], 100, 0, 0);
        // Counts on switch1 and the two switches after it being neighbouring single bytes: the
        // third box is bound two bytes after switch1.
        form().addList(m_switches[size_t(i)], int(offsetof(MvrParam, switch1)) + i);
    }
    addRow(layout, languageText(2105), m_source, 100, 0, 0);
    addRow(layout, languageText(2106), text, 100, 0, 0);
    addRow(layout, languageText(2107), m_choice, 100, 0, 0);
    addRow(layout, languageText(2108), number, 100, 0, 0);
    layout->addStretch();

    form().addList(m_source, offsetof(MvrParam, source));
    form().addText(text, offsetof(MvrParam, text1), TextWidth, TextCoding::Ascii);
    form().addList(m_choice, offsetof(MvrParam, choice1));
    form().addDecimal(number, offsetof(MvrParam, number1), 4, std::numeric_limits<qint32>::min(),
                      std::numeric_limits<qint32>::max());
}

void MvrPage::initPage()
{
    // Each list is cleared before it is filled, so a repeated call does not double its entries.
    // The entries carry no value of their own; only their order tells them apart.
    for (ComboBox *box : m_switches) {
        box->clear();
        box->addItems({languageText(1493), languageText(1494)});
    }
    m_source->clear();
    m_source->addItems({QStringLiteral("GPS"), QStringLiteral("Sensor")});
    m_choice->clear();
    for (int id : {1493, 1512, 1515, 1516, 1517, 1518, 2109, 2110, 1519})
        m_choice->addItem(languageText(id));
    for (ComboBox *box : {m_switches[0], m_switches[1], m_switches[2], m_source, m_choice})
        box->setCurrentIndex(0);
}
