// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Korrivel developers
//
// Preloaded into the program (LD_PRELOAD) by tst_command_line: the Nth operator new that the
// program's own code calls (from the executable's text, not from a library's) throws
// std::bad_alloc, N from KORRIVEL_FAIL_NEW_AT. Everything else allocates as usual.
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <link.h>
#include <new>

namespace {

std::atomic<long> g_count{0};
long g_failAt = -1; // read at the first allocation
std::uintptr_t g_textStart = 0;
std::uintptr_t g_textEnd = 0;

// The first object dl_iterate_phdr lists is the executable.
int findTheExecutable(dl_phdr_info *info, size_t /*size*/, void * /*data*/)
{
    for (int i = 0; i < info->dlpi_phnum; ++i) {
        const ElfW(Phdr) &segment = info->dlpi_phdr[i];
        if (segment.p_type == PT_LOAD && (segment.p_flags & PF_X) != 0) {
            g_textStart = info->dlpi_addr + segment.p_vaddr;
            g_textEnd = g_textStart + segment.p_memsz;
        }
    }
    return 1;
}

bool askedByTheProgram(const void *caller)
{
    if (g_failAt < 0) {
        const char *at = std::getenv("KORRIVEL_FAIL_NEW_AT");
        g_failAt = at ? std::atol(at) : 0;
        dl_iterate_phdr(findTheExecutable, nullptr);
    }
    const auto address = reinterpret_cast<std::uintptr_t>(caller);
    return g_failAt > 0 && address >= g_textStart && address < g_textEnd;
}

// caller: where the program asked, which operator new[] passes on rather than its own place.
void *allocate(std::size_t size, const void *caller)
{
    if (askedByTheProgram(caller) && ++g_count == g_failAt)
        throw std::bad_alloc();
    if (void *memory = std::malloc(size != 0 ? size : 1))
        return memory;
    throw std::bad_alloc();
}

} // namespace

void *operator new(std::size_t size)
{
    return allocate(size, __builtin_return_address(0));
}

void *operator new[](std::size_t size)
{
    return allocate(size, __builtin_return_address(0));
}

void operator delete(void *memory) noexcept
{
    std::free(memory);
}

void operator delete[](void *memory) noexcept
{
    std::free(memory);
}

void operator delete(void *memory, std::size_t /*size*/) noexcept
{
    std::free(memory);
}

void operator delete[](void *memory, std::size_t /*size*/) noexcept
{
    std::free(memory);
}
