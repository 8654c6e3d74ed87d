/*
 * Splash screen that keeps its message in a member of its own, which its drawContents override
 * reads when painting.
 */
#pragma once

#include <QSplashScreen>

class LuSplashScreen : public QSplashScreen
{
    Q_OBJECT
public:
    LuSplashScreen();

    const QString &message() const { return m_message; }

signals:
    void messageChanged(const QString &message);

public slots:
    void messageChangedResponse(const QString &message);

protected:
    void drawContents(QPainter *painter) override;

private:
    QString m_message;
};
