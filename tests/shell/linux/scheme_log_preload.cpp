// Preloaded into the window tests' program: appends the scheme of every custom-scheme request that
// the program answers to the file that TRESSIVAL_TEST_SCHEME_LOG names, then answers it as usual.
// The tests read it to tell which route the bridge's requests took, without depending on timing.
#include <cstdio>
#include <dlfcn.h>
#include <webkit2/webkit2.h>

namespace {

void note(WebKitURISchemeRequest* request) {
    const char* path = g_getenv("TRESSIVAL_TEST_SCHEME_LOG");
    using SchemeOf = const char* (*)(WebKitURISchemeRequest*);
    static const auto scheme_of =
        reinterpret_cast<SchemeOf>(dlsym(RTLD_NEXT, "webkit_uri_scheme_request_get_scheme"));
    if (path == nullptr || scheme_of == nullptr) {
        return;
    }
    if (std::FILE* log = std::fopen(path, "a")) {
        std::fprintf(log, "%s\n", scheme_of(request));
        std::fclose(log);
    }
}

template <class Function> Function real(const char* name) {
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

} // namespace

extern "C" {

G_MODULE_EXPORT void webkit_uri_scheme_request_finish_with_response(WebKitURISchemeRequest* request,
                                                                    WebKitURISchemeResponse* response) {
    note(request);
    static const auto next = real<void (*)(WebKitURISchemeRequest*, WebKitURISchemeResponse*)>(
        "webkit_uri_scheme_request_finish_with_response");
    next(request, response);
}

G_MODULE_EXPORT void webkit_uri_scheme_request_finish(WebKitURISchemeRequest* request, GInputStream* stream,
                                                      gint64 length, const gchar* content_type) {
    note(request);
    static const auto next = real<void (*)(WebKitURISchemeRequest*, GInputStream*, gint64, const gchar*)>(
        "webkit_uri_scheme_request_finish");
    next(request, stream, length, content_type);
}

G_MODULE_EXPORT void webkit_uri_scheme_request_finish_error(WebKitURISchemeRequest* request, GError* error) {
    note(request);
    static const auto next =
        real<void (*)(WebKitURISchemeRequest*, GError*)>("webkit_uri_scheme_request_finish_error");
    next(request, error);
}

} // extern "C"
