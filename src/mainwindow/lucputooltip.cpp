/*
 * Lays out three captioned labels in a tool tip window and refills them on each call of
 * showCurrentUser(). Between calls the labels keep their old text, so a change of user shows only
 * after the next call.
 */
#include "lucputooltip.h"

#include "core/languagetable.h"
#include "data/dataservices.h"
#include "data/luuser.h"

#include <QFormLayout>
#include <QLabel>

LuCpuToolTip::LuCpuToolTip(QWidget *parent)
    : QFrame(parent), m_userName(new QLabel), m_userType(new QLabel), m_lastLogin(new QLabel)
{
    setWindowFlags(Qt::ToolTip);
    setObjectName(QStringLiteral("LuCpuToolTip"));
    m_lastLogin->setObjectName(QStringLiteral("time"));
    m_lastLogin->setStyleSheet(QStringLiteral("font-size:11px;"));
    auto *layout = new QFormLayout(this);
    // addRow() makes this frame the parent of the labels, which were created without one.
    layout->addRow(languageText(673), m_userName);
    layout->addRow(languageText(674), m_userType);
    layout->addRow(languageText(675), m_lastLogin);
    layout->setSpacing(5);
    layout->setContentsMargins(5, 5, 5, 5);
}

void LuCpuToolTip::showCurrentUser()
{
    const LUUser *user = Service::getCurUser();
    m_userName->setText(user ? user->Name : QString());
    m_userType->setText(user ? user->typeName() : QString());
    m_lastLogin->setText(user ? user->LastLoginTime : QString());
}
