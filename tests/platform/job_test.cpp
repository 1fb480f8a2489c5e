// A launched program waited for as a job: with the whole group waited for,
// a process that outlives the one started (an editor saving after its
// shell has gone) has ended before the wait does.
#include <gtest/gtest.h>

#include <string>

#include "platform/job.h"
#include "support.h"

namespace {

class Job : public MachineTest {};

TEST_F(Job, TheWholeGroupIsWaitedFor)
{
    // The saver waits until its shell has ended and been reaped, then saves.
    std::string sh = "/bin/sh", flag = "-c",
                line = "( while kill -0 $$ 2>/dev/null; do :; done; echo saved > save ) & exit 3";
    char* argv[] = {sh.data(), flag.data(), line.data(), nullptr};
    const pc::WholeGroupWait whole_group;
    const int status = pc::run_job(sh, argv);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 3) << status;
    EXPECT_EQ(file_bytes("save"), "saved\n");
}

}  // namespace
