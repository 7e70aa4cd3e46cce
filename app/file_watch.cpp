#include "app/file_watch.h"

#include <QFileInfo>

namespace vorlan::app {

FileWatch::FileWatch(int quietMilliseconds, QObject* parent) : QObject(parent) {
    m_quiet.setSingleShot(true);
    m_quiet.setInterval(quietMilliseconds);
    connect(&m_quiet, &QTimer::timeout, this, [this] {
        rewatch();
        emit changed();
    });
    connect(&m_watcher, &QFileSystemWatcher::fileChanged, this, &FileWatch::fileChanged);
    connect(&m_watcher, &QFileSystemWatcher::directoryChanged, this, &FileWatch::folderChanged);
}

void FileWatch::watch(const QStringList& files) {
    m_quiet.stop();
    if (!m_watcher.files().isEmpty()) m_watcher.removePaths(m_watcher.files());
    if (!m_watcher.directories().isEmpty()) m_watcher.removePaths(m_watcher.directories());
    m_files.clear();
    QStringList folders;
    for (const QString& file : files) {
        if (file.isEmpty() || m_files.contains(file)) continue;
        m_files.append(file);
        const QString folder = QFileInfo(file).absolutePath();
        if (!folders.contains(folder)) folders.append(folder);
    }
    // The folders too: a rename into place or a file made again shows there,
    // not at the file's old watch.
    if (!folders.isEmpty()) m_watcher.addPaths(folders);
    rewatch();
}

void FileWatch::fileChanged(const QString& path) {
    // Watched anew: after a rename into place the old watch may still follow
    // the replaced file, whose last link is gone.
    m_watcher.removePath(path);
    if (QFileInfo(path).isFile()) m_watcher.addPath(path);
    m_quiet.start();
}

void FileWatch::folderChanged(const QString&) {
    // Other files come and go in the same folder; only ours count.
    if (rewatch()) m_quiet.start();
}

bool FileWatch::rewatch() {
    const QStringList watched = m_watcher.files();
    bool added = false;
    for (const QString& file : m_files) {
        if (watched.contains(file) || !QFileInfo(file).isFile()) continue;
        added = m_watcher.addPath(file) || added;
    }
    return added;
}

}  // namespace vorlan::app
