// A web-process module for the window tests: it only leaves a mark that it ran, in the file that
// TRESSIVAL_TEST_MARKER names, so a test can tell whether the engine loaded a folder's modules.
#include <cstdio>
#include <webkit2/webkit-web-extension.h>

extern "C" G_MODULE_EXPORT void webkit_web_extension_initialize(WebKitWebExtension*) {
    const char* path = g_getenv("TRESSIVAL_TEST_MARKER");
    if (path == nullptr) {
        return;
    }
    if (std::FILE* mark = std::fopen(path, "a")) {
        std::fputs("ran\n", mark);
        std::fclose(mark);
    }
}
