// Preloaded into the program: once the file named by BREAK_X11_WHEN exists,
// libxcb says the X connection was closed for want of memory
// (XCB_CONN_CLOSED_MEM_INSUFFICIENT), as it does when an allocation of its
// own fails. Until then it says what the real connection says.
#include <dlfcn.h>
#include <unistd.h>

#include <cstdlib>

struct xcb_connection_t;

extern "C" int xcb_connection_has_error(xcb_connection_t* c)
{
    using HasError = int (*)(xcb_connection_t*);
    static const auto next =
        reinterpret_cast<HasError>(dlsym(RTLD_NEXT, "xcb_connection_has_error"));
    static const char* when = std::getenv("BREAK_X11_WHEN");
    constexpr int kMemInsufficient = 3;
    if (when && access(when, F_OK) == 0)
        return kMemInsufficient;
    return next ? next(c) : 0;
}
