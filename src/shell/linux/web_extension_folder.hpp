#pragma once

#include "runtime/result.hpp"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>

// Where the web processes find the bridge's web-process half. The engine loads every module of the
// folder it is given into every web process, so a folder that someone else can write to would run
// their code inside every page: such a folder is refused, and pages use the bridge's scheme instead.
namespace tressival::shell::linux_backend {

// The folder `relative` to the folder that holds `executable`, with `..` taken lexically (the
// executable's path is the kernel's own, free of symbolic links).
std::filesystem::path folder_beside(const std::filesystem::path& executable, const std::filesystem::path& relative);

// Succeeds when the engine may load `folder` for the user `user`: it is a real folder (no symbolic
// link) owned by root or by `user` that neither its group nor others can write, it holds `module`,
// and so is every entry in it. Otherwise says why not.
Result<void, std::string> check_extension_folder(const std::filesystem::path& folder, std::string_view module,
                                                 uid_t user);

// The program's own extension folder, found beside its executable and checked once per process.
// Empty when it is refused; the reason is then written once, in one line, to the standard error stream.
const std::optional<std::string>& trusted_web_extension_folder();

} // namespace tressival::shell::linux_backend
