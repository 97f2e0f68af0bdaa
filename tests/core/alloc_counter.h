// Counts heap allocations made through operator new in a test program, so
// that a test can show a hot path makes none. Link alloc_counter.cpp.
#pragma once

namespace zelvo::test {
long AllocationCount();
}
