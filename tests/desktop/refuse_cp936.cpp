// Preloaded into the program: the system has no CP936 converter. Every other
// conversion goes to the real iconv_open.
#include <dlfcn.h>
#include <iconv.h>
#include <strings.h>

#include <cerrno>

extern "C" iconv_t iconv_open(const char* to, const char* from)
{
    if (strcasecmp(to, "CP936") == 0 || strcasecmp(from, "CP936") == 0) {
        errno = EINVAL;
        return reinterpret_cast<iconv_t>(-1);
    }
    using Open = iconv_t (*)(const char*, const char*);
    static const auto next = reinterpret_cast<Open>(dlsym(RTLD_NEXT, "iconv_open"));
    if (!next) {
        errno = EINVAL;
        return reinterpret_cast<iconv_t>(-1);
    }
    return next(to, from);
}
