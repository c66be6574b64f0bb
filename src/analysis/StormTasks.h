#pragma once
// The parallel storm loop of a run: every run storm is one task of one OpenMP parallel region,
// handed out one index at a time from the last storm of the run list down to the first. No
// exception leaves the region: a task that throws is caught inside the task, its storm is recorded
// as failed with the reason, and the other storms run on.

#include <functional>
#include <string>
#include <vector>

struct StormTaskFailure {
    int runIndex = -1;
    std::string reason;
};

// Runs body(k) for every run index k from count - 1 down to 0. The failures come back in run order.
std::vector<StormTaskFailure> RunStormTasks(int count, const std::function<void(int runIndex)>& body);
