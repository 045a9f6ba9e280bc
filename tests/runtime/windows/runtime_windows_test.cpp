// The run time's Windows half: system threads with their descriptions and reservations, the
// standard error stream as a handle, the system's error texts, its random source and aligned memory.
#include "runtime/fatal_failure.hpp"
#include "runtime/os.hpp"
#include "runtime/runtime_start.hpp"
#include "runtime/standard_error.hpp"
#include "runtime/thread.hpp"
#include "runtime/windows/unicode.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <windows.h>

namespace tressival::runtime {
namespace {

// The system's description of the calling thread, or nothing where the system keeps none.
std::optional<std::string> current_description() {
    using GetThreadDescriptionFunction = HRESULT(WINAPI*)(HANDLE, PWSTR*);
    const auto get = reinterpret_cast<GetThreadDescriptionFunction>(
        reinterpret_cast<void*>(::GetProcAddress(::GetModuleHandleW(L"kernel32.dll"), "GetThreadDescription")));
    if (get == nullptr) {
        return std::nullopt;
    }
    PWSTR description = nullptr;
    if (FAILED(get(::GetCurrentThread(), &description))) {
        return std::nullopt;
    }
    std::string text = windows::narrow(description);
    ::LocalFree(description);
    return text;
}

struct ThreadView {
    std::string record_name;
    std::optional<std::string> description;
    std::size_t reserved = 0;
};

ThreadView view_current_thread() {
    ULONG_PTR low = 0;
    ULONG_PTR high = 0;
    ::GetCurrentThreadStackLimits(&low, &high);
    return ThreadView{std::string(current_thread_name()), current_description(), static_cast<std::size_t>(high - low)};
}

TEST(WindowsThread, DescribesTheThreadByItsWholeNameAndReservesItsStack) {
    const std::optional<std::string> own = current_description();
    struct Case {
        std::optional<std::string> name;
        std::optional<std::size_t> stack_size;
        std::string record_name;
        std::optional<std::string> description; // where the system keeps descriptions
        std::size_t least_reserved;
    };
    const Case cases[] = {
        // Windows keeps the whole name, not the first 15 bytes as Linux does.
        {"application context construction", 8388608, "application context construction",
         "application context construction", 8388608},
        {"Größe ✓", std::nullopt, "Größe ✓", "Größe ✓", default_thread_stack_size},
        // The system's description ends at a zero byte; our record keeps the whole name.
        {std::string("cut\0here", 8), std::nullopt, std::string("cut\0here", 8), "cut", default_thread_stack_size},
        // The system rounds a small reservation up to its own least.
        {"w", 100, "w", "w", 64 * 1024},
        // An unnamed thread gets no description of ours.
        {std::nullopt, std::nullopt, "<unnamed>", "", default_thread_stack_size},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.record_name);
        auto handle = spawn_thread(ThreadOptions{c.name, c.stack_size}, view_current_thread);
        ASSERT_TRUE(handle.has_value());
        auto view = join_thread(std::move(*handle));
        ASSERT_TRUE(view.has_value());
        EXPECT_EQ(view->record_name, c.record_name);
        if (own.has_value()) {
            EXPECT_EQ(view->description, c.description);
        }
        EXPECT_GE(view->reserved, c.least_reserved);
    }
}

TEST(WindowsThread, RefusedThreadGivesTheSystemsErrorAndReleasesItsBody) {
    auto witness = std::make_shared<int>(0);
    std::weak_ptr<int> watch = witness;
    bool ran = false;
    auto handle = spawn_thread(ThreadOptions{std::string("too big"), std::size_t{1} << 60},
                               [&ran, witness = std::move(witness)] { ran = true; });
    ASSERT_FALSE(handle.has_value());
    EXPECT_NE(handle.error().code, 0);
    EXPECT_NE(handle.error().debug_description().find(" (os error "), std::string::npos);
    EXPECT_FALSE(ran);
    EXPECT_TRUE(watch.expired());
}

TEST(WindowsThread, RuntimeStartDescribesTheMainThreadAsMain) {
    static std::optional<std::string> seen;
    EXPECT_EQ(runtime_start([] { seen = current_description(); }), 0);
    if (seen.has_value()) {
        EXPECT_EQ(*seen, "main");
    }
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(runtime_start([] { fail("start-up went wrong"); }), fatal_failure_exit_code);
    const std::string report = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(report.rfind("thread 'main' failed at tests/runtime/windows/runtime_windows_test.cpp:", 0), 0u)
        << report;
    EXPECT_NE(report.find(":\nstart-up went wrong\n"), std::string::npos) << report;
}

// Puts another handle in place of the standard error stream for the life of the fixture.
class ReplacedStandardError {
  public:
    explicit ReplacedStandardError(HANDLE replacement) : saved_(::GetStdHandle(STD_ERROR_HANDLE)) {
        ::SetStdHandle(STD_ERROR_HANDLE, replacement);
    }
    ~ReplacedStandardError() { ::SetStdHandle(STD_ERROR_HANDLE, saved_); }

