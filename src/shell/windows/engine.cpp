// Finding the engine: its loader beside the program, and the runtime the loader finds.
#include "shell/windows/engine.hpp"

#include "shell/windows/com.hpp"
#include "shell/windows/view.hpp"

#include <utility>
#include <vector>

namespace tressival::shell::windows_backend {
namespace {

std::string last_error_text() {
    return describe_hresult(HRESULT_FROM_WIN32(GetLastError()));
}

template <class Function> Function entry_point(HMODULE module, const char* name) {
    // The loader's entry points are plain C functions; their type is the engine's interface.
    return reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

} // namespace

Result<std::filesystem::path, std::string> executable_folder() {
    std::vector<wchar_t> buffer(MAX_PATH);
    for (;;) {
        const DWORD length = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (length == 0) {
            return unexpected("cannot read the program's path: " + last_error_text());
        }
        if (length < buffer.size()) {
            const std::filesystem::path program(std::wstring(buffer.data(), length));
            if (!program.has_parent_path()) {
                return unexpected(std::string("the program's path names no folder"));
            }
            return program.parent_path();
        }
        if (buffer.size() >= 32768) {
            return unexpected(std::string("the program's path is too long"));
        }
        buffer.resize(buffer.size() * 2);
    }
}

Result<EngineLoader, std::string> EngineLoader::load(const std::filesystem::path& folder) {
    const std::filesystem::path file = folder / loader_file_name;
    EngineLoader loader;
    // The full path, and its own folder first for what it needs in turn: a library of the same name
    // elsewhere on the search path is never taken instead.
    loader.module_ = LoadLibraryExW(file.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    if (loader.module_ == nullptr) {
        return unexpected("cannot load " + narrow(file.wstring()) + ": " + last_error_text());
    }
    loader.create_ =
        entry_point<webview2::CreateEnvironmentWithOptionsFunction>(loader.module_, webview2::create_environment_export);
    const auto version_of =
        entry_point<webview2::GetAvailableBrowserVersionStringFunction>(loader.module_, webview2::browser_version_export);
    if (loader.create_ == nullptr || version_of == nullptr) {
        return unexpected(narrow(file.wstring()) + " lacks the engine's entry points");
    }
    CoTaskString version;
    const HRESULT found = version_of(nullptr, version.put());
    if (FAILED(found) || version.empty()) {
        return unexpected("no WebView2 runtime found: " +
                          (FAILED(found) ? describe_hresult(found) : std::string("the loader named no version")));
    }
    loader.version_ = narrow(version.view());
    return loader;
}

EngineLoader::EngineLoader(EngineLoader&& other) noexcept
    : module_(std::exchange(other.module_, nullptr)), create_(std::exchange(other.create_, nullptr)),
      version_(std::move(other.version_)) {}

EngineLoader::~EngineLoader() {
    // The library stays: the engine's objects and threads may outlive the loader record, and the
    // process never loads it twice.
}

HRESULT EngineLoader::create_environment(
    const std::wstring& profile_folder,
    webview2::ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler) const {
    return create_(nullptr, profile_folder.c_str(), nullptr, handler);
}

Engine::Engine(std::unique_ptr<EngineLoader> loader) : loader_(std::move(loader)) {}
Engine::Engine(Engine&&) noexcept = default;
Engine& Engine::operator=(Engine&&) noexcept = default;
Engine::~Engine() = default;

const std::string& Engine::version() const {
    return loader_->version();
}

Result<Engine, std::string> Engine::find() {
    auto folder = executable_folder();
    if (!folder) {
        return unexpected(std::move(folder.error()));
    }
    return find_in(*folder);
}

Result<Engine, std::string> Engine::find_in(const std::filesystem::path& folder) {
    auto loader = EngineLoader::load(folder);
    if (!loader) {
        return unexpected(std::move(loader.error()));
    }
    return Engine(std::make_unique<EngineLoader>(std::move(*loader)));
}

} // namespace tressival::shell::windows_backend
