/*
 * Draws the splash text from the stored message, in a colour and at a place chosen by an edition
 * flag.
 */
#include "lusplashscreen.h"

#include "core/settings.h"

#include <QPainter>

// This edition's splash picture takes white text at its foot.
constexpr int LightTextFlag = 11;

LuSplashScreen::LuSplashScreen() : QSplashScreen(QPixmap())
{
    connect(this, &LuSplashScreen::messageChanged, this, &LuSplashScreen::messageChangedResponse);
}

void LuSplashScreen::messageChangedResponse(const QString &message)
{
    m_message = message;
}

void LuSplashScreen::drawContents(QPainter *painter)
{
    QFont font(QStringLiteral("Arial"));
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(15);
    painter->setFont(font);
    QPoint at;
    if (Service::getSettings()->editionFlag(LightTextFlag)) {
        painter->setPen(QColor(255, 255, 255));
        // The text starts 80 pixels left of the middle, at x = 120 on a 400 pixel wide picture; y
        // is the baseline.
        at = QPoint(width() / 2 - 80, height() - 10);
    } else {
        painter->setPen(QColor(125, 0, 0));
        at = QPoint(width() / 2 - 80, height() / 2 + 75);
    }
    painter->drawText(at, m_message);
}
