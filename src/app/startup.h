#pragma once

#include <QByteArray>
#include <QString>

#include <memory>

class CSingleApp;
class Window_Main;

// The client's main routine: start-up, event loop, shutdown.
int runClient(int argc, char **argv);

// The application values of a client whose files are named after baseName
// ("ocellus" for the executable of that name), its plug-in folder and style.
void setUpApplication(const QString &baseName);

// The client from its installed files to the main window over the user who
// logged in, and its end: what main runs around its event loop, and what
// the scenario tests run around theirs, so that both compose the same
// client. One session a process; setUpApplication comes first.
class ClientSession
{
public:
    enum class Start {
        Shown,       // the main window shows
        NotLoggedIn, // nobody logged in (the login refused or ended)
        Failed,      // failure() says why
    };

    explicit ClientSession(CSingleApp &app);
    ~ClientSession();
    ClientSession(const ClientSession &) = delete;
    ClientSession &operator=(const ClientSession &) = delete;

    // The files of a first start, the language, the device libraries, the
    // services, the login, the main window with its first tasks.
    Start start();
    QString failure() const;
    Window_Main *mainWindow() const;
    // A request to end came before the event loop would run: the caller
    // does not run it.
    bool endRequested() const;
    // After the event loop: the main window goes, then the log-out entry,
    // the stored log and a pending installer.
    void finish(int result);

private:
    struct Parts;
    std::unique_ptr<Parts> d;
};

// What a first start puts in place before anything else runs: the edition
// from "default.ini", the user's settings file and database. The
// application values must be set. An error text, empty when done.
QString installClientFiles();

// After the event loop, with a downloaded client update pending: backs the
// settings, database and key file up and opens the installer, only when
// its signature still verifies and every copy succeeded. False (and the
// user told) when it was not opened.
bool backUpForInstaller(const QByteArray &publicKey);
