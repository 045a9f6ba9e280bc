#pragma once

#include "runtime/result.hpp"
#include "shell/windows/webview2.hpp"

#include <filesystem>
#include <string>

#include <windows.h>

// The engine's loader library, loaded from a known folder and never searched for on the system path.
namespace tressival::shell::windows_backend {

inline constexpr const wchar_t* loader_file_name = L"WebView2Loader.dll";

class EngineLoader {
  public:
    // Loads the loader from `folder`, takes its two entry points and asks it for the installed
    // runtime. Fails where the library, an entry point or the runtime is missing.
    static Result<EngineLoader, std::string> load(const std::filesystem::path& folder);

    EngineLoader(EngineLoader&& other) noexcept;
    EngineLoader& operator=(EngineLoader&&) = delete;
    EngineLoader(const EngineLoader&) = delete;
    ~EngineLoader();

    const std::string& version() const { return version_; }

    // Starts creating an environment whose profile lives in `profile_folder`; the engine answers
    // through `handler` on this thread.
    HRESULT create_environment(const std::wstring& profile_folder,
                               webview2::ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler) const;

  private:
    EngineLoader() = default;

    HMODULE module_ = nullptr;
    webview2::CreateEnvironmentWithOptionsFunction create_ = nullptr;
    std::string version_;
};

// The folder that holds the running executable.
Result<std::filesystem::path, std::string> executable_folder();

} // namespace tressival::shell::windows_backend
