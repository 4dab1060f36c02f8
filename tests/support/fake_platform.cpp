#include "fake_platform.h"

#include <algorithm>

#include "tool/platform.h"

fake_system* fake = nullptr;

namespace {

constexpr int first_handle = 5;
constexpr int second_handle = 6; // file_reopen's, for reading

struct open_file {
    fake_file* file = nullptr;
    std::size_t position = 0;
};
open_file current;
open_file again;

// The open file a handle has, or none.
open_file* file_of(int handle)
{
    if (handle == first_handle && current.file != nullptr) {
        return &current;
    }
    return handle == second_handle && again.file != nullptr ? &again : nullptr;
}

// The fault planned for this call, if any; counts the call.
const fake_fault* planned(fake_call call)
{
    const int nth = fake->calls[static_cast<int>(call)]++;
    const auto f = std::find_if(fake->faults.begin(), fake->faults.end(),
                                [&](const fake_fault& x) { return x.call == call && x.nth == nth; });
    return f == fake->faults.end() ? nullptr : &*f;
}

bool fails(const fake_fault* f)
{
    return f != nullptr && f->result < 0;
}

unsigned limit(const fake_fault* f, unsigned n)
{
    return f == nullptr ? n : std::min(n, static_cast<unsigned>(f->result));
}

} // namespace

fake_file* fake_find(const std::string& name)
{
    const auto f = std::find_if(fake->files.begin(), fake->files.end(),
                                [&](const fake_file& x) { return x.name == name; });
    return f == fake->files.end() ? nullptr : &*f;
}

bool console_crlf()
{
    return false;
}

bool console_is_terminal()
{
    return fake->terminal;
}

bool file_names_case_sensitive()
{
    return fake->case_sensitive;
}

void platform_start() {}

int file_open(const char* name, bool* missing)
{
    fake->log.push_back(std::string("open ") + name);
    const fake_fault* f = planned(fake_call::open);
    fake_file* file = fake_find(name);
    *missing = file == nullptr;
    if (fails(f) || file == nullptr || !file->openable || !file->regular) {
        return -1;
    }
    current = {file, 0};
    again = {};
    fake->opened_name = name;
    ++fake->open_handles;
    return first_handle;
}

int file_read(int handle, unsigned char* buffer, unsigned n)
{
    fake->log.push_back("read " + std::to_string(n));
    const fake_fault* f = planned(fake_call::read);
    open_file* of = file_of(handle);
    if (of == nullptr || fails(f)) {
        return -1;
    }
    const std::vector<unsigned char>& bytes = of->file->bytes;
    const std::size_t left = bytes.size() - std::min(bytes.size(), of->position);
    const unsigned got = limit(f, static_cast<unsigned>(std::min<std::size_t>(n, left)));
    std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(of->position), got, buffer);
    of->position += got;
    return static_cast<int>(got);
}

int file_rewind(int handle)
{
    fake->log.push_back("rewind");
    const fake_fault* f = planned(fake_call::rewind);
    if (handle != first_handle || fails(f)) {
        return -1;
    }
    current.position = 0;
    return 0;
}

int file_write(int handle, const unsigned char* buffer, unsigned n)
{
    fake->log.push_back("write " + std::to_string(n));
    const fake_fault* f = planned(fake_call::write);
    if (handle != first_handle) {
        return -1;
    }
    ++fake->writes;
    const unsigned put = fails(f) ? 0 : limit(f, n);
    const unsigned stored = current.file->drops_writes       ? 0
                            : f != nullptr && f->stored >= 0 ? std::min(n, static_cast<unsigned>(f->stored))
                                                             : put;
    std::vector<unsigned char>& bytes = current.file->bytes;
    if (bytes.size() < current.position + stored) {
        bytes.resize(current.position + stored);
    }
    std::copy_n(buffer, stored, bytes.begin() + static_cast<std::ptrdiff_t>(current.position));
    if (fails(f)) {
        return -1;
    }
    current.position += put;
    return static_cast<int>(put);
}

int file_flush(int handle)
{
    fake->log.push_back("flush");
    const fake_fault* f = planned(fake_call::flush);
    return handle != first_handle || fails(f) ? -1 : 0;
}

bool file_writes_verified()
{
    return fake->verified;
}

int file_reopen(int handle, const char*)
{
    fake->log.emplace_back("reopen");
    if (!fake->reopen || handle != first_handle || again.file != nullptr) {
        return -1;
    }
    again = {current.file, 0};
    return second_handle;
}

int file_close(int handle)
{
    if (handle == second_handle && again.file != nullptr) {
        fake->log.emplace_back("close again");
        again = {};
        return 0;
    }
    fake->log.push_back("close");
    const fake_fault* f = planned(fake_call::close);
    if (handle != first_handle || fake->open_handles == 0) {
        return -1;
    }
    --fake->open_handles;
    return fails(f) ? -1 : 0;
}

// Files have names alone here: the opened file is the one of the name it was opened by.
bool console_is_file(int handle, const char* name)
{
    const open_file* of = file_of(handle);
    fake->log.push_back(of != nullptr ? "output is the file?" : std::string("output is ") + name + "?");
    return !fake->console_file.empty() && fake->console_file == (of != nullptr ? of->file->name : name);
}

void console_use_standard_error(int, const char*)
{
    fake->log.emplace_back("standard error");
    fake->on_standard_error = true;
}

void interrupts_hold()
{
    fake->log.emplace_back("hold");
    fake->holding = true;
}

void interrupts_file_settled()
{
    fake->log.emplace_back("settled");
    fake->settled = fake->holding;
}

void interrupts_release()
{
    fake->log.emplace_back("release");
    fake->holding = false;
}

int console_write(const char* text, unsigned n)
{
    const fake_fault* f = planned(fake_call::console);
    if (fails(f)) {
        return -1;
    }
    const unsigned put = limit(f, n);
    (fake->on_standard_error ? fake->errors : fake->console).append(text, put);
    fake->log.push_back("console " + std::string(text, put));
    return static_cast<int>(put);
}
