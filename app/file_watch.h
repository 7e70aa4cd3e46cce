// Watches the files of the open document (the model, its material library, its
// texture picture) and says, once they have been quiet for a moment, that one
// of them changed on disk: written in place, replaced by a rename as editors
// and exporters do, removed or made again.
#pragma once

#include <QFileSystemWatcher>
#include <QObject>
#include <QStringList>
#include <QTimer>

namespace vorlan::app {

class FileWatch : public QObject {
    Q_OBJECT
public:
    // `quietMilliseconds`: how long the files must stay unchanged before
    // `changed` is sent, so that a file still being written is read whole.
    explicit FileWatch(int quietMilliseconds = 250, QObject* parent = nullptr);

    // Watches exactly these files (full paths; empty names are left out),
    // in place of the ones before. A file that does not exist yet is watched
    // through its folder until it appears.
    void watch(const QStringList& files);
    const QStringList& files() const { return m_files; }

signals:
    // One of the files changed, and all have been quiet since for the quiet period.
    void changed();

private:
    void fileChanged(const QString& path);
    void folderChanged(const QString& folder);
    // Watches again every file that exists but fell out of the watch (a
    // file replaced by a rename is a new file; the watch stayed with the old one).
    bool rewatch();

    QFileSystemWatcher m_watcher;
    QTimer m_quiet;
    QStringList m_files;
};

}  // namespace vorlan::app
