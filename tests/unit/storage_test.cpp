#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "fake_platform.h"
#include "model/model_buffer.h"
#include "records.h"
#include "tool_run.h"

// FCW.COM's start-up clears none of the program's storage (DOS loads only the file, and
// the 48,000-byte buffer is behind it): the model buffer and the name buffer hold what
// memory held, so no path of the run may read a byte of them that it did not write first.
// Each case runs over the fake platform with the model buffer zeroed, as static storage
// starts elsewhere, and again with the pattern AAh in it and in the name buffer, and
// must print, return, call and leave exactly the same.

namespace {

// The name buffer is the run's own: a run on a name of 254 pattern bytes and a full stop
// (a missing file) leaves its 255 bytes and the terminating zero in it.
void fill_name_buffer()
{
    const run_outcome r = run_tool(fake_system{}, {"FCW", std::string(254, '\xAA') + "."});
    ASSERT_EQ(r.status, 1);
}

struct storage_case {
    const char* what;
    fake_system sys;
    std::vector<std::string> args;
};

fake_system with(fake_system sys, std::vector<fake_fault> faults)
{
    sys.faults = std::move(faults);
    return sys;
}

std::vector<storage_case> storage_cases()
{
    const bytes two = image_of({s_kind, p_kind, l_kind, s_kind, l_kind});
    bytes odd = two;
    odd.insert(odd.end(), {0x53, 0x00, 0x01});
    bytes full;
    bytes over;
    for (int i = 0; i < 4000; ++i) {
        add_record(full, s_kind, static_cast<std::int16_t>(i), -1, 7);
    }
    over = full;
    add_record(over, 0x7A7A);
    fake_system verified = with_file("CAR.3d", two);
    verified.verified = true;
    fake_system dropping = with_file("CAR.3d", two);
    dropping.files[0].drops_writes = true;
    fake_system self = with_file("CAR.3d", two);
    self.console_file = "CAR.3d";
    using fc = fake_call;
    return {
        {"a sound file", with_file("CAR.3d", two), {"FCW", "CAR"}},
        {"bytes behind the last whole record", with_file("CAR.3d", odd), {"FCW", "CAR"}},
        {"one byte", with_file("CAR.3d", {0x53}), {"FCW", "CAR"}},
        {"an empty file", with_file("CAR.3d", {}), {"FCW", "CAR"}},
        {"48,000 bytes", with_file("CAR.3d", full), {"FCW", "CAR"}},
        {"more than 48,000 bytes", with_file("CAR.3d", over), {"FCW", "CAR"}},
        {"a corrupt image", with_file("CAR.3d", image_of({s_kind, 0x0073})), {"FCW", "CAR"}},
        {"short reads", with(with_file("CAR.3d", two), {{fc::read, 0, 7}, {fc::read, 1, 5}}), {"FCW", "CAR"}},
        {"a read that fails", with(with_file("CAR.3d", two), {{fc::read, 1, -1}}), {"FCW", "CAR"}},
        {"a write that stops short",
         with(with_file("CAR.3d", two), {{fc::write, 0, 24}, {fc::write, 1, -1}}),
         {"FCW", "CAR"}},
        {"writes dropped", dropping, {"FCW", "CAR"}},
        {"a system that checks its writes", verified, {"FCW", "CAR"}},
        {"a missing file", with_file("OTHER.3d", two), {"FCW", "CAR"}},
        {"a name of 255 bytes", with_file("CAR.3d", two), {"FCW", std::string(252, 'N')}},
        {"a name one byte too long", with_file("CAR.3d", two), {"FCW", std::string(253, 'N')}},
        {"standard output the model", self, {"FCW", "CAR"}},
        {"no argument", with_file("CAR.3d", two), {"FCW"}},
    };
}

TEST(Storage, NoRunReadsABufferItDidNotWrite)
{
    for (const storage_case& c : storage_cases()) {
        std::memset(model_buffer, 0, MODEL_BUFFER_SIZE);
        const run_outcome cleared = run_tool(c.sys, c.args);
        fill_name_buffer();
        std::memset(model_buffer, 0xAA, MODEL_BUFFER_SIZE);
        const run_outcome filled = run_tool(c.sys, c.args);
        EXPECT_EQ(filled.status, cleared.status) << c.what;
        EXPECT_EQ(filled.sys.console, cleared.sys.console) << c.what;
        EXPECT_EQ(filled.sys.errors, cleared.sys.errors) << c.what;
        EXPECT_EQ(filled.sys.log, cleared.sys.log) << c.what;
        ASSERT_EQ(filled.sys.files.size(), cleared.sys.files.size()) << c.what;
        for (std::size_t i = 0; i < filled.sys.files.size(); ++i) {
            EXPECT_EQ(filled.sys.files[i].bytes, cleared.sys.files[i].bytes) << c.what;
        }
    }
}

} // namespace
