// The whole run over the fake platform, with the file's bytes and a plan of failing and
// short calls taken from the input. What the run must do is worked out here step by
// step from the tool's rules, and the exit status, the messages, the file's bytes and
// the closing of the file must all agree with it.

#include <algorithm>
#include <cstdlib>
#include <string>

#include "fuzz_input.h"
#include "tool_run.h"

namespace {

struct expected {
    int status = 1;
    std::string console;
    bytes file;
    bool opened = false;
    int writes_allowed = -1; // -1: any number; 0: none
};

// The fault planned for call number nth of a kind, or none.
const fake_fault* fault_of(const std::vector<fake_fault>& faults, fake_call call, int nth)
{
    const auto f = std::find_if(faults.begin(), faults.end(),
                                [&](const fake_fault& x) { return x.call == call && x.nth == nth; });
    return f == faults.end() ? nullptr : &*f;
}

// The planned result of call number nth of a kind, or "as asked" (a large count).
int planned(const std::vector<fake_fault>& faults, fake_call call, int nth)
{
    const fake_fault* f = fault_of(faults, call, nth);
    return f == nullptr ? 1 << 30 : f->result;
}

expected work_out(const std::vector<std::string>& args, const fake_file& file, const std::vector<fake_fault>& faults,
                  bool verified, bool reopen)
{
    expected e;
    e.file = file.bytes;
    e.console = text(msg_banner);
    if (args.size() < 2) {
        e.console += text(msg_usage);
        return e;
    }
    const std::string& arg = args[1];
    const std::string name = arg + (arg.find('.') == std::string::npos ? ".3d" : "");
    if (name.size() > 255 || name != file.name || !file.openable || !file.regular ||
        planned(faults, fake_call::open, 0) < 0) {
        e.console += text(msg_cannot_open, name);
        return e;
    }
    e.opened = true;
    e.console += text(msg_processing, name);

    // Read to the end: up to the buffer's size, until a request delivers nothing.
    std::size_t got = 0;
    int reads = 0;
    while (got < 48000) {
        const int r = planned(faults, fake_call::read, reads++);
        if (r < 0) {
            e.console += text(msg_read, 0u) + text(msg_corrupt);
            e.writes_allowed = 0;
            return e;
        }
        const std::size_t left = file.bytes.size() - std::min(file.bytes.size(), got);
        const std::size_t delivered = std::min({48000 - got, left, static_cast<std::size_t>(r)});
        if (delivered == 0) {
            break;
        }
        got += delivered;
    }
    e.console += text(msg_read, static_cast<unsigned>(got));
    const bytes image(file.bytes.begin(), file.bytes.begin() + static_cast<std::ptrdiff_t>(got));
    const std::size_t bad = first_bad_record(image, got);
    if (bad < got / 12) {
        e.console += text(msg_corrupt);
        e.writes_allowed = 0;
        return e;
    }
    e.console += text(msg_reversed, polygon_count(image, bad));
    if (planned(faults, fake_call::rewind, 0) < 0) {
        e.console += text(msg_wrote, 0u);
        e.writes_allowed = 0;
        return e;
    }
    // The file as the write-back leaves it, call by call: write_out(from) puts the image
    // from at offset 0 and returns how many bytes the requests reported; holds(from)
    // reads the file again from offset 0 and compares.
    int writes = 0;
    int flushes = 0;
    const auto write_out = [&](const bytes& from) {
        std::size_t put = 0;
        while (put < got) {
            const fake_fault* f = fault_of(faults, fake_call::write, writes++);
            const std::size_t asked = got - put;
            const bool fails = f != nullptr && f->result < 0;
            const std::size_t reported = fails          ? 0
                                         : f == nullptr ? asked
                                                        : std::min(asked, static_cast<std::size_t>(f->result));
            const std::size_t stored = file.drops_writes ? 0
                                       : f != nullptr && f->stored >= 0
                                           ? std::min(asked, static_cast<std::size_t>(f->stored))
                                           : reported;
            std::copy(from.begin() + static_cast<std::ptrdiff_t>(put),
                      from.begin() + static_cast<std::ptrdiff_t>(put + stored),
                      e.file.begin() + static_cast<std::ptrdiff_t>(put));
            if (reported == 0) {
                break;
            }
            put += reported;
        }
        return put;
    };
    // Through a second handle, from its start, in pieces of 4,096 bytes, each read asking
    // for the rest of the piece; none: the file's bytes are not known.
    const auto holds = [&](const bytes& from) {
        if (!reopen) {
            return false;
        }
        for (std::size_t done = 0; done < got;) {
            const std::size_t want = std::min<std::size_t>(got - done, 4096);
            std::size_t piece = 0;
            while (piece < want) {
                const int r = planned(faults, fake_call::read, reads++);
                if (r < 0) {
                    return false;
                }
                const std::size_t at = done + piece;
                const std::size_t left = e.file.size() - std::min(e.file.size(), at);
                const std::size_t delivered = std::min({4096 - piece, left, static_cast<std::size_t>(r)});
                if (delivered == 0) {
                    break;
                }
                piece += delivered;
            }
            if (piece < want || !std::equal(from.begin() + static_cast<std::ptrdiff_t>(done),
                                            from.begin() + static_cast<std::ptrdiff_t>(done + want),
                                            e.file.begin() + static_cast<std::ptrdiff_t>(done))) {
                return false;
            }
            done += want;
        }
        return true;
    };
    // Flushed, then read back; where the system checks its own writes, the counts decide.
    const auto stored = [&](const bytes& from, bool whole) {
        return planned(faults, fake_call::flush, flushes++) >= 0 && (verified ? whole : holds(from));
    };
    const bytes turned = turned_over(image);
    const std::size_t put = write_out(turned);
    const bool done = put == got && (got == 0 || stored(turned, true));
    e.console += text(msg_wrote, static_cast<unsigned>(put));
    if (done) {
        if (planned(faults, fake_call::close, 0) >= 0) {
            e.console += text(msg_succeeded);
            e.status = 0;
        }
        return e;
    }
    // Put back: a second rewind, all of the original bytes, a flush and a read-back,
    // which decides where there is one.
    bool put_back = planned(faults, fake_call::rewind, 1) >= 0;
    if (put_back) {
        const bool whole = write_out(image) == got;
        put_back = stored(image, whole);
    }
    e.console += text(put_back ? msg_put_back : msg_not_put_back);
    return e;
}

long closes(const fake_system& sys)
{
    return std::count(sys.log.begin(), sys.log.end(), std::string("close"));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz_input in{data, size};
    std::vector<std::string> args{"FCW"};
    switch (in.byte() % 6) {
    case 0:
        break;
    case 1:
        args.push_back("CAR");
        break;
    case 2:
        args.push_back("CAR.3d");
        break;
    case 3:
        args.push_back(std::string(253, 'x'));
        break; // too long with ".3d"
    case 4:
        args.push_back("");
        break;
    default:
        args.push_back("CAR");
        args.push_back("OTHER.3d");
        break;
    }

    std::vector<fake_fault> faults;
    const unsigned fault_count = in.byte() % 8;
    for (unsigned i = 0; i < fault_count; ++i) {
        const auto call = static_cast<fake_call>(in.byte() % fake_call_kinds);
        const int nth = in.byte() % 4;
        const std::uint8_t r = in.byte();
        // -1 fails the call; otherwise a short count: small ones, or steps of 400 bytes.
        const int result = r == 255 ? -1 : (r < 128 ? r : (r - 128) * 400);
        // A write may store other than it reports: nothing, a few bytes or all it was asked.
        const std::uint8_t st = call == fake_call::write ? in.byte() : 0;
        const int stored = st < 192 ? -1 : st == 255 ? 1 << 20 : (st - 192) * 7;
        faults.push_back({call, nth, result, stored});
    }

    const std::uint8_t mode = in.byte();
    fake_file file;
    // Usually the file the argument names (".3d" for the empty one); now and then another.
    const bool empty_arg = args.size() > 1 && args[1].empty();
    file.name = mode % 8 == 0 ? "OTHER.3d" : (empty_arg ? ".3d" : "CAR.3d");
    file.openable = mode % 16 != 1;
    file.regular = mode % 16 != 2;
    file.drops_writes = mode % 16 == 3;
    const bool verified = (mode & 0x40) != 0;
    const bool reopen = (mode & 0x20) == 0 || (mode & 0x1F) != 0x04;
    file.bytes = in.rest();
    if ((mode & 0x80) != 0) {
        make_kinds_mostly_known(file.bytes);
    }

    fake_system sys;
    sys.files.push_back(file);
    sys.faults = faults;
    sys.verified = verified;
    sys.reopen = reopen;
    const expected want = work_out(args, file, faults, verified, reopen);
    const run_outcome got = run_tool(sys, args);

    const bool console_faults = std::any_of(faults.begin(), faults.end(),
                                            [](const fake_fault& f) { return f.call == fake_call::console; });
    if (got.status != want.status || got.sys.files[0].bytes != want.file) {
        std::abort();
    }
    if (!console_faults && got.sys.console != want.console) {
        std::abort();
    }
    // Closed exactly once when opened, never otherwise; nothing written where nothing may be.
    if (got.sys.open_handles != 0 || closes(got.sys) != (want.opened ? 1 : 0)) {
        std::abort();
    }
    if (want.writes_allowed == 0 && got.sys.writes != 0) {
        std::abort();
    }
    return 0;
}
