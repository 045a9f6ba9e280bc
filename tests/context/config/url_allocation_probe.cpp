// Parses one URL under the run time with the k-th allocation from that point on refused, and says how
// the parse ended; url_allocation_test drives it.
//
//   TRESSIVAL_REFUSED_ALLOCATION=<k> tressival_url_allocation_probe <url>
#include "context/config/url.hpp"
#include "runtime/runtime_start.hpp"

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <string>

extern "C" void* __libc_malloc(std::size_t size);

namespace {

// Allocations left until the refused one; zero when none is to be refused. One thread only.
long allocations_until_refusal = 0;
const char* input = "";

void entry() {
    const long k = std::strtol(std::getenv("TRESSIVAL_REFUSED_ALLOCATION"), nullptr, 10);
    allocations_until_refusal = k;
    auto url = tressival::parse_url(input);
    allocations_until_refusal = 0;
    const std::string line =
        url ? "parsed " + url->text() + "\n" : "error " + url.error().debug_description() + "\n";
    std::fputs(line.c_str(), stdout);
}

} // namespace

// Every C and C++ allocation of the process comes here, the URL parser's among them.
extern "C" void* malloc(std::size_t size) {
    if (allocations_until_refusal > 0 && --allocations_until_refusal == 0) {
        return nullptr;
    }
    return __libc_malloc(size);
}

int main(int argc, char** argv) {
    if (argc != 2 || std::getenv("TRESSIVAL_REFUSED_ALLOCATION") == nullptr) {
        std::fputs("usage: TRESSIVAL_REFUSED_ALLOCATION=<k> tressival_url_allocation_probe <url>\n", stderr);
        return 2;
    }
    input = argv[1];
    return tressival::runtime::runtime_start(entry);
}
