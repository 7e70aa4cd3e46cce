#include "platform/contained_run.h"

namespace vorlan::platform {

// Without fork the work would have to be a program of its own to be
// contained; the thumbnails it serves are a Linux file manager's, so it runs
// here as any command does.
ContainedOutcome runContained(const std::function<int()>& work, long, int) {
    return {ContainedOutcome::End::Exited, work(), {}};
}

}  // namespace vorlan::platform
