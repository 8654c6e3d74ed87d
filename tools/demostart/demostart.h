#pragma once

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QList>
#include <QString>

class QApplication;

// The start of a demo that shows client widgets for a look: the command
// line (--scene, --quit-after and the demo's own options) and the client
// as start-up leaves it (style, application values, database, English
// texts, style sheet). It works on the database of the current HOME:
// start a demo with a throw-away HOME.
class DemoStart
{
public:
    DemoStart(QApplication &app, const QString &sceneHelp, const QString &defaultScene,
              const QList<QCommandLineOption> &extra = {});
    ~DemoStart();
    DemoStart(const DemoStart &) = delete;
    DemoStart &operator=(const DemoStart &) = delete;

    QString scene() const;
    QString value(const QString &option) const;
    // The database file exists once this returns; seed rows before the
    // models are made.
    void installClient();
    // Ends the event loop after --quit-after ms, when it was given.
    void armQuit() const;

private:
    QApplication &m_app;
    QCommandLineParser m_parser;
    QCommandLineOption m_scene;
    QCommandLineOption m_quitAfter;
};
