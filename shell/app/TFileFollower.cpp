#include "shell/app/TFileFollower.h"

#include <QFile>
#include <QFileInfo>
#include <utility>

#include <sys/stat.h>

#include "document/TVelDocument.h"
#include "formats/TSecret.h"
#include "platform/CodePage.h"
#include "platform/TKDesktop.h"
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

// Keeps a read's messages from the screen for its lifetime: a change nobody asked for must not
// stop the user (or a script) at a message box. The text of the last one is kept.
class TQuietDesktop : public TKDesktop {
public:
    TQuietDesktop()
        : Outer(Desktop())
        , Restore(SetDesktop(this))
    {
    }
    ~TQuietDesktop() override { SetDesktop(Restore); }

    int MessageBox(std::string_view text, std::string_view, int flags) override
    {
        Shown = QString::fromStdString(Cp1252ToUtf8(text));
        return Declined(flags);
    }
    int MessageBox(const TUtf8Text& text, std::string_view, int flags) override
    {
        Shown = QString::fromStdString(text.Bytes);
        return Declined(flags);
    }
    void Beep(int) override { }
    void SetWaitCursor(bool busy) override { Outer.SetWaitCursor(busy); }
    void SetStatusText(std::string_view text) override { Outer.SetStatusText(text); }

    QString Shown;

private:
    static int Declined(int flags)
    {
        switch (flags & MB_BUTTONMASK) {
        case MB_OKCANCEL:
        case MB_YESNOCANCEL:
            return IDCANCEL;
        case MB_YESNO:
            return IDNO;
        default:
            return IDOK;
        }
    }

    TKDesktop& Outer;
    TKDesktop* Restore;
};

// For its lifetime the file password is answered once with the one the document holds; a file
// whose password was changed elsewhere is not read rather than asked about.
class TKnownPassword {
public:
    TKnownPassword(TPasswordPrompts& prompts, std::string_view password)
        : Prompts(prompts)
        , Known(password)
        , Saved(std::exchange(
              prompts.FilePassword, [this](std::string& answer, const TPasswordQuestion&) {
                  if (Asked || Known.empty())
                      return false;
                  Asked = true;
                  answer.assign(Known.View());
                  return true;
              }))
    {
    }
    ~TKnownPassword() { Prompts.FilePassword = std::move(Saved); }
    TKnownPassword(const TKnownPassword&) = delete;
    TKnownPassword& operator=(const TKnownPassword&) = delete;

private:
    TPasswordPrompts& Prompts;
    TSecret Known;
    bool Asked = false;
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
    QString failure;
    if (!ReadAgainQuietly(failure)) {
        failure.replace(QLatin1Char('\n'), QLatin1Char(' '));
        Tell(TTold::NotReadAgain, TextOf(IdsNotReadAgain).replace(QStringLiteral("%1"), failure));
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

bool TFileFollower::ReadAgainQuietly(QString& failure)
{
    TQuietDesktop quiet;
    const TKnownPassword password(Wiring.Passwords, Doc->GetPassword());
    if (Doc->ReloadFromDisk())
        return true;
    failure = quiet.Shown;
    return false;
}
