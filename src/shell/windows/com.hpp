#pragma once

// Small owners for COM objects and the strings COM hands out, and the base of the objects the shell
// implements for the engine to call.

#include <atomic>
#include <string>
#include <string_view>
#include <utility>

#include <objbase.h>
#include <windows.h>

namespace tressival::shell::windows_backend {

// Holds one reference to a COM object and releases it when it goes.
template <class T> class ComPtr {
  public:
    ComPtr() = default;
    ComPtr(std::nullptr_t) {}
    // Takes over a reference the caller already holds (as out-parameters return them).
    static ComPtr adopt(T* raw) {
        ComPtr p;
        p.raw_ = raw;
        return p;
    }
    // Adds a reference of its own (for pointers the engine lends to a call).
    static ComPtr share(T* raw) {
        if (raw != nullptr) {
            raw->AddRef();
        }
        return adopt(raw);
    }
    ComPtr(const ComPtr& other) : raw_(other.raw_) {
        if (raw_ != nullptr) {
            raw_->AddRef();
        }
    }
    ComPtr(ComPtr&& other) noexcept : raw_(std::exchange(other.raw_, nullptr)) {}
    ComPtr& operator=(ComPtr other) noexcept {
        std::swap(raw_, other.raw_);
        return *this;
    }
    ~ComPtr() { reset(); }

    void reset() {
        if (T* raw = std::exchange(raw_, nullptr)) {
            raw->Release();
        }
    }
    T* get() const { return raw_; }
    T* operator->() const { return raw_; }
    explicit operator bool() const { return raw_ != nullptr; }
    // For an out-parameter: drops what is held and lends the slot.
    T** put() {
        reset();
        return &raw_;
    }

  private:
    T* raw_ = nullptr;
};

// A string that the engine allocated with CoTaskMemAlloc and handed over.
class CoTaskString {
  public:
    CoTaskString() = default;
    CoTaskString(const CoTaskString&) = delete;
    CoTaskString& operator=(const CoTaskString&) = delete;
    ~CoTaskString() { CoTaskMemFree(raw_); }

    LPWSTR* put() {
        CoTaskMemFree(std::exchange(raw_, nullptr));
        return &raw_;
    }
    std::wstring_view view() const { return raw_ != nullptr ? std::wstring_view(raw_) : std::wstring_view(); }
    bool empty() const { return raw_ == nullptr || raw_[0] == L'\0'; }

  private:
    LPWSTR raw_ = nullptr;
};

// UTF-8 to UTF-16 and back; malformed input becomes U+FFFD, as the system's conversions do.
std::wstring widen(std::string_view text);
std::string narrow(std::wstring_view text);

// The system's description of an HRESULT, with its number.
std::string describe_hresult(HRESULT result);

// COM interfaces have no destructor in their tables, so their bases warn; the objects below are only
// ever deleted through their own virtual destructor, from Release.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"

// The reference count and QueryInterface of an object that implements `Interface`. Objects start
// with one reference, which the creator owns.
template <class Interface> class ComObject : public Interface {
  public:
    ComObject() = default;
    ComObject(const ComObject&) = delete;
    ComObject& operator=(const ComObject&) = delete;
    virtual ~ComObject() = default;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override {
        if (object == nullptr) {
            return E_POINTER;
        }
        if (IsEqualGUID(riid, IID_IUnknown) || IsEqualGUID(riid, Interface::iid)) {
            *object = static_cast<Interface*>(this);
            this->AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
    ULONG STDMETHODCALLTYPE Release() override {
        const ULONG left = --references_;
        if (left == 0) {
            delete this;
        }
        return left;
    }

  private:
    std::atomic<ULONG> references_{1};
};

template <class Interface, class Function, class Signature = decltype(&Interface::Invoke)> class Callback;

// A handler whose Invoke calls `Function` with the engine's arguments.
template <class Interface, class Function, class... Args>
class Callback<Interface, Function, HRESULT (STDMETHODCALLTYPE Interface::*)(Args...)> final
    : public ComObject<Interface> {
  public:
    explicit Callback(Function function) : function_(std::move(function)) {}
    // No exception may unwind into the engine's frames: one that escapes ends the process here.
    HRESULT STDMETHODCALLTYPE Invoke(Args... args) noexcept override { return function_(args...); }

  private:
    Function function_;
};

#pragma GCC diagnostic pop

template <class Interface, class Function> ComPtr<Interface> make_callback(Function function) {
    return ComPtr<Interface>::adopt(new Callback<Interface, Function>(std::move(function)));
}

} // namespace tressival::shell::windows_backend
