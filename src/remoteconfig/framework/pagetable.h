#pragma once

// The 58 pages of the remote configuration window as data: each row's
// button text, category, when the device shows it, which class it creates
// and what the window does around it. Pages register their classes by name
// (PageClasses); a button whose chosen class is not registered stays
// hidden, though its visibility is still computed.

#include "pageeditstate.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <vector>

class ParamDlg;
class QWidget;
struct RemoteDeviceInfo;

namespace RemoteConfig {

// What decides a page's visibility and class: the device-information block
// and what the device's connection object and the edition add.
struct PageContext
{
    QByteArray block;
    int sdCardPage = -1;     // the device's "sdcardpageshow" answer (S)
    bool chineseUi = false;  // its language list names "CHS"
    bool autoUpgrade = false; // its automatic-upgrade capability
    bool ownPageSet = false;  // EditionFlag::OwnPageSet
    bool zeroChannelPage = false; // EditionFlag::ZeroChannelPage
    int channelCount = 0; // of the IP-channel records handed to the window

    int type() const;    // T: bits 40-43, 6 counted as 0
    int nibble() const;  // the hybrid nibble (low 4 bits of byte 244)
    bool hybrid() const { return nibble() == 1; } // H
    bool family() const; // F: the family value 0x4C550406
    quint32 familyValue() const;
    quint32 modelWord() const;
    int channels() const; // byte 166
    int byteAt(int offset) const;
    bool bit(int offset, int bit) const { return (byteAt(offset) >> bit) & 1; }
    // Pages 0, 5 and 8: the older classes (device types 1 and 2 and 5, type
    // 0 whose nibble is not 1) or the newer ones.
    bool olderClasses() const;
};

struct PageRow
{
    int index;
    int textId;          // language text, or 0 with literal
    const char *literal; // the few texts that are no language texts
    int category;        // -1: no button
    bool (*shown)(const PageContext &);
    // The class the button creates on this device; null: none.
    const char *(*className)(const PageContext &);
    int channelBit = -1;  // the NVR channel check: a capability bit, or -1
    int channelBit2 = -1; // a second bit both must have, or -1
    bool preview = false; // runs a live preview while shown
    bool keepsReplies = false; // the window remembers it for remote-test replies
    // What the window's bottom row and checks do around the page.
    enum Role : unsigned {
        NoSave = 1,       // no Save button of its own (Save all stays)
        NoButtons = 2,    // neither Refresh, Save nor Save all
        Defaults = 4,     // the edition's defaults box is offered
        PasswordForm = 8, // the accounts page: password rules before any save
        LogFolder = 16,   // the log page that opens the log folder
    };
    unsigned roles = 0;

    bool has(Role role) const { return (roles & role) != 0; }
};

const PageRow &pageRow(int index);
// The first page whose row has a role, or -1.
int pageWith(PageRow::Role role);
// Category of a button on this device (button 8 sits in the network
// category on device types 0 and 1).
int pageCategory(int index, const PageContext &context);
// The placement of the buttons, category by category.
const std::vector<int> &placementOrder();
// Whether the device shows a button, whether or not its class is built.
bool pageShown(int index, const PageContext &context);
// The class name the button creates on this device.
QString pageClassName(int index, const PageContext &context);
// Category 2 needs hybrid nibble 1, category 8 byte 416 bit 3.
bool categoryShown(int category, const PageContext &context);
// The page the window opens on: 1 (IP channels) for network recorders and
// some hybrids, else 0 (live).
int openingPage(const PageContext &context);

// Creation of the registered page classes.
struct PageCreation
{
    QWidget *window;
    const PageContext &context;
    RemoteDeviceInfo *deviceInfo;
};
using PageFactory = std::function<ParamDlg *(const PageCreation &)>;

class PageClasses
{
public:
    static void add(const QString &className, PageFactory factory);
    static bool has(const QString &className);
    static ParamDlg *create(const QString &className, const PageCreation &creation);
};

// A page class made from the window alone, registered under its name;
// addPageOnce keeps a class registered before (a test's stand-in).
template <typename Page> void addPage(const char *className)
{
    PageClasses::add(QLatin1String(className),
                     [](const PageCreation &c) -> ParamDlg * { return new Page(c.window); });
}
template <typename Page> void addPageOnce(const char *className)
{
    if (!PageClasses::has(QLatin1String(className)))
        addPage<Page>(className);
}
// Each page class under its own class name, in order.
template <typename... Pages> void addPages()
{
    static_assert((QtPrivate::HasQ_OBJECT_Macro<Pages>::Value && ...),
                  "a page class names itself through its meta object");
    (addPage<Pages>(Pages::staticMetaObject.className()), ...);
}
template <typename... Pages> void addPagesOnce()
{
    static_assert((QtPrivate::HasQ_OBJECT_Macro<Pages>::Value && ...),
                  "a page class names itself through its meta object");
    (addPageOnce<Pages>(Pages::staticMetaObject.className()), ...);
}

} // namespace RemoteConfig
