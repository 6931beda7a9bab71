#include "forms/fade_steps.h"

#include <gtest/gtest.h>

#include <vector>

namespace kov::forms {
namespace {

TEST(FadeSteps, ElapsedTimeBecomesWholeStepsKeepingTheRest) {
  struct Row {
    const char* name;
    std::uint32_t step;
    std::uint32_t start;
    std::vector<std::uint32_t> times;
    std::vector<std::int32_t> steps;
  };
  const Row rows[] = {
      {"remainders add up", 10, 1000, {1005, 1012, 1037, 1040}, {0, 1, 2, 1}},
      {"a slow pass skips steps", 4, 0, {3, 103}, {0, 25}},
      {"step 0 counts as 1 ms", 0, 50, {50, 57}, {0, 7}},
      {"the clock wraps around", 10, 0xFFFFFFF6u, {0xFFFFFFFFu, 0x0000000Au}, {0, 2}},
  };
  for (const Row& row : rows) {
    FadeSteps steps(row.step);
    steps.restart(row.start);
    for (std::size_t i = 0; i < row.times.size(); ++i) {
      EXPECT_EQ(steps.advance(row.times[i]), row.steps[i]) << row.name << ", call " << i;
    }
  }
}

TEST(FadeSteps, RestartEmptiesTheAccumulator) {
  FadeSteps steps(10);
  steps.restart(0);
  EXPECT_EQ(steps.advance(9), 0);
  steps.restart(100);
  EXPECT_EQ(steps.advance(105), 0) << "the 9 ms before the restart are gone";
  EXPECT_EQ(steps.advance(110), 1);
}

TEST(FadeOutcome, InCapsAtTheTargetOutWrapsToIt) {
  struct Row {
    const char* name;
    bool fadeIn;
    std::int32_t current, steps, target;
    FadeOutcome expected;
  };
  const Row rows[] = {
      {"in below target", true, 10, 5, 200, {15, false}},
      {"in reaching target", true, 195, 5, 200, {200, true}},
      {"in past target", true, 190, 5000, 200, {200, true}},
      {"in huge steps", true, 0x7FFFFFF0, 0x7FFFFFFF, 255, {255, true}},
      {"out staying at zero", false, 5, 5, 200, {0, false}},
      {"out below zero back to target", false, 5, 6, 200, {200, true}},
      {"out huge steps", false, 10, 0x7FFFFFFF, 44, {44, true}},
  };
  for (const Row& row : rows) {
    const FadeOutcome outcome = row.fadeIn ? fadeInStep(row.current, row.steps, row.target)
                                           : fadeOutStep(row.current, row.steps, row.target);
    EXPECT_EQ(outcome.opacity, row.expected.opacity) << row.name;
    EXPECT_EQ(outcome.finished, row.expected.finished) << row.name;
  }
}

}  // namespace
}  // namespace kov::forms
