/*
 * Builds a page of six rows and ties each input control to a field of PlatformParam, so values
 * pass between record and controls through the form, and this class has no load or save code of
 * its own. The constructor creates the controls and their bindings once, and initPage fills the
 * three lists. The bindings use struct offsets, so PlatformParam has to match the layout of the
 * device's record.
 */
#include "platformpage.h"

#include "remoteconfig/framework/paramwidgets.h"

#include "core/languagetable.h"
#include "device/configrecords.h"

#include <QLabel>
#include <QVBoxLayout>

#include <cstddef>
#include <limits>

using namespace RemoteConfig;

namespace {

// Hands the control back with its own type, so members and locals can be set straight from the
// call.
template <typename T> T *sized(T *control, const char *name)
{
    return formControl(control, name, 250);
}

} // namespace

PlatformPage::PlatformPage(QWidget *parent)
    : RecordPage({.paramId = DODIV_PARAM_PLATFORM,
                  .size = int(sizeof(PlatformParam)),
                  .form = Exchange::Buffer,
                  .disableOnFailure = false,
                  .keepSize = true},
                 parent),
      m_enable(sized(new ComboBox, "enable")), m_type(sized(new ComboBox, "platformType")),
      m_transport(sized(new ComboBox, "transport"))
{
    infoLabel()->setText(languageText(2094));
    // The edits take one byte less than the field, which leaves room for the terminating NUL.
    constexpr int TextWidth = int(sizeof PlatformParam::text1);
    auto *text1 = sized(new LineEdit(nullptr, TextWidth - 1), "text1");
    auto *number = sized(new LineEdit(nullptr, 11), "number1");
    auto *text2 = sized(new LineEdit(nullptr, TextWidth - 1), "text2");
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->setSpacing(10);
    layout->addWidget(infoLabel());
    addRow(layout, languageText(1494), m_enable, 100, 0, 0);
    addRow(layout, languageText(2096), text1, 100, 0, 0);
    addRow(layout, languageText(2097), number, 100, 0, 0);
    addRow(layout, languageText(2098), m_type, 100, 0, 0);
    addRow(layout, languageText(2099), m_transport, 100, 0, 0);
    addRow(layout, languageText(2100), text2, 100, 0, 0);
    layout->addStretch();

    form().addList(m_enable, offsetof(PlatformParam, enable));
    form().addText(text1, offsetof(PlatformParam, text1), TextWidth, TextCoding::Ascii);
    // The whole qint32 range is allowed, and the edit's 11 characters just fit -2147483648.
    form().addDecimal(number, offsetof(PlatformParam, number1), 4,
                      std::numeric_limits<qint32>::min(), std::numeric_limits<qint32>::max());
    form().addList(m_type, offsetof(PlatformParam, platform_type));
    form().addList(m_transport, offsetof(PlatformParam, transport));
    form().addText(text2, offsetof(PlatformParam, text2), TextWidth, TextCoding::Ascii);
}

void PlatformPage::initPage()
{
    // Emptied first, so that a second call does not append the entries again.
    m_enable->clear();
    m_enable->addItems({languageText(1493), languageText(1494)});
    m_type->clear();
    m_type->addItem(QStringLiteral("Platfrom"));
    m_transport->clear();
    m_transport->addItems({QStringLiteral("UDP"), QStringLiteral("TCP")});
    for (ComboBox *box : {m_enable, m_type, m_transport})
        box->setCurrentIndex(0);
}
