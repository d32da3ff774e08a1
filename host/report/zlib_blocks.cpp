/*
 * Compresses an array in blocks of 1 MiB, each on its own, and joins the results behind a table of
 * 64-bit sizes. Both public functions end in one routine, which either reads the caller's bytes in
 * place or has a callback make each block in the worker's scratch buffer. Workers draw block
 * numbers from a shared counter and store each result in that block's slot, so the output order
 * does not depend on which thread was faster. A failed compression sets a shared flag, which
 * becomes an exception after the workers end.
 */
#include "report/zlib_blocks.h"

#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <stdexcept>
#include <thread>

#include "base/worker_threads.h"
#include "report/run_deflate.h"

namespace velidor::host {

namespace {

using BlockFill = std::function<void(std::size_t, std::size_t, unsigned char*)>;

// data, when not null, is compressed where it lies; else fill makes each block.
std::vector<char> compressBlocks(const char* data, std::size_t size, int threads, const BlockFill& fill,
                                 const std::vector<unsigned>& runDistances) {
    // Rounded up, so a partial last block counts: 2.5 MiB gives 3 blocks. Size 0 gives none, and
    // the result is then the three leading header words alone.
    const std::size_t blocks = (size + kVtkBlockBytes - 1) / kVtkBlockBytes;
    std::vector<std::vector<char>> packed(blocks);
    std::atomic<std::size_t> next{0};
    std::atomic<bool> failed{false};
    threads = static_cast<int>(std::clamp<std::size_t>(static_cast<std::size_t>(std::max(threads, 1)), 1, std::max<std::size_t>(blocks, 1)));
    // Each worker's scratch, taken before any starts: a made block and its
    // compressed form, of which each block keeps only its own size.
    const uLong bound = compressBound(static_cast<uLong>(kVtkBlockBytes));
    // Held as 64-bit words so that fill finds the buffer aligned for any scalar type.
    std::vector<std::unique_ptr<std::uint64_t[]>> made(static_cast<std::size_t>(threads));
    std::vector<std::vector<Bytef>> squeezed(static_cast<std::size_t>(threads),
                                             std::vector<Bytef>(runDistances.empty() ? bound : 0));
    if (!data)
        for (auto& buffer : made) buffer.reset(new std::uint64_t[kVtkBlockBytes / sizeof(std::uint64_t)]);
    // libdeflate writes the same zlib format as zlib, several times faster.
    std::vector<std::unique_ptr<libdeflate_compressor, void (*)(libdeflate_compressor*)>> compressors;
    std::vector<RunDeflater> runDeflaters;
    for (int w = 0; w < threads; ++w) {
        if (!runDistances.empty()) {
            runDeflaters.emplace_back(runDistances);
            continue;
        }
        // One compressor per worker, since a libdeflate compressor must not be used by two threads
        // at once.
        compressors.emplace_back(libdeflate_alloc_compressor(1), libdeflate_free_compressor);
        if (!compressors.back()) throw std::bad_alloc();
    }
    // The last repeating block a worker packed. Length 0 means none yet, as only blocks of at
    // least 4 bytes qualify.
    struct Uniform {
        std::size_t length = 0;
        char head[4] = {0, 0, 0, 0};
        std::vector<char> packed;
    };
    std::vector<Uniform> uniform(static_cast<std::size_t>(threads));
    auto work = [&](int w) {
        unsigned char* scratch = reinterpret_cast<unsigned char*>(made[w].get());
        for (std::size_t b = next++; b < blocks; b = next++) {
            const std::size_t begin = b * kVtkBlockBytes, length = std::min(kVtkBlockBytes, size - begin);
            const char* source = data ? data + begin : reinterpret_cast<const char*>(scratch);
            if (!data) fill(begin, length, scratch);
            // A block that repeats its first four bytes (one value all along, as
            // outside the part) packs as the last such block of its length did.
            Uniform& last = uniform[w];
            // Comparing the block with itself shifted by four bytes shows that byte i equals byte
            // i + 4 throughout, so the first four bytes and the length determine the whole block.
            const bool repeats = length >= 4 && std::memcmp(source, source + 4, length - 4) == 0;
            try {
                if (repeats && last.length == length && std::memcmp(last.head, source, 4) == 0) {
                    packed[b] = last.packed;
                    continue;
                }
                if (!runDistances.empty()) {
                    const RunDeflater::Packed run =
                        runDeflaters[w].compress(reinterpret_cast<const unsigned char*>(source), length);
                    packed[b].assign(run.bytes, run.bytes + run.size);
                } else {
                    // The fastest level: little data between the runs, which it packs nearly as well.
                    const std::size_t packedSize = libdeflate_zlib_compress(compressors[w].get(), source, length,
                                                                            squeezed[w].data(), squeezed[w].size());
                    // libdeflate returns 0 when the output does not fit. The worker goes on with
                    // the next block, and the throw waits until all have ended.
                    if (packedSize == 0) {
                        failed = true;
                        continue;
                    }
                    packed[b].assign(squeezed[w].data(), squeezed[w].data() + packedSize);
                }
                if (repeats) {
                    last.length = length;
                    std::memcpy(last.head, source, 4);
                    last.packed = packed[b];
                }
            } catch (...) {
                failed = true;
            }
        }
    };
    parallelSlices(threads, threads, [&](long long w0, long long w1) {
        for (long long w = w0; w < w1; ++w) work(static_cast<int>(w));
    });
    if (failed) throw std::runtime_error("zlib could not compress the VTK data (or no memory for it)");

    // For 2.5 MiB the words are 3, 1048576, 524288 and the three packed sizes: 48 bytes before the
    // first block.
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
        // An empty vector may hand out a null pointer, which memcpy must not get even for zero
        // bytes.
        if (!block.empty()) std::memcpy(result.data() + at, block.data(), block.size());
        at += block.size();
    }
    return result;
}

}  // namespace

std::vector<char> compressVtkBlocks(const char* data, std::size_t size, int threads,
                                    const std::vector<unsigned>& runDistances) {
    return compressBlocks(data, size, threads, {}, runDistances);
}

std::vector<char> compressVtkBlocks(std::size_t size, int threads, const BlockFill& fill,
                                    const std::vector<unsigned>& runDistances) {
    // The null data selects the path that calls fill for each block.
    return compressBlocks(nullptr, size, threads, fill, runDistances);
}

}  // namespace velidor::host
