// The vector width of the fill's 5x5x5 block scan: chosen once per strip from
// what the processor offers. Setting VELIDOR_PLAIN_SCAN to a non-empty value
// forces the plain scan; both give identical results.
#ifndef VELIDOR_STRIP_WIDE_SCAN_H
#define VELIDOR_STRIP_WIDE_SCAN_H

// The AVX2 scan needs x86-64 with GCC or clang; Windows builds keep the plain
// scan, whose stack is not aligned for 32-byte spills.
#if (defined(__GNUC__) || defined(__clang__)) && defined(__x86_64__) && !defined(_WIN32)
#define VELIDOR_WIDE_SCAN 1
#else
#define VELIDOR_WIDE_SCAN 0
#endif

namespace velidor {

enum class ScanWidth { plain, avx2 };

// Output: the AVX2 scan when this build has it, the processor runs AVX2 and
// VELIDOR_PLAIN_SCAN is unset or empty; else the plain scan.
ScanWidth chosenScanWidth() noexcept;

}  // namespace velidor

#endif  // VELIDOR_STRIP_WIDE_SCAN_H
