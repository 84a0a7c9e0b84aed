#include "shell/app/TFileFollower.h"

#include <QFile>
#include <QFileInfo>
#include <utility>

#include <sys/stat.h>

#include "document/TVelDocument.h"
#include "platform/CodePage.h"
#include "resources/TextIds.h"
#include "settings/Messages.h"

namespace {

QString TextOf(unsigned id)
{
    return QString::fromStdString(Cp1252ToUtf8(LoadText(id)));
}

QString LocalName(const std::string& path)
{
    return QFile::decodeName(QByteArray::fromStdString(path));
}

bool Exists(const std::string& path)
{
    struct stat st { };
    return ::stat(path.c_str(), &st) == 0;
}

// For its lifetime every question for a file's password is declined: the document tries its
// own first, and a file another writer gave another password is left unread, not asked about.
class TNoPasswordQuestions {
public:
    explicit TNoPasswordQuestions(TPasswordPrompts& prompts)
        : Prompts(prompts)
        , Saved(std::exchange(prompts.FilePassword, {}))
    {
    }
    ~TNoPasswordQuestions() { Prompts.FilePassword = std::move(Saved); }
    TNoPasswordQuestions(const TNoPasswordQuestions&) = delete;
    TNoPasswordQuestions& operator=(const TNoPasswordQuestions&) = delete;

private:
    TPasswordPrompts& Prompts;
    TPasswordPrompt Saved;
};

} // namespace

TFileFollower::TFileFollower(TDocumentWiring& wiring, THooks hooks)
    : Wiring(wiring)
    , Hooks(std::move(hooks))
{
    Quiet.setSingleShot(true);
    Quiet.setInterval(QuietMs);
    connect(&Quiet, &QTimer::timeout, this, [this] { Check(); });
    connect(&Watcher, &QFileSystemWatcher::fileChanged, this, [this] { Changed(); });
    connect(&Watcher, &QFileSystemWatcher::directoryChanged, this, [this] { Changed(); });
}

TFileFollower::~TFileFollower() = default;

void TFileFollower::Follow(TVelDocument* doc)
{
    const std::string path = doc ? doc->GetDocPath() : std::string();
    if (doc == Doc && path == Path)
        return;
    Unwatch();
    Quiet.stop();
    Told = TTold::Nothing;
    Doc = doc;
    Path = path;
    Watch();
}

void TFileFollower::Changed()
{
    // The file's watch ends when a saver renames another file over it.
    Watch();
    Quiet.start();
}

void TFileFollower::Watch()
{
    if (Path.empty())
        return;
    const QString file = LocalName(Path);
    const QString folder = QFileInfo(file).absolutePath();
    if (!Watcher.directories().contains(folder) && Exists(folder.toStdString()))
        Watcher.addPath(folder);
    if (!Watcher.files().contains(file) && Exists(Path))
        Watcher.addPath(file);
}

void TFileFollower::Unwatch()
{
    if (const QStringList watched = Watcher.files() + Watcher.directories(); !watched.isEmpty())
        Watcher.removePaths(watched);
}

void TFileFollower::Check()
{
    if (!Doc)
        return;
    Follow(Doc); // Save As may have moved the document to another file
    if (Path.empty())
        return;
    Watch();
    if (Hooks.Busy && Hooks.Busy()) {
        Quiet.start();
        return;
    }
    if (!Doc->ChangedOnDisk()) {
        // In step again (our own save, or a save that merged): a later change is told anew.
        Told = TTold::Nothing;
        return;
    }
    if (!Exists(Path)) {
        Tell(TTold::Gone, TextOf(IdsFileGone));
        return;
    }
    if (Doc->IsDirty()) {
        Tell(TTold::ChangedWhileEdited, TextOf(IdsChangedWhileEdited));
        return;
    }
    bool read = false;
    {
        const TNoPasswordQuestions unasked(Wiring.Passwords);
        read = Doc->ReloadFromDisk();
    }
    if (!read) {
        // Kept until the file changes again: a sync tool may still be writing it.
        Tell(TTold::NotReadAgain, TextOf(IdsNotReadAgain));
        return;
    }
    Told = TTold::Nothing;
    if (Hooks.Notice)
        Hooks.Notice(TextOf(IdsReadAgain));
}

void TFileFollower::Tell(TTold what, const QString& text)
{
    if (Told == what)
        return;
    Told = what;
    if (Hooks.Notice)
        Hooks.Notice(text);
}
