#include "report/zlib_blocks.h"

#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <thread>

namespace velidor::host {

std::vector<char> compressVtkBlocks(const char* data, std::size_t size, int threads) {
    const std::size_t blocks = (size + kVtkBlockBytes - 1) / kVtkBlockBytes;
    std::vector<std::vector<char>> packed(blocks);
    std::atomic<std::size_t> next{0};
    std::atomic<bool> failed{false};
    auto work = [&] {
        for (std::size_t b = next++; b < blocks; b = next++) {
            const std::size_t begin = b * kVtkBlockBytes, length = std::min(kVtkBlockBytes, size - begin);
            uLongf bound = compressBound(static_cast<uLong>(length));
            std::vector<char>& out = packed[b];
            out.resize(bound);
            // The fastest level: the arrays are mostly runs of one value, which it packs nearly as well.
            if (compress2(reinterpret_cast<Bytef*>(out.data()), &bound, reinterpret_cast<const Bytef*>(data + begin),
                          static_cast<uLong>(length), Z_BEST_SPEED) != Z_OK)
                failed = true;
            out.resize(bound);
        }
    };
    threads = static_cast<int>(std::clamp<std::size_t>(static_cast<std::size_t>(std::max(threads, 1)), 1, std::max<std::size_t>(blocks, 1)));
    std::vector<std::thread> workers;
    for (int w = 1; w < threads; ++w) workers.emplace_back(work);
    work();
    for (std::thread& worker : workers) worker.join();
    if (failed) throw std::runtime_error("zlib could not compress the VTK data");

    std::vector<std::uint64_t> header(3 + blocks);
    header[0] = blocks;
    header[1] = kVtkBlockBytes;
    header[2] = size % kVtkBlockBytes;
    std::size_t total = header.size() * sizeof(std::uint64_t);
    for (std::size_t b = 0; b < blocks; ++b) {
        header[3 + b] = packed[b].size();
        total += packed[b].size();
    }
    std::vector<char> result(total);
    std::memcpy(result.data(), header.data(), header.size() * sizeof(std::uint64_t));
    std::size_t at = header.size() * sizeof(std::uint64_t);
    for (const std::vector<char>& block : packed) {
        if (!block.empty()) std::memcpy(result.data() + at, block.data(), block.size());
        at += block.size();
    }
    return result;
}

}  // namespace velidor::host
