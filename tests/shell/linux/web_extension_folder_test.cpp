/*
 * Tests check_extension_folder, which decides whether a folder of web-process modules may be
 * handed to the engine for a given user. The ExtensionFolder fixture lays out a trusted folder
 * under /tmp for each test. Each refusal case spoils a copy of that folder and expects an error
 * whose text holds a given phrase. Cases that need files owned by another user can only be set up
 * by root, so they skip when the tests run as anyone else.
 */
#include "shell/linux/web_extension_folder.hpp"

#include <cstdio>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace tressival::shell::linux_backend {
namespace {

namespace fs = std::filesystem;

// The module the check requires to be present, as a regular file, in the folder.
constexpr std::string_view module = "libtressival_web_extension.so";
// Owner given to files by give_away; the refusal messages must name this number.
constexpr uid_t someone_else = 65534;

// A folder laid out as an install makes it: 0755, holding the module at 0644, both the user's own.
class ExtensionFolder : public ::testing::Test {
  protected:
    void SetUp() override {
        char pattern[] = "/tmp/truss-extension-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        root_ = pattern;
        folder_ = root_ / "web-extensions";
        ASSERT_EQ(::mkdir(folder_.c_str(), 0755), 0);
        // chmod after mkdir, because mkdir's mode is reduced by the umask and the layout needs
        // exactly 0755.
        ASSERT_EQ(::chmod(folder_.c_str(), 0755), 0);
        write(folder_ / module, 0644);
    }
    void TearDown() override { fs::remove_all(root_); }

    static void write(const fs::path& path, mode_t mode) {
        std::FILE* file = std::fopen(path.c_str(), "w");
        ASSERT_NE(file, nullptr) << path;
        std::fclose(file);
        ASSERT_EQ(::chmod(path.c_str(), mode), 0);
    }
    // Gives `path` to another user; only root can, so the case is skipped otherwise.
    static bool give_away(const fs::path& path) {
        // lchown changes a link itself rather than its target. It fails for anyone but root, so
        // give_away then returns false.
        return ::geteuid() == 0 && ::lchown(path.c_str(), someone_else, someone_else) == 0;
    }

    // The real user id is the owner the check expects.
    Result<void, std::string> check(const fs::path& folder) const {
        return check_extension_folder(folder, module, ::getuid());
    }

    fs::path root_;
    fs::path folder_;
};

TEST_F(ExtensionFolder, AFolderOfTheUsersOwnIsTrusted) {
    auto checked = check(folder_);
    EXPECT_TRUE(checked) << checked.error();
    // The module's execute bits and a read-only folder change nothing.
    ASSERT_EQ(::chmod((folder_ / module).c_str(), 0755), 0);
    // The folder is made read-only, then set back to 0755 at the end so TearDown can remove the
    // module inside it.
    ASSERT_EQ(::chmod(folder_.c_str(), 0555), 0);
    checked = check(folder_);
    EXPECT_TRUE(checked) << checked.error();
    ASSERT_EQ(::chmod(folder_.c_str(), 0755), 0);
}

TEST_F(ExtensionFolder, IsRefusedWhereSomeoneElseCouldPlaceCode) {
    struct Case {
        const char* what;
        std::function<void(const fs::path& folder)> spoil;
        const char* reason;
    };
    // Each spoil lets another user write to the folder or to a module, or leaves the module
    // missing, a link or a folder. The reason is a fragment the error text must contain.
    const Case cases[] = {
        {"folder writable by its group", [](const fs::path& f) { ::chmod(f.c_str(), 0775); }, "writable"},
        {"folder writable by others", [](const fs::path& f) { ::chmod(f.c_str(), 0757); }, "writable"},
        // The sticky bit keeps others from replacing the module, not from adding modules of their own.
        {"sticky folder writable by all", [](const fs::path& f) { ::chmod(f.c_str(), 01777); }, "writable"},
        {"module writable by others",
         [](const fs::path& f) { ::chmod((f / module).c_str(), 0646); }, "writable"},
        {"module writable by its group",
         [](const fs::path& f) { ::chmod((f / module).c_str(), 0664); }, "writable"},
        // The engine loads every module of the folder, not only ours.
        {"another module writable by others", [](const fs::path& f) { write(f / "libother.so", 0666); },
         "writable"},
        {"module missing", [](const fs::path& f) { fs::remove(f / module); }, "holds no"},
        {"module replaced by a link",
         [](const fs::path& f) {
             // The link is relative and points to a regular file in the same folder, so it is
             // refused for being a link, not for a bad target.
             fs::rename(f / module, f / "real.so");
             fs::create_symlink("real.so", f / module);
         },
         "symbolic link"},
        {"module is a folder",
         [](const fs::path& f) {
             fs::remove(f / module);
             ::mkdir((f / module).c_str(), 0755);
         },
         "no regular file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path folder = root_ / c.what;
        // Each case gets its own copy of the pristine folder, named after the case, set back to
        // 0755, so one case's damage cannot affect another.
        fs::copy(folder_, folder, fs::copy_options::recursive);
        ::chmod(folder.c_str(), 0755);
        c.spoil(folder);
        const auto checked = check(folder);
        // ASSERT here, so error() below is read only from a failed result.
        ASSERT_FALSE(checked);
        EXPECT_NE(checked.error().find(c.reason), std::string::npos) << checked.error();
    }
}

TEST_F(ExtensionFolder, IsRefusedWhereItIsNoFolderOfItsOwn) {
    const fs::path link = root_ / "link";
    fs::create_symlink(folder_, link);
    const fs::path file = root_ / "file";
    write(file, 0644);
    // A missing path, a link to a good folder, a regular file and a path below that file: all must
    // fail, the link even though its target passes.
    for (const fs::path& folder : {root_ / "missing", link, file, file / "below"}) {
        SCOPED_TRACE(folder.string());
        EXPECT_FALSE(check(folder));
    }
}

TEST_F(ExtensionFolder, IsRefusedWhenItBelongsToAnotherUser) {
    // The folder of someone else, as any user other than its owner sees it.
    const auto seen_by_another = check_extension_folder(folder_, module, ::getuid() + 1);
    // As root the folder is root's, and root's files are accepted for every user, so the refusal
    // is expected only for other users.
    if (::getuid() != 0) {
        ASSERT_FALSE(seen_by_another);
        EXPECT_NE(seen_by_another.error().find("belongs to user"), std::string::npos) << seen_by_another.error();
    }
    if (!give_away(folder_ / module)) {
        GTEST_SKIP() << "only root can give a file to another user";
    }
    auto checked = check(folder_);
    ASSERT_FALSE(checked);
    EXPECT_NE(checked.error().find("belongs to user 65534"), std::string::npos) << checked.error();
    // The module goes back to root, whose files are accepted, and the folder itself is given away,
    // so this refusal comes from the folder's owner alone.
    ASSERT_TRUE(::lchown((folder_ / module).c_str(), 0, 0) == 0 && give_away(folder_));
    checked = check(folder_);
    ASSERT_FALSE(checked);
    EXPECT_NE(checked.error().find("belongs to user 65534"), std::string::npos) << checked.error();
}

TEST_F(ExtensionFolder, RootsFilesAreTrustedForEveryUser) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "needs files owned by root: an installed package's folder";
    }
    // Here the fixture's files belong to root, and the check passes even when the expected owner
    // is someone_else.
    auto checked = check_extension_folder(folder_, module, someone_else);
    EXPECT_TRUE(checked) << checked.error();
}

} // namespace
} // namespace tressival::shell::linux_backend
