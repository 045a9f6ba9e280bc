/*
 * Deleters that let std::unique_ptr own GLib objects: GObjectPtr drops one reference when reset or
 * destroyed, and GErrorPtr frees a GError.
 */
#pragma once

#include <glib-object.h>
#include <memory>

// Ownership of GLib objects in the backend's types.
namespace tressival::shell::linux_backend {

template <class T> struct GObjectUnref {
    void operator()(T* object) const {
        if (object != nullptr) {
            g_object_unref(object);
        }
    }
};
template <class T> using GObjectPtr = std::unique_ptr<T, GObjectUnref<T>>;

struct GErrorFree {
    // No null check is needed here, since unique_ptr never calls its deleter on null.
    void operator()(GError* error) const { g_error_free(error); }
};
using GErrorPtr = std::unique_ptr<GError, GErrorFree>;

} // namespace tressival::shell::linux_backend
