/*
 * Opens the video libraries at run time and fills a table of function pointers from them on the
 * first call of Av(). The text of the first failure is kept beside the table, so later calls throw
 * the same error without loading again.
 */
#include "video/libav.h"

#include <dlfcn.h>

#include <mutex>
#include <string>

#include "video/frame.h"

namespace video {
namespace {

#define MOSARO_STRING(x) #x
// The major version is expanded before MOSARO_STRING quotes it, so a major of 60 gives
// "libavcodec.so.60" and not the macro's name. This ties the library loaded to the headers
// compiled against.
#define MOSARO_SONAME(library, major) "lib" library ".so." MOSARO_STRING(major)

// Loaded for good: the decoders' threads and frames outlive any one video.
void* Load(const char* soname, std::string& failure) {
    // RTLD_NOW makes an unresolved function fail here, not at some later call.
    void* library = ::dlopen(soname, RTLD_NOW | RTLD_GLOBAL);
    if (library == nullptr && failure.empty()) failure = ::dlerror();
    return library;
}

Libav Loaded(std::string& failure) {
    Libav av;
    void* const libraries[] = {
        Load(MOSARO_SONAME("avutil", LIBAVUTIL_VERSION_MAJOR), failure),
        Load(MOSARO_SONAME("swscale", LIBSWSCALE_VERSION_MAJOR), failure),
        Load(MOSARO_SONAME("avcodec", LIBAVCODEC_VERSION_MAJOR), failure),
        Load(MOSARO_SONAME("avformat", LIBAVFORMAT_VERSION_MAJOR), failure),
    };
    if (!failure.empty()) return av;
    auto find = [&](const char* name) -> void* {
        for (void* library : libraries)
            if (void* symbol = ::dlsym(library, name)) return symbol;
        if (failure.empty()) failure = std::string(name) + " is missing";
        return nullptr;
    };
// decltype takes each pointer's type from the header without creating a link-time reference to the
// function.
#define MOSARO_LIBAV_FIND(name) av.name = reinterpret_cast<decltype(&::name)>(find(#name));
    MOSARO_LIBAV_FUNCTIONS(MOSARO_LIBAV_FIND)
#undef MOSARO_LIBAV_FIND
    return av;
}

}  // namespace

const Libav& Av() {
    static std::string failure;
    // failure must be declared first, as Loaded() writes to it during this one-time
    // initialisation.
    static const Libav av = Loaded(failure);
    if (!failure.empty()) throw VideoError("the video libraries cannot be loaded: " + failure);
    return av;
}

}  // namespace video
