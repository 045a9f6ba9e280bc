// Builds the program's context on its thread as the start does, on a system whose random source
// refuses every draw; startup_process_test watches how the process ends.
#include "context/assets/program_asset_table.hpp"
#include "runtime/runtime_start.hpp"
#include "startup/context_build_thread.hpp"

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/syscall.h>

namespace {

// From here on, for this thread and every thread it makes, getrandom fails with EIO.
bool refuse_random_source() {
    sock_filter filter[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, AUDIT_ARCH_X86_64, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_getrandom, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (EIO & SECCOMP_RET_DATA)),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    sock_fprog program{static_cast<unsigned short>(std::size(filter)), filter};
    return ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
           ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program, 0, 0) == 0;
}

void entry() {
    if (!refuse_random_source()) {
        std::fputs("cannot make the random source fail\n", stdout);
        std::exit(2);
    }
    (void)tressival::startup::build_context_on_its_thread(tressival::program_asset_table());
    std::fputs("built\n", stdout);
}

} // namespace

int main() {
    return tressival::runtime::runtime_start(entry);
}
