#include "shell/program.h"

#include "content/pictures.h"
#include "content/texts.h"
#include "platform/destroyed_windows.h"
#include "platform/fonts.h"
#include "shell/thread_watch.h"
#include "ui/accessibility.h"
#include "ui/cp936.h"
#include "ui/picture_decoder.h"

#include <QAccessible>
#include <QApplication>
#include <QDir>
#include <QIcon>

#include <cfenv>

namespace shell {

namespace {

// The window system picks from the sizes offered (title bar 16, task lists 32,
// switchers larger); a size not offered it scales itself, often roughly.
QIcon programIcon(Memory& memory)
{
    ui::Refusal refused;
    const QImage full =
        ui::decodePicture(content::DEFAULT_ICON.bytes(), content::DEFAULT_ICON.size(), &refused);
    if (refused)
        memory.exhausted(*refused);
    QIcon icon;
    // Qt tells of memory it could not have by a null picture.
    const auto add = [&](const QImage& image, std::size_t wanted) {
        if (image.isNull() && !full.isNull())
            memory.exhausted(wanted);
        const QPixmap pixmap = QPixmap::fromImage(image);
        if (pixmap.isNull() && !image.isNull())
            memory.exhausted(static_cast<std::size_t>(image.sizeInBytes()));
        icon.addPixmap(pixmap);
    };
    for (const int side : {16, 32}) {
        // Premultiplied, so that the smooth scaling blends no colour from
        // transparent pixels into the edges.
        add(full.convertToFormat(QImage::Format_ARGB32_Premultiplied)
                .scaled(side, side, Qt::KeepAspectRatio, Qt::SmoothTransformation),
            static_cast<std::size_t>(side) * static_cast<std::size_t>(side) * 4);
    }
    add(full, static_cast<std::size_t>(full.sizeInBytes()));
    return icon;
}

QByteArray unreadableFontMessage(const platform::UnreadableFont& font)
{
    const char* cause = content::kFontBroken;
    if (font.cause == platform::UnreadableFont::Cause::NoRights)
        cause = content::kFontNoRights;
    else if (font.cause == platform::UnreadableFont::Cause::Missing)
        cause = content::kFontMissing;
    QByteArray message = content::kErrorFontUnreadable;
    const QByteArray file = ui::toCp936(QDir::toNativeSeparators(font.file));
    const qsizetype at = message.indexOf("%s");
    message.replace(at, 2, file);
    message.replace(message.indexOf("%s", at + file.size()), 2, cause);
    return message;
}

} // namespace

Program::Program(Platform& platform, Layouts layouts, const HandlerTable& handlers,
                 Allocator& allocator)
    : m_layouts(layouts), m_context(platform, layouts, handlers, allocator)
{}

Program::~Program()
{
    // The report's box goes with the context it is shown from.
    reportThreadRefusalsIn({});
}

int Program::start()
{
    prepare();
    runEventLoop();
    return m_exitCode;
}

void Program::prepare()
{
    Context& c = m_context;
    // The services. Without the converter every title and caption would come
    // out empty; the open operation needs nothing made ready, as it starts a
    // separate program.
    if (!ui::cp936Available())
        c.fatalError(content::kErrorNoTextConverter);
    QDir::setCurrent(QCoreApplication::applicationDirPath());
    if (!c.windows().readable())
        c.fatalError(content::kErrorLayoutUnreadable);
    QApplication::setQuitOnLastWindowClosed(false);
    // Qt's accessibility starts the thread of its D-Bus connections with its
    // first use, and no window, the report's box included, shows without it:
    // started here, before the first window, a refusal still goes to the
    // error output; from then on every thread refused is the report's.
    QAccessible::isActive();
    startPaintThreads();
    reportThreadRefusalsIn([&c](std::size_t stack) { c.memory().exhausted(stack); });
    ui::installAccessibility();
    // A window another program destroyed is closed as its close button would
    // close it: the launcher's end ends the program as closing it does.
    platform::watchDestroyedWindows([](QWindow* window) { window->close(); });
    QApplication::setWindowIcon(programIcon(c.memory()));
    holdFaces();

    // Floating point: round to nearest, every exception masked.
    std::fesetenv(FE_DFL_ENV);

    // The shared state and the clean-up that releases it at the normal end.
    c.pictures().create();
    c.fatal().setCleanup([this] { releaseSharedState(); });

    // The first window.
    if (!c.loadWindow(WindowId::Launcher, false))
        c.fatalError(content::kErrorLauncherNotCreated);
}

void Program::holdFaces()
{
    // Where the system holds the faces, none can fail to load here.
    if (!platform::facesLoadIntoProgram())
        return;
    // The boxes first, with the notice's texts and the buttons' captions. The
    // faces of those are the report's as well; without them not even the
    // report could be read in its box.
    QByteArray boxes;
    for (const char* text : {content::kNoticeQuestion, content::kNoticeInformation,
                             content::kButtonOk, content::kButtonYes, content::kButtonNo})
        boxes += QByteArray(text) + ' ';
    QString uncovered;
    if (!m_faces.hold(QApplication::font(), ui::fromCp936(boxes), &uncovered).isEmpty())
        reportExhaustedMemory(0);
    for (const ui::WindowLayout* layout : {m_layouts.launcher, m_layouts.preview}) {
        if (!layout)
            continue;
        for (const auto& [font, captions] : ui::captionsByFont(*layout)) {
            if (!m_faces.hold(font, captions, &uncovered).isEmpty())
                m_context.memory().exhausted(0);
        }
    }
    // A character no font that can be read has, though one that cannot be
    // read has it: not memory, and the report says which file and why.
    for (const char32_t character : uncovered.toUcs4()) {
        if (const auto font = platform::unreadableFontWith(character))
            m_context.fatalError(unreadableFontMessage(*font));
    }
}

void Program::runEventLoop()
{
    m_exitCode = m_context.windows().run();
}

int Program::end()
{
    m_context.fatal().runCleanup();
    return m_exitCode;
}

void Program::releaseSharedState()
{
    m_context.pictures().release();
}

} // namespace shell
