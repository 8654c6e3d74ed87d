#pragma once

#include <QHash>
#include <QMutex>
#include <QString>
#include <QStringList>

// The files the client is still writing outside the record index: manual
// and alarm records of the live view, clips and downloads. Their writers
// add a file when they open it and drop it when they close it, so that the
// file page can refuse to delete it: on this system the unlink of an open
// file succeeds and the recording would be lost without a word.
// Thread-safe; a path held twice needs two drops.
class FilesInWriting
{
public:
    static FilesInWriting *instance();

    void add(const QString &path);
    void drop(const QString &path);
    bool contains(const QString &path) const;

    // Holds the files of one writer and drops them when it lets go or goes
    // away, so a writer destroyed in the middle of a record leaves no file
    // protected for ever.
    class Hold
    {
    public:
        Hold() = default;
        ~Hold() { release(); }
        Hold(const Hold &) = delete;
        Hold &operator=(const Hold &) = delete;

        // Replaces what was held.
        void hold(const QStringList &paths);
        void hold(const QString &path) { hold(QStringList{path}); }
        void release();
        const QStringList &paths() const { return m_paths; }

    private:
        QStringList m_paths;
    };

private:
    static QString key(const QString &path);

    mutable QMutex m_lock;
    QHash<QString, int> m_files;
};
