/*
 * Binds the handler table to this context and fills m_services with the callbacks for the windows.
 * Handlers are found by name through handler(). The callbacks capture this, so the context must
 * stay at one address while they can run.
 */
#include "shell/context.h"

#include <cmath>

namespace shell {

Context::Context(Platform& platform, WindowStack::Layouts layouts, const HandlerTable& handlers,
                 Allocator& allocator)
    : m_platform(platform), m_fatal(platform), m_memory(m_fatal, allocator),
      m_pictures(m_memory, m_fatal), m_promotionAddress(LUMAQI_PROMOTION_URL),
      m_frames([this](std::size_t size) { m_memory.exhausted(size); }),
      m_windows(layouts, m_services, m_fatal)
{
    for (const auto& entry : handlers) {
        const HandlerFunction function = entry.second;
        // A name listed twice keeps its first function, as emplace does not overwrite.
        m_handlers.emplace(entry.first, [this, function] { function(*this); });
    }
    m_services.handler = [this](const char* name) { return handler(name); };
    m_services.openLink = [&platform](const QByteArray& address) {
        return shell::openLink(platform, address);
    };
    m_services.exhausted = [this](std::size_t size) { m_memory.exhausted(size); };
    m_services.frames = &m_frames;
}

void Context::fatalError(const QByteArray& message, int code)
{
    m_fatal.raise(message, code);
}

double Context::remainder(double dividend, double divisor)
{
    // fatalError() does not return, so fmod only gets a nonzero divisor: -7 and 3 give -1.
    if (divisor == 0)
        fatalError(content::kErrorRemainderByZero);
    return std::fmod(dividend, divisor);
}

ui::Handler Context::handler(const char* name) const
{
    // Null is looked up as "", since a std::string cannot be made from it.
    const auto it = m_handlers.find(name ? name : "");
    return it == m_handlers.end() ? ui::Handler() : it->second;
}

box::Answer Context::messageBox(const QByteArray& text, int style, const QByteArray& title)
{
    return m_platform.messageBox(text, style,
                                 title.isEmpty() ? content::kMessageBoxDefaultTitle : title, true);
}

} // namespace shell
