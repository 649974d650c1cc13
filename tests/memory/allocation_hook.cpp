/*
 * Replaces every global operator new and delete with malloc and free so that a test can make one
 * chosen large allocation fail. arm_allocation_failure(k) resets the count and starts counting.
 * Each throwing new of at least large_allocation_bytes is counted, and the k-th one returns null,
 * which becomes std::bad_alloc and sets the failed flag. disarm_allocation_failure stops counting
 * and returns how many large allocations were seen. Over-aligned blocks keep malloc's pointer just
 * below themselves, so their delete forms must go through free_aligned.
 */
#include "memory/allocation_hook.h"

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>

namespace da::testing {

namespace {

// Off outside a test, so no allocation is counted or failed then.
std::atomic<bool> counting{false};
// Large allocations seen since arming, the failed one included.
std::atomic<long> large_count{0};
// 1-based; 0 never matches, as the first count is 1.
std::atomic<long> fail_at{0};
std::atomic<bool> failed{false};

// Whether this allocation is the one to fail.
bool should_fail(std::size_t size) noexcept
{
    // After arming with 3, the third allocation of at least large_allocation_bytes returns null.
    // Every later one passes, as the count goes on past 3.
    if (size < large_allocation_bytes || !counting.load(std::memory_order_relaxed)) return false;
    const long n = large_count.fetch_add(1) + 1;
    if (n != fail_at.load()) return false;
    failed = true;
    return true;
}

void* allocate_unchecked(std::size_t size) noexcept
{
    // A zero-size request asks malloc for one byte, so its result is not mistaken for a failure.
    return std::malloc(size > 0 ? size : 1);
}

void* allocate(std::size_t size) noexcept
{
    if (should_fail(size)) return nullptr;
    return allocate_unchecked(size);
}

// An over-aligned block keeps the start of what malloc gave just before itself, for free_aligned.
void* allocate_aligned_unchecked(std::size_t size, std::size_t alignment) noexcept
{
    // Room for the pointer slot plus up to alignment-1 bytes of padding. With raw at 0x1008,
    // 8-byte pointers and alignment 64, start 0x1010 rounds up to 0x1040, and the slot at 0x1038
    // holds 0x1008.
    void* raw = std::malloc(size + alignment + sizeof(void*));
    if (!raw) return nullptr;
    const auto start = reinterpret_cast<std::uintptr_t>(raw) + sizeof(void*);
    void* block = reinterpret_cast<void*>((start + alignment - 1) / alignment * alignment);
    static_cast<void**>(block)[-1] = raw;
    return block;
}

void* allocate_aligned(std::size_t size, std::size_t alignment) noexcept
{
    if (should_fail(size)) return nullptr;
    return allocate_aligned_unchecked(size, alignment);
}

void free_aligned(void* block) noexcept
{
    if (block) std::free(static_cast<void**>(block)[-1]);
}

void* allocate_or_throw(std::size_t size)
{
    void* block = allocate(size);
    if (!block) throw std::bad_alloc();
    return block;
}

void* allocate_aligned_or_throw(std::size_t size, std::align_val_t alignment)
{
    void* block = allocate_aligned(size, static_cast<std::size_t>(alignment));
    if (!block) throw std::bad_alloc();
    return block;
}

} // namespace

// Counting is switched on last, after the count, target and flag are reset.
void arm_allocation_failure(long k)
{
    large_count = 0;
    fail_at = k;
    failed = false;
    counting = true;
}

long disarm_allocation_failure()
{
    counting = false;
    fail_at = 0;
    // The count gives the range of k worth arming next.
    return large_count.load();
}

bool allocation_failure_happened()
{
    return failed.load();
}

} // namespace da::testing

using namespace da::testing;

void* operator new(std::size_t size)
{
    return allocate_or_throw(size);
}
void* operator new[](std::size_t size)
{
    return allocate_or_throw(size);
}
// The nothrow forms are neither counted nor failed: their callers have a way on without the memory (the
// temporary buffer of std::stable_sort), so such a failure is no failure of the command.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    return allocate_unchecked(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    return allocate_unchecked(size);
}
void* operator new(std::size_t size, std::align_val_t alignment)
{
    return allocate_aligned_or_throw(size, alignment);
}
void* operator new[](std::size_t size, std::align_val_t alignment)
{
    return allocate_aligned_or_throw(size, alignment);
}
void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    return allocate_aligned_unchecked(size, static_cast<std::size_t>(alignment));
}
void* operator new[](std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    return allocate_aligned_unchecked(size, static_cast<std::size_t>(alignment));
}

// The plain delete forms free malloc's own pointer; blocks from the aligned new must come back
// through the aligned forms below.
void operator delete(void* block) noexcept
{
    std::free(block);
}
void operator delete[](void* block) noexcept
{
    std::free(block);
}
void operator delete(void* block, std::size_t) noexcept
{
    std::free(block);
}
void operator delete[](void* block, std::size_t) noexcept
{
    std::free(block);
}
void operator delete(void* block, const std::nothrow_t&) noexcept
{
    std::free(block);
}
void operator delete[](void* block, const std::nothrow_t&) noexcept
{
    std::free(block);
}
void operator delete(void* block, std::align_val_t) noexcept
{
    free_aligned(block);
}
void operator delete[](void* block, std::align_val_t) noexcept
{
    free_aligned(block);
}
void operator delete(void* block, std::size_t, std::align_val_t) noexcept
{
    free_aligned(block);
}
void operator delete[](void* block, std::size_t, std::align_val_t) noexcept
{
    free_aligned(block);
}
void operator delete(void* block, std::align_val_t, const std::nothrow_t&) noexcept
{
    free_aligned(block);
}
void operator delete[](void* block, std::align_val_t, const std::nothrow_t&) noexcept
{
    free_aligned(block);
}
