/*
 * Shows help pages from the program's resources in a text browser. Each way in builds a URL and
 * passes it to Show, which checks that the page exists before the window changes or appears. A
 * context number is found by searching the pages' text for its anchor, so no separate index has to
 * be kept in step with them.
 */
#include "shell/app/THelpWindow.h"

#include <QDir>
#include <QFile>
#include <QHBoxLayout>
#include <QPushButton>
#include <QShortcut>
#include <QTextBrowser>
#include <QVBoxLayout>

// The pages live in a static library: its resources must be registered by name.
static void InitHelpResources()
{
    // The static local makes this run once however often it is called. The function stands outside
    // the namespace because Q_INIT_RESOURCE can't be used inside one.
    static const bool done = [] {
        Q_INIT_RESOURCE(vel);
        return true;
    }();
    (void)done;
}

namespace {

// The same folder has two spellings: ":/" for QFile and QDir, "qrc:/" for URLs.
const QString HelpRoot = QStringLiteral(":/help/");

QUrl PageUrl(const QString& page, const QString& anchor = {})
{
    QUrl url(QStringLiteral("qrc:/help/") + page);
    if (!anchor.isEmpty())
        url.setFragment(anchor);
    return url;
}

} // namespace

THelpWindow::THelpWindow(QWidget* parent)
    : QWidget(parent, Qt::Window)
    , Browser(new QTextBrowser(this))
{
    setWindowTitle(tr("Vel Help"));
    resize(640, 520);
    auto* contents = new QPushButton(tr("&Contents"), this);
    auto* back = new QPushButton(tr("&Back"), this);
    auto* close = new QPushButton(tr("Close"), this);
    close->setDefault(true);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(contents);
    buttons->addWidget(back);
    buttons->addStretch();
    buttons->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(buttons);
    layout->addWidget(Browser);
    Browser->setOpenExternalLinks(true);
    connect(contents, &QPushButton::clicked, this, [this] { ShowContents(); });
    connect(back, &QPushButton::clicked, Browser, &QTextBrowser::backward);
    // The Back button follows the browser's history; it starts disabled below because no signal
    // has come yet.
    connect(Browser, &QTextBrowser::backwardAvailable, back, &QPushButton::setEnabled);
    connect(close, &QPushButton::clicked, this, &QWidget::close);
    back->setEnabled(false);
    // Qualified because the local button named close hides the method here.
    new QShortcut(QKeySequence(Qt::Key_Escape), this, [this] { QWidget::close(); });
}

QUrl THelpWindow::ContextUrl(unsigned context)
{
    InitHelpResources();
    const QString anchor = QString::number(context);
    // The quotes are part of the search, so context 12 looks for name="12" and doesn't stop at
    // name="120". Anchors have to be written exactly this way to be found.
    const QString marker = QStringLiteral("name=\"%1\"").arg(anchor);
    const QStringList pages = QDir(HelpRoot).entryList({ QStringLiteral("*.html") }, QDir::Files);
    // Pages are read whole, one after another, and the first one with the anchor wins.
    for (const QString& page : pages) {
        QFile file(HelpRoot + page);
        if (file.open(QIODevice::ReadOnly) && QString::fromUtf8(file.readAll()).contains(marker))
            return PageUrl(page, anchor);
    }
    return {};
}

bool THelpWindow::Show(const QUrl& url)
{
    InitHelpResources();
    // fileName() leaves out the fragment: "qrc:/help/index.html#12" is checked as "index.html".
    // The empty URL of an unknown context ends here as well.
    if (url.isEmpty() || !QFile::exists(HelpRoot + url.fileName()))
        return false;
    Browser->setSource(url);
    // All three calls are needed, since the window may be hidden, covered by another or open
    // without the focus.
    show();
    raise();
    activateWindow();
    return true;
}

bool THelpWindow::ShowContents()
{
    return Show(PageUrl(QStringLiteral("index.html")));
}

bool THelpWindow::ShowUsingHelp()
{
    return Show(PageUrl(QStringLiteral("using.html")));
}

bool THelpWindow::ShowContext(unsigned context)
{
    return Show(ContextUrl(context));
}

QUrl THelpWindow::CurrentSource() const
{
    return Browser->source();
}
