// The vector width of the fill's 5x5x5 block scan: chosen once per strip from
// what the processor offers. Setting VELIDOR_PLAIN_SCAN to a non-empty value
// forces the plain scan, VELIDOR_NO_AVX512 keeps the scan at AVX2; every width
// gives identical results.
#ifndef VELIDOR_STRIP_WIDE_SCAN_H
#define VELIDOR_STRIP_WIDE_SCAN_H

// The vector scans need x86-64 with GCC or clang; Windows builds keep the plain
// scan, whose stack is not aligned for 32-byte spills.
#if (defined(__GNUC__) || defined(__clang__)) && defined(__x86_64__) && !defined(_WIN32)
#define VELIDOR_WIDE_SCAN 1
#else
#define VELIDOR_WIDE_SCAN 0
#endif

namespace velidor {

enum class ScanWidth { plain, avx2, avx512 };

// Output: the widest scan this build has and the processor runs, within what
// VELIDOR_PLAIN_SCAN and VELIDOR_NO_AVX512 allow.
ScanWidth chosenScanWidth() noexcept;

}  // namespace velidor

#endif  // VELIDOR_STRIP_WIDE_SCAN_H
