#pragma once

// Running the whole tool over the fake platform, and the messages it must print.

#include <algorithm>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "fake_platform.h"
#include "records.h"
#include "tool/messages.h"
#include "tool/run.h"

// A message as the user sees it, filled in here independently of the tool's formatter.
inline std::string text(message_id id, const std::string& fill = "")
{
    std::string t = message_text(id);
    for (const char* hole : {"%s", "%u"}) {
        const std::size_t at = t.find(hole);
        if (at != std::string::npos) {
            t.replace(at, 2, fill);
        }
    }
    return t;
}

inline std::string text(message_id id, unsigned number)
{
    return text(id, std::to_string(number));
}

struct run_outcome {
    int status;
    fake_system sys;
};

inline run_outcome run_tool(fake_system sys, std::vector<std::string> args)
{
    run_outcome out{0, std::move(sys)};
    fake = &out.sys;
    std::vector<char*> argv;
    argv.reserve(args.size() + 1);
    std::transform(args.begin(), args.end(), std::back_inserter(argv), [](std::string& a) { return a.data(); });
    argv.push_back(nullptr);
    out.status = fcw_main(static_cast<int>(args.size()), argv.data());
    fake = nullptr;
    return out;
}

inline fake_system with_file(const std::string& name, bytes content)
{
    fake_system sys;
    sys.files.push_back({name, std::move(content)});
    return sys;
}
