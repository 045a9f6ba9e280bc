/*
 * Tests how the Linux shell picks the program's profile folder and creates it. profile_directory
 * is given a fake environment built by `environment`, so the XDG_DATA_HOME and HOME rules are
 * checked without touching the real process environment. Identifiers that cannot name one folder
 * must be refused. The PrivateDirectory fixture gives each test a fresh folder under /tmp, removed
 * afterwards. In it, ensure_private_directory must make the folder and any missing parents at mode
 * 0700, and fail where a regular file stands.
 */
#include "shell/linux/profile.hpp"

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <sys/stat.h>

namespace tressival::shell::linux_backend {
namespace {

// The map is moved into the lambda, so the strings behind the returned pointers live as long as
// the Environment. A name not in the map yields nullptr, as getenv does for an unset variable.
Environment environment(std::map<std::string, std::string> values) {
    return [values = std::move(values)](const char* name) -> const char* {
        auto found = values.find(name);
        return found == values.end() ? nullptr : found->second.c_str();
    };
}

TEST(ProfileDirectory, LivesInTheUsersDataFolder) {
    struct Case {
        std::map<std::string, std::string> env;
        std::string folder;
    };
    // Traced: an absolute XDG_DATA_HOME wins, so "/data" gives "/data/com.example.tressival.win".
    // Otherwise HOME plus ".local/share" is used, also when XDG_DATA_HOME is relative or empty.
    const Case cases[] = {
        {{{"XDG_DATA_HOME", "/data"}, {"HOME", "/home/ada"}}, "/data/com.example.tressival.win"},
        {{{"HOME", "/home/ada"}}, "/home/ada/.local/share/com.example.tressival.win"},
        // A relative data folder is ignored, as the base-directory rules say.
        {{{"XDG_DATA_HOME", "data"}, {"HOME", "/home/ada"}},
         "/home/ada/.local/share/com.example.tressival.win"},
        {{{"XDG_DATA_HOME", ""}, {"HOME", "/home/ada"}}, "/home/ada/.local/share/com.example.tressival.win"},
    };
    for (const Case& c : cases) {
        auto folder = profile_directory("com.example.tressival.win", environment(c.env));
        ASSERT_TRUE(folder) << folder.error();
        EXPECT_EQ(folder->string(), c.folder);
    }
}

TEST(ProfileDirectory, RefusesIdentifiersThatAreNoFolderName) {
    // Each identifier is empty, a dot name, or holds a "/", so it could not name a single folder
    // inside the data folder; "../escape" would even leave it.
    for (std::string_view identifier : {"", ".", "..", "com/example", "../escape"}) {
        EXPECT_FALSE(profile_directory(identifier, environment({{"HOME", "/home/ada"}}))) << identifier;
    }
}

class PrivateDirectory : public ::testing::Test {
  protected:
    void SetUp() override {
        // mkdtemp fills in the trailing XXXXXX in place, so the pattern must be a writable array,
        // and root_ takes the name only after the call has succeeded.
        char pattern[] = "/tmp/truss-profile-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        root_ = pattern;
    }
    void TearDown() override { std::filesystem::remove_all(root_); }
    // Masking with 07777 keeps the permission, setuid, setgid and sticky bits and drops the
    // file-type bits, so results compare directly with values such as 0700.
    static unsigned mode(const std::filesystem::path& path) {
        struct stat info {};
        EXPECT_EQ(::stat(path.c_str(), &info), 0);
        return info.st_mode & 07777;
    }
    std::filesystem::path root_;
};

TEST_F(PrivateDirectory, IsCreatedWithItsParentsForTheUserAlone) {
    const auto folder = root_ / "share" / "com.example.tressival.win";
    ASSERT_TRUE(ensure_private_directory(folder));
    EXPECT_EQ(mode(folder), 0700u);
    EXPECT_TRUE(std::filesystem::is_directory(root_ / "share"));
    // An existing folder must be accepted, not treated as a failure.
    ASSERT_TRUE(ensure_private_directory(folder)) << "a second start reuses the folder";
}

TEST_F(PrivateDirectory, MissingParentsAreMadeForTheUserAloneWhateverTheUmask) {
    // An existing parent is left as it is; only what is made here is private.
    const auto existing = root_ / "existing";
    // mkdir's mode is reduced by the umask, so chmod then sets exactly 0755, which the test later
    // expects to find unchanged.
    ASSERT_EQ(::mkdir(existing.c_str(), 0755), 0);
    ASSERT_EQ(::chmod(existing.c_str(), 0755), 0);
    const auto folder = existing / "data" / "share" / "com.example.tressival.win";
    // With umask 0 nothing reduces the requested modes, so the 0700 results must come from the
    // code itself and not from a strict umask; the old umask is restored right after the call.
    const mode_t previous = ::umask(0);
    const auto made = ensure_private_directory(folder);
    ::umask(previous);
    ASSERT_TRUE(made) << made.error();
    EXPECT_EQ(mode(existing), 0755u);
    for (const auto& made_here : {existing / "data", existing / "data" / "share", folder}) {
        EXPECT_EQ(mode(made_here), 0700u) << made_here;
    }
}

TEST_F(PrivateDirectory, FailsWhereAFileStands) {
    const auto file = root_ / "taken";
    std::FILE* made = std::fopen(file.c_str(), "w");
    ASSERT_NE(made, nullptr);
    std::fclose(made);
    // Both the file itself and a path below it must fail, rather than replace the file or pass
    // through it.
    EXPECT_FALSE(ensure_private_directory(file));
    EXPECT_FALSE(ensure_private_directory(file / "below"));
}

} // namespace
} // namespace tressival::shell::linux_backend
