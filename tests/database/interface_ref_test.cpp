// The owner ends each object exactly once, the way its interface has
// (release() of a counted one, dispose() of one owned alone), on every way
// out: end of scope, an exception, a move, a reset, an object handed out
// through a pointer; never one it was told to forget.
#include "database/interface_ref.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace velkaro {
namespace {

struct Ends {
    int released = 0;
    int disposed = 0;
};

// As IReferenceCounted: release() returns the count left.
struct Counted {
    Ends* ends;
    int release() {
        ++ends->released;
        return 0;
    }
};

// As IDisposable.
struct Disposable {
    Ends* ends;
    void dispose() { ++ends->disposed; }
};

template <typename T>
class InterfaceRefTest : public ::testing::Test {};
using Fakes = ::testing::Types<Counted, Disposable>;
TYPED_TEST_SUITE(InterfaceRefTest, Fakes);

TYPED_TEST(InterfaceRefTest, EndsEachObjectOnceOnEveryWayOut) {
    using Ref = InterfaceRef<TypeParam>;
    struct Case {
        std::string what;
        // Given two objects a and b; may check how often each ended so far.
        std::function<void(TypeParam* a, TypeParam* b, const std::function<void(int, int)>& endedSoFar)> path;
        int aEnds, bEnds;
    };
    const std::vector<Case> cases = {
        {"held to the end of its scope", [](TypeParam* a, TypeParam*, auto&) { const Ref held(a); }, 1, 0},
        {"holding nothing", [](TypeParam*, TypeParam*, auto&) { const Ref none, null(nullptr); }, 0, 0},
        {"left by an exception",
         [](TypeParam* a, TypeParam*, auto&) {
             try {
                 const Ref held(a);
                 throw std::runtime_error("early way out");
             } catch (const std::runtime_error&) {
             }
         },
         1, 0},
        {"moved into another",
         [](TypeParam* a, TypeParam*, auto& endedSoFar) {
             Ref first(a);
             {
                 const Ref second(std::move(first));
                 endedSoFar(0, 0);
             }
             endedSoFar(1, 0);
         },
         1, 0},
        {"moved over one that holds another",
         [](TypeParam* a, TypeParam* b, auto& endedSoFar) {
             Ref first(a);
             Ref second(b);
             second = std::move(first);
             endedSoFar(0, 1);
         },
         1, 1},
        {"moved onto itself",
         [](TypeParam* a, TypeParam*, auto& endedSoFar) {
             Ref held(a);
             Ref& same = held;
             held = std::move(same);
             endedSoFar(0, 0);
         },
         1, 0},
        {"reset to another",
         [](TypeParam* a, TypeParam* b, auto& endedSoFar) {
             Ref held(a);
             held.Reset(b);
             endedSoFar(1, 0);
         },
         1, 1},
        {"given a new object through Out",
         [](TypeParam* a, TypeParam* b, auto& endedSoFar) {
             Ref held(a);
             *held.Out() = b;
             endedSoFar(1, 0);
             EXPECT_EQ(held.Get(), b);
         },
         1, 1},
        {"told to forget its object",
         [](TypeParam* a, TypeParam*, auto&) {
             Ref held(a);
             EXPECT_EQ(held.Forget(), a);
             EXPECT_FALSE(held);
         },
         0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Ends aEnds, bEnds;
        TypeParam a{&aEnds}, b{&bEnds};
        const auto ended = [](const Ends& ends) { return ends.released + ends.disposed; };
        c.path(&a, &b, [&](int aSoFar, int bSoFar) {
            EXPECT_EQ(ended(aEnds), aSoFar);
            EXPECT_EQ(ended(bEnds), bSoFar);
        });
        EXPECT_EQ(ended(aEnds), c.aEnds);
        EXPECT_EQ(ended(bEnds), c.bEnds);
        // Only the interface's own way of ending is used.
        const bool counted = std::is_same_v<TypeParam, Counted>;
        EXPECT_EQ(aEnds.released + bEnds.released, counted ? c.aEnds + c.bEnds : 0);
        EXPECT_EQ(aEnds.disposed + bEnds.disposed, counted ? 0 : c.aEnds + c.bEnds);
    }
}

}  // namespace
}  // namespace velkaro
