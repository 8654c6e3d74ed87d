#pragma once

#include <QObject>

// One pane's sound at a time: opening a pane's sound asks every other pane
// that plays its sound to close it, unless several sounds are allowed
// ("gen/enablemultisound"). Panes connect after they asked, so the asking
// pane keeps its own. GUI thread.
class LiveSound : public QObject
{
    Q_OBJECT
public:
    static LiveSound *instance();
    // Closes the other panes' sounds unless several are allowed.
    void soundOpened();

signals:
    void closeSoundRequest();
};
