// The POSIX host's read queues (io_uring) for its own tests, never set by
// the program: a refusal, as a kernel without io_uring refuses, a failure at
// the moment of a submission, and a count of the reads the queues made, so
// that a test knows which way its reads went.
#pragma once

#include <atomic>
#include <cstdint>

namespace platform::host {

// While true, OpenReadQueue gives no queue: every read is one system call.
extern std::atomic<bool> refuse_read_queues_for_tests;
// Called, when set, before each submission to the kernel, from the thread
// that reads: an errno makes the submission fail with it, 0 lets it go.
extern int (*before_submission_for_tests)();
// The chunks read through queues since the process started.
extern std::atomic<std::int64_t> queued_reads_for_tests;

}  // namespace platform::host
