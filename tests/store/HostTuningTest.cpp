#include "platform/objectstore/HostTuning.h"

#include <gtest/gtest.h>

namespace
{
int g_asked = 0;
double g_faultNs = 0;

double measured()
{
    ++g_asked;
    return g_faultNs;
}

struct Setting {
    const char *value; // QM_HOST_TUNING, null: not set
    double faultNs;    // what a page fault costs on the machine
    bool on;
    bool measures; // whether the machine is asked at all
};

class HostTuningTest : public ::testing::TestWithParam<Setting>
{
};

TEST_P(HostTuningTest, TheSettingDecidesElseWhatAFaultCosts)
{
    const Setting s = GetParam();
    g_asked = 0;
    g_faultNs = s.faultNs;
    EXPECT_EQ(HostTuning::decide(s.value, &measured), s.on);
    EXPECT_EQ(g_asked > 0, s.measures);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HostTuningTest,
    ::testing::Values(Setting{"1", 100, true, false}, Setting{"0", 50000, false, false},
                      // Not set, or set to what it does not know: measured.
                      Setting{nullptr, 300, false, true}, Setting{nullptr, 12000, true, true},
                      Setting{nullptr, HostTuning::DearFaultNs, true, true},
                      Setting{"", 12000, true, true}, Setting{"yes", 300, false, true},
                      // Cannot be measured: left off.
                      Setting{nullptr, 0, false, true}));

TEST(HostTuningMeasure, FreshPagesCanBeMeasured)
{
    EXPECT_GT(HostTuning::pageFaultNs(), 0.0);
}
} // namespace