  private:
    HANDLE saved_;
};

struct Pipe {
    HANDLE read = nullptr;
    HANDLE write = nullptr;
    Pipe() { ::CreatePipe(&read, &write, nullptr, 0); }
    ~Pipe() {
        if (read != nullptr) {
            ::CloseHandle(read);
        }
        if (write != nullptr) {
            ::CloseHandle(write);
        }
    }
    std::string drain() {
        ::CloseHandle(write);
        write = nullptr;
        std::string all;
        char buffer[256];
        DWORD got = 0;
        while (::ReadFile(read, buffer, sizeof buffer, &got, nullptr) && got != 0) {
            all.append(buffer, got);
        }
        return all;
    }
};

TEST(WindowsStandardError, WritesTheBytesAsTheyAre) {
    Pipe pipe;
    {
        ReplacedStandardError replaced(pipe.write);
        // A line feed stays one byte: text mode would make it two.
        ASSERT_TRUE(write_stderr("line one\nline two\r\n\n").has_value());
    }
    EXPECT_EQ(pipe.drain(), "line one\nline two\r\n\n");
}

TEST(WindowsStandardError, MissingStreamDropsTheTextButAFailedWriteIsAnError) {
    for (HANDLE missing : {static_cast<HANDLE>(nullptr), INVALID_HANDLE_VALUE}) {
        ReplacedStandardError replaced(missing);
        EXPECT_TRUE(write_stderr("dropped\n").has_value());
    }
    {
        // A pipe whose reader has gone: the write fails, and the system says why.
        Pipe pipe;
        ::CloseHandle(pipe.read);
        pipe.read = nullptr;
        ReplacedStandardError replaced(pipe.write);
        const auto written = write_stderr("nobody reads this\n");
        ASSERT_FALSE(written.has_value());
        EXPECT_EQ(written.error().code, ERROR_NO_DATA);
        EXPECT_NE(written.error().debug_description().find("(os error 232)"), std::string::npos);
    }
}

TEST(WindowsSystemError, DescribesTheErrorInTheSystemsWordsWithItsNumber) {
    struct Case {
        int code;
        std::string ending;
    };
    // The system's wording depends on its version and language; the number and the shape do not.
    const Case cases[] = {
        {ERROR_FILE_NOT_FOUND, " (os error 2)"},
        {ERROR_ACCESS_DENIED, " (os error 5)"},
        {ERROR_NO_DATA, " (os error 232)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        const std::string description = SystemError{c.code}.debug_description();
        EXPECT_TRUE(description.ends_with(c.ending)) << description;
        EXPECT_GT(description.size(), c.ending.size() + 1) << description;
        EXPECT_EQ(description.find_first_of("\r\n"), std::string::npos) << description;
    }
    // A number the system has no text for.
    EXPECT_EQ(SystemError{0x7FFF0001}.debug_description(), "unknown error (os error 2147418113)");
}

TEST(WindowsOs, RandomSourceFillsEveryByte) {
    // Sixteen bytes that stayed zero in all eight draws would mean an unfilled buffer.
    std::array<std::byte, 16> seen{};
    for (int draw = 0; draw < 8; ++draw) {
        std::array<std::byte, 16> bytes{};
        os::fill_random(bytes);
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            seen[i] |= bytes[i];
        }
    }
    for (std::byte b : seen) {
        EXPECT_NE(b, std::byte{0});
    }
    os::fill_random(std::span<std::byte>()); // nothing to fill is no error
}

TEST(WindowsOs, OverAlignedObjectsComeFromTheAlignedAllocator) {
    struct alignas(4096) Page {
        char bytes[4096];
    };
    for (int i = 0; i < 3; ++i) {
        auto page = std::make_unique<Page>();
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(page.get()) % 4096, 0u);
        auto pages = std::make_unique<Page[]>(3);
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(pages.get()) % 4096, 0u);
    }
    void* zero = os::allocate_aligned(0, 64);
    ASSERT_NE(zero, nullptr);
    os::free_aligned(zero);
}

TEST(WindowsUnicode, ConvertsBothWaysAndRepairsWhatIsNotText) {
    struct Case {
        std::string utf8;
        std::wstring utf16;
    };
    const Case cases[] = {
        {"", L""},
        {"main", L"main"},
        {"Größe ✓ 𝄞", L"Gr\u00f6\u00dfe \u2713 \U0001D11E"},
        {std::string("a\0b", 3), std::wstring(L"a\0b", 3)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(windows::widen(c.utf8), c.utf16);
        EXPECT_EQ(windows::narrow(c.utf16), c.utf8);
    }
    EXPECT_EQ(windows::widen("a\xff" "b"), L"a\uFFFDb");
    EXPECT_EQ(windows::narrow(std::wstring(L"a\xD800" L"b")), "a\xEF\xBF\xBD" "b");
}

} // namespace
} // namespace tressival::runtime
