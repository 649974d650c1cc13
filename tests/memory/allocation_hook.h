#pragma once

// This test program replaces the global operator new: it counts the large allocations a command makes and, when
// armed, fails one of them as a full memory would (std::bad_alloc; the nothrow forms are left alone). Qt's strings
// and lists take their memory with malloc and are not seen; the grid's, the history's, the loader's, the
// importer's and the computation's own buffers all are.

#include <cstddef>

namespace da::testing {

// Allocations of at least this many bytes count. Far above what Qt's own objects take through operator new, so
// that a failure lands in the program's buffers and never inside Qt, which is built without exceptions.
inline constexpr std::size_t large_allocation_bytes = 64 * 1024;

// Counts large allocations from now on and fails the `k`-th (from 1); 0 counts without failing.
void arm_allocation_failure(long k);
// Stops counting; returns the number of large allocations made since arming.
long disarm_allocation_failure();
// Whether the armed failure has happened.
bool allocation_failure_happened();

} // namespace da::testing
