/*
 * Turns each weld line's voxel ids into 3D segments that run just outside the drawn surface, and
 * packs those segments into bytes. For every line the voxels are first mapped to distinct surface
 * cells, then a breadth first walk over touching cells emits one segment per newly reached cell.
 * The walk only meets cells of the same line, so segments never join two lines. A line whose cells
 * fall into several separate groups gives one tree per group.
 */
#include "report/view_weld_lines.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>

namespace velidor::host {

namespace {

// A cell's centre pushed out through its exposed faces, so that a line over
// it is not hidden by the faces it lies on.
void outsidePoint(const ViewScene& s, std::int32_t cell, float out[3]) {
    const std::uint8_t mask = s.faces[static_cast<std::size_t>(cell)];
    for (int k = 0; k < 3; ++k) {
        // The 0.5 moves from the cell's low corner to its centre. With origin 0, cell size 2 and
        // cell 3 the centre is 7 and the +x face lies at 8; an exposed +x face puts the point at 7
        // + 1.06 = 8.06.
        double at = s.origin[k] + (s.cells[3 * static_cast<std::size_t>(cell) + k] + 0.5) * s.cellSize;
        // Bit 2k is the negative face of axis k and bit 2k + 1 the positive one. When both are
        // exposed the two shifts cancel and the point stays at the centre on that axis.
        if (mask & (1u << (2 * k))) at -= 0.53 * s.cellSize;
        if (mask & (2u << (2 * k))) at += 0.53 * s.cellSize;
        out[k] = static_cast<float>(at);
    }
}

}  // namespace

std::vector<ViewSegment> weldLineSegments(const ViewScene& s, const Results& r) {
    const GridPlan& g = r.grid.part.grid;
    std::vector<ViewSegment> segments;
    for (std::size_t line = 0; line < r.weld.lines.size(); ++line) {
        // The line's distinct cells, in the order first met, by coarse index.
        std::unordered_map<std::size_t, std::int32_t> cellAt;
        std::vector<std::int32_t> cells;
        for (const unsigned int id : r.weld.lines[line].ids) {
            const std::int32_t c = nearestSurfaceCell(s, g, id);
            if (c < 0) continue;
            const std::size_t x = s.cells[3 * static_cast<std::size_t>(c)], y = s.cells[3 * static_cast<std::size_t>(c) + 1],
                              z = s.cells[3 * static_cast<std::size_t>(c) + 2];
            // With cellsX 10 and cellsY 5, cell (2, 3, 1) gives 2 + 10 * (3 + 5 * 1) = 82. The
            // lookup in the walk below must use the same formula.
            const std::size_t key = x + static_cast<std::size_t>(s.cellsX) * (y + static_cast<std::size_t>(s.cellsY) * z);
            // Several voxels often land on one cell; only the first adds it. The vector keeps a
            // fixed order, which the hash map would not.
            if (cellAt.emplace(key, c).second) cells.push_back(c);
        }
        const float index = static_cast<float>(line);
        // Breadth first over touching cells (26 neighbours): a tree, so each
        // cell is drawn joined once.
        std::unordered_map<std::int32_t, bool> reached;
        for (const std::int32_t root : cells) {
            if (reached[root]) continue;
            reached[root] = true;
            std::vector<std::int32_t> queue = {root};
            bool joined = false;
            // Walks by index because push_back inside the loop may move the queue's storage.
            for (std::size_t head = 0; head < queue.size(); ++head) {
                const std::int32_t c = queue[head];
                const long long cx = s.cells[3 * static_cast<std::size_t>(c)], cy = s.cells[3 * static_cast<std::size_t>(c) + 1],
                                cz = s.cells[3 * static_cast<std::size_t>(c) + 2];
                for (int dz = -1; dz <= 1; ++dz)
                    for (int dy = -1; dy <= 1; ++dy)
                        for (int dx = -1; dx <= 1; ++dx) {
                            const long long x = cx + dx, y = cy + dy, z = cz + dz;
                            // Without the upper bounds a step past the row's end would get the key
                            // of the next row's first cell and join cells that do not touch.
                            if (x < 0 || y < 0 || z < 0 || x >= s.cellsX || y >= s.cellsY || z >= s.cellsZ) continue;
                            const auto it = cellAt.find(static_cast<std::size_t>(x) +
                                                        static_cast<std::size_t>(s.cellsX) *
                                                            (static_cast<std::size_t>(y) + static_cast<std::size_t>(s.cellsY) * z));
                            if (it == cellAt.end() || reached[it->second]) continue;
                            reached[it->second] = true;
                            queue.push_back(it->second);
                            ViewSegment seg;
                            outsidePoint(s, c, seg.from);
                            outsidePoint(s, it->second, seg.to);
                            seg.line = index;
                            segments.push_back(seg);
                            joined = true;
                        }
            }
            // A group of one cell has no neighbour to join, so it gets a diagonal mark reaching
            // 0.3 of a cell to each side on every axis.
            if (!joined) {
                ViewSegment seg;
                outsidePoint(s, root, seg.from);
                std::copy(seg.from, seg.from + 3, seg.to);
                for (int k = 0; k < 3; ++k) {
                    seg.from[k] -= static_cast<float>(0.3 * s.cellSize);
                    seg.to[k] += static_cast<float>(0.3 * s.cellSize);
                }
                seg.line = index;
                segments.push_back(seg);
            }
        }
    }
    return segments;
}

std::string segmentBytes(const std::vector<ViewSegment>& segments) {
    std::string bytes;
    bytes.reserve(segments.size() * 7 * sizeof(float));
    for (const ViewSegment& seg : segments) {
        // The copy fixes the order of the seven floats, 28 bytes a segment, whatever the struct's
        // layout.
        float v[7] = {seg.from[0], seg.from[1], seg.from[2], seg.to[0], seg.to[1], seg.to[2], seg.line};
        bytes.append(reinterpret_cast<const char*>(v), sizeof v);
    }
    return bytes;
}

}  // namespace velidor::host
