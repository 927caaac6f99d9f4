// Every test executable sets up the crypto library on its main thread before
// the first test and joins the workers left before it returns, as the program's
// main does (linked into each one; see pellavo_tests).
#include "model/base/worker_pool.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace process_threads_environment {

class ProcessThreadsEnvironment final : public ::testing::Environment {
public:
    void SetUp() override { m_threads.emplace(); }
    void TearDown() override { m_threads.reset(); }

private:
    std::optional<pellavo::model::ProcessThreads> m_threads;
};

// Registered before main runs; gtest owns and deletes it.
const ::testing::Environment* const g_environment =
    ::testing::AddGlobalTestEnvironment(new ProcessThreadsEnvironment);

} // namespace process_threads_environment
