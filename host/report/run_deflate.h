// A zlib compressor for arrays that are mostly long runs of one value with
// stretches of data between (the per-voxel arrays of a grid, background
// outside the part): it looks for repeats only at a few given distances (an
// element, a grid row), so a run costs a few bits per 258 bytes and a pass
// over it little more than a comparison, where a general compressor hashes
// every byte. The data between runs is Huffman coded as in any zlib stream.
#ifndef VELIDOR_HOST_RUN_DEFLATE_H
#define VELIDOR_HOST_RUN_DEFLATE_H

#include <cstddef>
#include <cstdint>
#include <vector>

namespace velidor::host {

class RunDeflater {
public:
    // Input: distances (bytes, 1 to 32768, at most 4; others are dropped),
    // tried in this order where a repeat may start.
    explicit RunDeflater(const std::vector<unsigned>& distances);

    struct Packed {
        const unsigned char* bytes;
        std::size_t size;
    };
    // Inputs: data, size (bytes). Output: the zlib stream of the bytes, valid
    // until the next call (its buffer is reused). Throws std::bad_alloc.
    Packed compress(const unsigned char* data, std::size_t size);

private:
    std::vector<unsigned> distances_;
    std::vector<std::uint32_t> tokens_;
    std::vector<unsigned char> out_;
};

}  // namespace velidor::host

#endif
