// The activity gate: which runs may start inside which, and that leaving frees it.
#include <gtest/gtest.h>

#include "engine/core/components.h"
#include "operations/core/activity_gate.h"

using operations::ActivityGate;
using operations::TActivity;

// The runs that drive others let them in (the scheduler and the console run jobs, a delete job lists
// and copies what it takes out); any other run under way refuses a second one.
TEST(ActivityGate, OnlyTheRunsThatDriveOthersLetThemIn)
{
    const struct {
        TActivity outer, inner;
        bool enters;
    } cases[] = {
        {TActivity::Schedule, TActivity::Job, true},
        {TActivity::Schedule, TActivity::Listing, true},
        {TActivity::Console, TActivity::Extraction, true},
        {TActivity::Command, TActivity::Extraction, true},
        {TActivity::Job, TActivity::Listing, true},
        {TActivity::Job, TActivity::Job, false},
        {TActivity::Job, TActivity::Extraction, true},
        {TActivity::Extraction, TActivity::Extraction, false},
        {TActivity::Listing, TActivity::Extraction, false},
        {TActivity::Listing, TActivity::Listing, false},
        {TActivity::Extraction, TActivity::Job, false},
        {TActivity::Schedule, TActivity::Schedule, false},
        {TActivity::Console, TActivity::Command, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.outer) * 10 + int(c.inner));
        ASSERT_FALSE(ActivityGate::Busy());
        {
            ActivityGate::Token outer(c.outer);
            ASSERT_TRUE(outer.Entered());
            {
                ActivityGate::Token inner(c.inner);
                EXPECT_EQ(inner.Entered(), c.enters);
            }
            EXPECT_TRUE(ActivityGate::Busy());
            // Once the inner run has left, the outer one lets the same run in again.
            ActivityGate::Token again(c.inner);
            EXPECT_EQ(again.Entered(), c.enters);
        }
        EXPECT_FALSE(ActivityGate::Busy());
    }
}

// The engine running on its own (a run the gate never saw) keeps every activity out.
TEST(ActivityGate, AnEngineRunKeepsEveryActivityOut)
{
    {
        engine::EngineRunGuard engineRun;
        EXPECT_TRUE(ActivityGate::Busy());
        for (TActivity a : {TActivity::Job, TActivity::Extraction, TActivity::Listing, TActivity::Schedule,
                            TActivity::Console, TActivity::Command})
            EXPECT_FALSE(ActivityGate::Token(a).Entered()) << int(a);
    }
    EXPECT_FALSE(ActivityGate::Busy());
    EXPECT_TRUE(ActivityGate::Token(TActivity::Job).Entered());
}
