// Data compressed as VTK's XML files store it with their zlib compressor.
#ifndef VELIDOR_HOST_ZLIB_BLOCKS_H
#define VELIDOR_HOST_ZLIB_BLOCKS_H

#include <cstddef>
#include <functional>
#include <vector>

namespace velidor::host {

// Uncompressed bytes per block; VTK's readers take any size from the header.
constexpr std::size_t kVtkBlockBytes = std::size_t{1} << 20;

// Inputs: data, size (bytes), threads (at least 1). Output: one appended
// array as VTK's zlib compressor writes it with 64-bit headers: the block
// count, the block size, the size of a partial last block (0 when full) and
// each block's compressed size, then the blocks, each compressed alone.
// Throws std::bad_alloc, or std::runtime_error when zlib fails. With
// runDistances (bytes: an element, a grid row), the blocks are packed by the
// run compressor (report/run_deflate.h), for arrays mostly of long runs.
std::vector<char> compressVtkBlocks(const char* data, std::size_t size, int threads,
                                    const std::vector<unsigned>& runDistances = {});

// The same for data made block by block: fill(begin, length, out) writes the
// bytes [begin, begin + length) of the array into out (aligned for any scalar),
// from several threads at once, so the whole array never exists.
std::vector<char> compressVtkBlocks(std::size_t size, int threads,
                                    const std::function<void(std::size_t, std::size_t, unsigned char*)>& fill,
                                    const std::vector<unsigned>& runDistances = {});

}  // namespace velidor::host

#endif
