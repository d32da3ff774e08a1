// Running out of memory at every allocation of a call in turn: the call throws
// std::bad_alloc, leaks nothing and leaves any handle it was given readable.
#include <gtest/gtest.h>

#include <algorithm>
#include <new>
#include <vector>

#include "VelidorInteractiveSolver.h"
#include "inspectors/moulding_inspectors.h"
#include "fixtures/failing_allocator.h"

namespace velidor {
namespace {

namespace api = VelidorInteractiveSolver;
using test::AllocationFailure;
using test::liveAllocations;

// Bounds the search loops: without it, a call that failed at every n would keep a test running
// forever.
constexpr long kMaxAllocationsPerCall = 10000;

// A small, complete input set: 4 * 3 * 5 = 60 voxels, all with byte 255, and a mesh of 3 triangles
// over 4 vertices. Those sizes have to agree with the numbers passed in create().
struct PartInputs {
    int size[3] = {4, 3, 5};
    double origin[3] = {0, 0, 0};
    std::vector<unsigned char> voxels;
    std::vector<float> thickness;
    std::vector<int> tris = {0, 1, 2, 0, 2, 3, 1, 2, 3};
    std::vector<double> coords = {0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1};

    PartInputs() : voxels(60, 255), thickness(60) {
        // Thickness climbs in steps of 0.25 from 0 to 11.75 and starts over at index 48, so it
        // passes every limit from 0.5 to 10 that inspect() hands over.
        for (std::size_t i = 0; i < thickness.size(); ++i) thickness[i] = 0.25f * static_cast<float>(i % 48);
    }
    api::MouldingInspectors* create() {
        return api::InitMouldingInspectors(size, voxels, origin, 0.5, 3, 4, tris.data(), coords.data());
    }
    void inspect(api::MouldingInspectors* m) {
        api::InspectThickness(m, thickness.data(), 1, 2, 8, 6, 0.5f, 10, 4, 0.25f, false);
    }
};

// The order of the lists is fixed, so entry k of one result can be compared with entry k of
// another.
std::vector<std::vector<unsigned int>> thicknessLists(api::MouldingInspectors* m) {
    return {api::GetFarTooThinVoxelsIDs(m), api::GetTooThinVoxelsIDs(m),    api::GetFarTooThickVoxelsIDs(m),
            api::GetTooThickVoxelsIDs(m),   api::GetExtermeThinVoxelsIDs(m), api::GetExtremeThickVoxelsIDs(m),
            api::GetLargeWallVariationVoxelsIDs(m)};
}

// Moves the failure one allocation further on each round until the call gets through without
// meeting it. Each failed round must leave the number of live allocations as it was, and the first
// successful round ends the loop.
TEST(OutOfMemory, InitMouldingInspectorsFreesWhatItBuiltAndThrows) {
    PartInputs in;
    long failures = 0;
    for (long n = 0; n < kMaxAllocationsPerCall; ++n) {
        const long before = liveAllocations();
        api::MouldingInspectors* m = nullptr;
        bool threw = false;
        {
            AllocationFailure fail(n);
            try {
                m = in.create();
            } catch (const std::bad_alloc&) {
                threw = true;
            }
            // Checks both directions: an injected failure must not be swallowed, and nothing may
            // throw std::bad_alloc without one.
            EXPECT_EQ(threw, fail.triggered()) << n;
        }
        if (threw) {
            ++failures;
            EXPECT_EQ(m, nullptr);
            EXPECT_EQ(liveAllocations(), before) << "leak after failing allocation " << n;
            continue;
        }
        ASSERT_NE(m, nullptr);
        api::ReleaseMouldingInspectors(m);
        EXPECT_EQ(liveAllocations(), before);
        break;
    }
    EXPECT_GE(failures, 4);  // record, voxel copy, two mesh arrays at least
}

TEST(OutOfMemory, InspectThicknessKeepsWhatItAppendedAndTheHandleReadable) {
    PartInputs in;
    api::MouldingInspectors* reference = in.create();
    in.inspect(reference);
    // The getters return vectors by value, so the expected lists outlive the reference handle
    // released next.
    const auto full = thicknessLists(reference);
    api::ReleaseMouldingInspectors(reference);

    for (long n = 0; n < kMaxAllocationsPerCall; ++n) {
        // Every round needs a new handle, because inspect() appends and entries from an earlier
        // round would spoil the comparison. It is created before the failure is armed, so n counts
        // allocations of the inspection alone.
        api::MouldingInspectors* m = in.create();
        const long before = liveAllocations();
        bool threw = false;
        {
            AllocationFailure fail(n);
            try {
                in.inspect(m);
            } catch (const std::bad_alloc&) {
                threw = true;
            }
        }
        const auto lists = thicknessLists(m);
        for (std::size_t k = 0; k < lists.size(); ++k) {
            // The size check must come first and must stop the test: std::equal reads as many
            // entries from full[k] as lists[k] has. Together the two lines require each partial
            // list to be a prefix of the full one.
            ASSERT_LE(lists[k].size(), full[k].size());
            EXPECT_TRUE(std::equal(lists[k].begin(), lists[k].end(), full[k].begin())) << "list " << k;
        }
        if (!threw) {
            EXPECT_EQ(lists, full);
            api::ReleaseMouldingInspectors(m);
            break;
        }
        // Not an equality, because the handle may keep storage for entries it appended before the
        // failure, and the copies in lists are still alive too.
        EXPECT_GE(liveAllocations(), before);
        api::ReleaseMouldingInspectors(m);
    }
}

TEST(OutOfMemory, CopyGettersThrowAndLeaveTheHandleReadable) {
    PartInputs in;
    api::MouldingInspectors* m = in.create();
    in.inspect(m);
    // Lists of the other inspections, set directly so that every Copy has entries.
    m->knifeEdgeVoxels = {13, 14};
    m->knifeEdgeValues = {0.5, 1.0};
    for (auto& list : m->undercutVoxels) list = {21, 22, 23};
    // A plain function pointer fits the API getters directly and also takes the captureless
    // lambdas below, which fix the axis argument.
    struct Copy {
        const char* name;
        std::vector<unsigned int> (*get)(api::MouldingInspectors*);
    };
    const Copy copies[] = {
        {"far too thin", api::GetFarTooThinVoxelsIDs},
        {"too thin", api::GetTooThinVoxelsIDs},
        {"far too thick", api::GetFarTooThickVoxelsIDs},
        {"too thick", api::GetTooThickVoxelsIDs},
        {"extremely thin", api::GetExtermeThinVoxelsIDs},
        {"extremely thick", api::GetExtremeThickVoxelsIDs},
        {"wall variation", api::GetLargeWallVariationVoxelsIDs},
        {"knife edges", api::GetKnifeEdgeIDs},
        {"undercuts x", [](api::MouldingInspectors* h) { return api::GetUndercutVoxelIDs(h, 0); }},
        {"undercuts y", [](api::MouldingInspectors* h) { return api::GetUndercutVoxelIDs(h, 1); }},
        {"undercuts z", [](api::MouldingInspectors* h) { return api::GetUndercutVoxelIDs(h, 2); }},
    };
    for (const Copy& c : copies) {
        // The expected copy is made before the allocations are counted and lives past the second
        // count, so it does not disturb the comparison.
        const std::vector<unsigned int> full = c.get(m);
        if (full.empty()) continue;  // an empty copy allocates nothing
        const long before = liveAllocations();
        {
            // Position 0 makes the very first allocation of the copy fail.
            AllocationFailure fail(0);
            EXPECT_THROW(c.get(m), std::bad_alloc) << c.name;
        }
        EXPECT_EQ(liveAllocations(), before) << c.name;
        // A second, undisturbed copy shows that the failed one left the list in the handle
        // unchanged.
        EXPECT_EQ(c.get(m), full) << c.name;
    }
    api::ReleaseMouldingInspectors(m);
}

}  // namespace
}  // namespace velidor
