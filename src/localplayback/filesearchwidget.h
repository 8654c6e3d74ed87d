#pragma once

#include <QModelIndex>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <functional>

class Dialog_Base;
class LUGroup;
class LUGroupChannel;
class LUGroupDevice;
class LUPictureView;
class LuComboBox;
class LuDateTimeEdit;
class PageButtonBox;
class QLabel;
class QPushButton;
class Widget_Menu_OpenPicture;

// One tab of the file page: searches the client's files of the tree's
// selection (or of channels that no longer exist) between two times, shows
// them as a paged thumbnail grid, and opens, saves elsewhere or deletes the
// selected ones. The tabs differ in what they search and how they open and
// delete.
class FileSearchWidget : public QWidget
{
    Q_OBJECT
public:
    // What the person chose in a save dialog: an empty target when none.
    struct SaveChoice
    {
        bool accepted = false;
        QString target;
        QString filter;
    };
    // Asks for the target of one file (a name and a filter) or of several
    // (a folder). Replaceable so that tests answer without a file dialog.
    using SaveChooser =
        std::function<SaveChoice(QWidget *parent, bool single, const QString &startFolder,
                                 const QStringList &filters)>;
    static void setSaveChooser(SaveChooser chooser);

    explicit FileSearchWidget(QWidget *parent = nullptr);

    int searchOption() const;
    LUPictureView *view() const { return m_view; }
    PageButtonBox *pager() const { return m_pager; }
    LuComboBox *optionBox() const { return m_option; }
    LuDateTimeEdit *startEdit() const { return m_start; }
    LuDateTimeEdit *endEdit() const { return m_end; }
    QPushButton *searchButton() const { return m_search; }
    QStringList labelTexts() const;

    void saveSelectedAs();
    void deleteSelected();
    // The target a single file is saved under: the chosen name with the
    // filter's suffix, unless the name already ends with it (compared
    // without case).
    static QString targetWithSuffix(const QString &name, const QString &filter);
    // Copies (or converts) the files to the target in the modal copy
    // dialog; false when one file would be copied onto itself.
    bool copyFiles(const QStringList &files, QString target);

    virtual QStringList searchRoots() const = 0;
    virtual QStringList nameFilters() const = 0;

public slots:
    void doTreeItemClicked(const QModelIndex &index);
    void doSearchOptionChanged(int index);
    void searchFiles();
    virtual void openSelectedFile(const QString &path) = 0;
    virtual void doMouseClicked(const QString &path) = 0;

signals:
    void removePictrueRequest(const QStringList &files);
    void checkStatusRequest();

protected:
    virtual QStringList removeFiles(const QStringList &files) = 0;
    void setTitle(const QString &title);
    // False, with a notice, when the file went away after the search (deleted
    // or moved by another program); its thumbnail then leaves the grid.
    bool stillThere(const QString &path);

private:
    QString filterText() const;

    LuComboBox *m_option = nullptr;
    LuDateTimeEdit *m_start = nullptr;
    LuDateTimeEdit *m_end = nullptr;
    QPushButton *m_search = nullptr;
    QLabel *m_groupLabel = nullptr;
    QLabel *m_deviceLabel = nullptr;
    QLabel *m_channelLabel = nullptr;
    QLabel *m_title = nullptr;
    LUPictureView *m_view = nullptr;
    PageButtonBox *m_pager = nullptr;
    QPointer<LUGroup> m_group;
    QPointer<LUGroupDevice> m_groupDevice;
    QPointer<LUGroupChannel> m_channel;
    QPersistentModelIndex m_lastClicked;
};

class VideoSearchWidget : public FileSearchWidget
{
    Q_OBJECT
public:
    // Plays a video in the local file player; the main window installs it.
    using VideoOpener = std::function<void(const QString &path, qint64 startUs)>;
    static void setVideoOpener(VideoOpener opener);

    explicit VideoSearchWidget(QWidget *parent = nullptr);
    QStringList searchRoots() const override;
    QStringList nameFilters() const override;

public slots:
    void openSelectedFile(const QString &path) override;
    void doMouseClicked(const QString &path) override;

protected:
    QStringList removeFiles(const QStringList &files) override;
};

class CaptureSearchWidget : public FileSearchWidget
{
    Q_OBJECT
public:
    explicit CaptureSearchWidget(QWidget *parent = nullptr);
    ~CaptureSearchWidget() override;
    QStringList searchRoots() const override;
    QStringList nameFilters() const override;
    Widget_Menu_OpenPicture *pictureViewer() const { return m_picture; }

public slots:
    void openSelectedFile(const QString &path) override;
    void doMouseClicked(const QString &path) override;

protected:
    QStringList removeFiles(const QStringList &files) override;

private:
    Widget_Menu_OpenPicture *m_picture = nullptr;
    Dialog_Base *m_pictureDialog = nullptr;
};

// Whether the client is still writing a file (a scheduled record that is
// open in the index, or a file its other writers hold); such a file is
// never deleted under the writer.
bool isFileBeingWritten(const QString &path);
