// The entry discipline of each handle kind: what an exported function does with
// a null handle and which exceptions it lets reach the host. Every exported
// function enters through the discipline of its handle kind.
#ifndef VELIDOR_FRAME_ENTRY_DISCIPLINE_H
#define VELIDOR_FRAME_ENTRY_DISCIPLINE_H

#include <memory>
#include <new>

#include "VelidorInteractiveSolver.h"

namespace velidor {

// Shared by the three kinds: a null handle gives `ifNull` (or does nothing)
// and the body never runs; release accepts null and deletes through `Deleted`.
template <typename Handle, typename Deleted = Handle>
struct NullHandleDiscipline {
    template <typename Result, typename Body>
    static Result call(Handle* handle, Result ifNull, Body&& body) {
        return handle == nullptr ? ifNull : body(*handle);
    }
    template <typename Body>
    static void call(Handle* handle, Body&& body) {
        if (handle != nullptr) body(*handle);
    }
    static void release(Handle* handle) noexcept { delete static_cast<Deleted*>(handle); }
};

// MouldingInspectors: nothing is caught. std::bad_alloc from creation reaches
// the host after the half-built record is freed; from an inspection or a Copy
// getter it reaches the host with the handle still valid.
struct InspectorEntry : NullHandleDiscipline<VelidorInteractiveSolver::MouldingInspectors> {
    template <typename Body>
    static VelidorInteractiveSolver::MouldingInspectors* create(Body&& body) {
        return body().release();
    }
};

// VoxelMeshStrip: creation passes std::bad_alloc on and gives null for every
// other exception; a material load swallows every exception; the handle is
// deleted through its base.
struct StripEntry : NullHandleDiscipline<VoxelMeshStrip, MeshToStrip> {
    template <typename Body>
    static VoxelMeshStrip* create(Body&& body) {
        try {
            return body().release();
        } catch (const std::bad_alloc&) {
            throw std::bad_alloc();
        } catch (...) {
            return nullptr;
        }
    }
    template <typename Body>
    static void callSwallowing(VoxelMeshStrip* strip, Body&& body) noexcept {
        if (strip == nullptr) return;
        try {
            body(*strip);
        } catch (...) {
        }
    }
};

// VoxelMeshWeldLines: creation gives null for every exception.
struct WeldLinesEntry : NullHandleDiscipline<VoxelMeshWeldLines> {
    template <typename Body>
    static VoxelMeshWeldLines* create(Body&& body) noexcept {
        try {
            return body().release();
        } catch (...) {
            return nullptr;
        }
    }
};

}  // namespace velidor

#endif  // VELIDOR_FRAME_ENTRY_DISCIPLINE_H
