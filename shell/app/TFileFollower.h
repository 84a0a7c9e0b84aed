// Follows the open document's file while other writers change it. It watches the file and its
// folder (a saver renames a new file into place, which ends a watch on the file alone), waits
// until the changes have been quiet for a moment, then compares the file's stamp: a clean
// document is read again in place, a changed one is left for its save to merge and the user is
// told once. Nothing here asks a question. Owned by the document manager; the document is not.
#pragma once

#include <QFileSystemWatcher>
#include <QObject>
#include <QString>
#include <QTimer>
#include <functional>
#include <string>

class TVelDocument;
struct TDocumentWiring;

class TFileFollower : public QObject {
public:
    struct THooks {
        // True while nothing may change under the user (a dialog or prompt is open).
        std::function<bool()> Busy;
        // Shows a line in the status bar.
        std::function<void(const QString& text)> Notice;
    };

    // wiring: the documents' (not owned, outlives the follower); while the file is read again
    // its password questions are declined.
    TFileFollower(TDocumentWiring& wiring, THooks hooks);
    ~TFileFollower() override;

    // Follows doc's file from now on; null, or a document without a file, follows nothing.
    // Called again whenever the document or its path may have changed.
    void Follow(TVelDocument* doc);
    // What has been quiet this long after the last change is looked at.
    static constexpr int QuietMs = 400;
    // Looks at the file now: the quiet timer's work.
    void Check();

    const std::string& FollowedPath() const { return Path; }
    bool CheckPending() const { return Quiet.isActive(); }

private:
    enum class TTold { Nothing, ChangedWhileEdited, Gone, NotReadAgain };
    void Changed();
    void Watch();
    void Unwatch();
    void Tell(TTold what, const QString& text);

    TDocumentWiring& Wiring;
    THooks Hooks;
    QFileSystemWatcher Watcher;
    QTimer Quiet;
    TVelDocument* Doc = nullptr;
    std::string Path;
    // What the user was last told, so a sync tool's many writes say it once.
    TTold Told = TTold::Nothing;
};
