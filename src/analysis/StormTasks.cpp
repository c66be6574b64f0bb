/*
 * Runs numbered tasks in parallel, turns whatever they throw into failure records, and sorts these
 * because threads finish in no fixed order.
 */
#include "analysis/StormTasks.h"

#include <omp.h>

#include <algorithm>
#include <exception>
#include <mutex>

std::vector<StormTaskFailure> RunStormTasks(int count, const std::function<void(int runIndex)>& body)
{
    std::vector<StormTaskFailure> failures;
    if (count <= 0) return failures;
    std::mutex failureLock;
    auto record = [&](int runIndex, std::string reason) {
        // Several tasks may fail at once, and push_back on a shared vector needs exclusion.
        const std::lock_guard<std::mutex> lock(failureLock);
        failures.push_back({runIndex, std::move(reason)});
    };
#pragma omp parallel for schedule(dynamic, 1)
    for (int i = 0; i < count; ++i) {
        // With count 5, i = 0 gives 4 and i = 4 gives 0.
        const int runIndex = count - 1 - i;
        try {
            body(runIndex);
        } catch (const std::exception& error) {
            record(runIndex, error.what());
        } catch (...) {
            record(runIndex, "an unexpected error");
        }
    }
    std::sort(failures.begin(), failures.end(),
              [](const StormTaskFailure& a, const StormTaskFailure& b) { return a.runIndex < b.runIndex; });
    return failures;
}
