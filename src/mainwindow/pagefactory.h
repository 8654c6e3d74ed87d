#pragma once

#include "widgets/tabpage.h"

#include <QIcon>
#include <QString>
#include <QVariantList>

#include <functional>

// How a page of one kind is made, and what the window status asks of it.
// The page classes live in their feature folders; this is the one place
// that names them. A kind whose page class is not built has no creator:
// its menu entries and tiles stay disabled and nothing creates a page
// of it.
struct PageKind
{
    // A new page with the main window as parent (its first host window).
    std::function<QWidget *(QWidget *mainWindow)> create;
    // What the window status keeps of the page; empty when nothing.
    std::function<QVariantList(QWidget *page)> saveStatus;
    // Applies what saveStatus kept.
    std::function<void(QWidget *page, const QVariantList &status)> restoreStatus;
    // Live view at start with "gen/autolive": open the channels of every
    // group.
    std::function<void(QWidget *page)> openAllGroups;
};

namespace PageFactory {

// The kinds 1 to 12 that pages can be made of.
bool isPageKind(int viewType);
// True when a page of the kind can be made.
bool isBuilt(ViewType kind);
const PageKind &kind(ViewType kind);
// A new page of the kind with its object name and the main window as host
// window; null when the kind is not built.
QWidget *create(ViewType kind, QWidget *mainWindow);

// The tab's icon and title. restored: the window status brings the page
// back (the alarm configuration tab is titled differently then).
QIcon icon(ViewType kind);
QString title(ViewType kind, bool restored = false);

// Replaces how a kind is made (tests; an empty PageKind makes the kind
// unbuilt); resetKinds brings back the built-in ones.
void setKind(ViewType kind, const PageKind &pageKind);
void resetKinds();

} // namespace PageFactory
