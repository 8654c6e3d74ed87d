#pragma once

class QPushButton;

// A log page whose Search and "Open Log Folder" buttons the window drives:
// it connects them to its own slots when it attaches the page.
class LogQueryPage
{
public:
    virtual ~LogQueryPage() = default;
    virtual QPushButton *searchButton() const = 0;
    virtual QPushButton *openFolderButton() const = 0;
    // Starts a query; 0 when it went out (the reply follows).
    virtual int OnBtnSearchClicked() = 0;
    virtual void openLogFolder() = 0;
};
