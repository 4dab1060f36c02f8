/*
 * Runs the whole tool against a fake platform and checks what it prints, what it returns, which
 * system calls it makes and what the file holds afterwards. A test builds a fake_system, usually
 * through with_file, sets flags or faults in it and passes it with an argument list to run_tool.
 * The run_outcome that comes back carries the exit status and the system as the run left it:
 * console text, call log and file contents. Expected contents come from turned_over, and expected
 * text is put together from the same message ids the tool uses. Failure paths that differ only in
 * their setup and result share one table, while cases that need a closer look at the log or at
 * several runs have tests of their own.
 */
#include "tool/run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include "fake_platform.h"
#include "records.h"
#include "tool/messages.h"
#include "tool_run.h"

namespace {

// Matches from the start of an entry only, so "read" counts requests of any size and "read 4096"
// just those of that size. A short prefix can take in more than is meant: "close" would count
// "close again" as well.
long count_calls(const fake_system& sys, const std::string& prefix)
{
    // rfind with position 0 can match nowhere but at the start, which makes it a prefix test that
    // does not search the rest of the entry.
    return std::count_if(sys.log.begin(), sys.log.end(), [&](const std::string& e) { return e.rfind(prefix, 0) == 0; });
}

// Every run that opened the file closed it, once.
void expect_closed(const run_outcome& r)
{
    // A run that opened nothing leaves opened_name empty, and for such a run a close would be as
    // wrong as a missing one is after an open.
    const bool opened = !r.sys.opened_name.empty();
    EXPECT_EQ(r.sys.open_handles, 0);
    // std::count compares whole entries, so the "close again" of the read-back's second handle is
    // not counted here. A leaked second handle is left to the open_handles check.
    EXPECT_EQ(std::count(r.sys.log.begin(), r.sys.log.end(), "close"), opened ? 1 : 0);
}

// Five records of 12 bytes make the 60 that the read and write messages show, and the two s_kind
// records make the 2 of the reversed message. Changing this list changes those numbers throughout
// the tests.
const bytes two_polygons = image_of({s_kind, p_kind, l_kind, s_kind, l_kind});

// The console shows text right after the banner.
bool shows_after_banner(const run_outcome& r, const std::string& text_after)
{
    // Only as many characters as text_after has are compared, so later messages do not matter. A
    // console shorter than the banner makes compare throw std::out_of_range, which also fails the
    // test.
    return r.sys.console.compare(text(msg_banner).size(), text_after.size(), text_after) == 0;
}

TEST(Run, SoundFileIsTurnedOverAndReported)
{
    const run_outcome r = run_tool(with_file("CAR.3d", two_polygons), {"FCW", "CAR"});
    EXPECT_EQ(r.status, 0);
    // The comparison covers the whole console, so an additional message or one out of order fails
    // as surely as a wrong number.
    EXPECT_EQ(r.sys.console, text(msg_banner) + text(msg_processing, "CAR.3d") + text(msg_read, 60) +
                                 text(msg_reversed, 2) + text(msg_wrote, 60) + text(msg_succeeded));
    EXPECT_EQ(r.sys.files[0].bytes, turned_over(two_polygons));
    // The whole buffer is asked for: the file comes in one request and a second finds
    // its end. One write puts it back, and one read reads it again to check it.
    EXPECT_EQ(count_calls(r.sys, "read 48000"), 1);
    // 47,940 is the room left in the buffer once the 60 bytes are in: 48,000 - 60.
    EXPECT_EQ(count_calls(r.sys, "read 47940"), 1);
    EXPECT_EQ(count_calls(r.sys, "read 4096"), 1);
    // The total shows that the three requests above are all there are; the 60 bytes fit one
    // 4,096-byte piece, so the read-back needs no second request.
    EXPECT_EQ(count_calls(r.sys, "read"), 3);
    EXPECT_EQ(count_calls(r.sys, "write"), 1);
    expect_closed(r);
}

TEST(Run, MessagesAndFileCallsKeepTheirOrder)
{
    const run_outcome r = run_tool(with_file("CAR.3d", two_polygons), {"FCW", "CAR"});
    // Console writes whole, file calls by their kind alone.
    std::vector<std::string> shape;
    // Sizes are cut off so that this test pins order alone: "read 48000" becomes "read". An entry
    // without a space stays whole, because find then gives npos. "close again" also becomes
    // "close", which is why two closes follow each other in the expected list, the read-back's
    // handle first.
    std::transform(r.sys.log.begin(), r.sys.log.end(), std::back_inserter(shape),
                   [](const std::string& e) { return e.rfind("console ", 0) == 0 ? e : e.substr(0, e.find(' ')); });
    // The file is opened before the banner, to know whether standard output is that
    // file. Interrupts wait from the rewind to the last message; the image is stored,
    // read back through a handle of its own and the file closed before any message about
    // the write-back, and success is told only then.
    const std::vector<std::string> want = {"open",
                                           "output",
                                           "console " + text(msg_banner),
                                           "console " + text(msg_processing, "CAR.3d"),
                                           "read",
                                           "read",
                                           "console " + text(msg_read, 60),
                                           "console " + text(msg_reversed, 2),
                                           "hold",
                                           "rewind",
                                           "write",
                                           "flush",
                                           "reopen",
                                           "read",
                                           "close",
                                           "close",
                                           "settled",
                                           "console " + text(msg_wrote, 60),
                                           "console " + text(msg_succeeded),
                                           "release"};
    // Comparing the whole vectors also rules out calls that are not in the list, such as a second
    // flush or a console write while the file is still open after the rewind.
    EXPECT_EQ(shape, want);
}

// One row of the table that FailureTable runs. Rows are filled by position, so a member added or
// moved here shifts the values of every row; console_lost comes last with a default so that rows
// can leave it out.
struct failure_case {
    const char* what;
    fake_system sys;
    std::vector<std::string> args;
    std::string console; // after the banner
    int status;
    bytes file_after;          // checked when the file exists
    bool console_lost = false; // every write to standard output fails: nothing shows
};

// Builds the table afresh from a few prepared systems. Every expected console is made of the
// messages up to the point of failure, so a row also shows how far the run got.
std::vector<failure_case> failure_cases()
{
    // The unknown kind stands third of four records, with valid ones on both sides. All 48 bytes
    // are read and reported before the image is refused.
    bytes corrupt = image_of({s_kind, s_kind, 0x0073, s_kind});
    // Takes the system by value, so adding faults leaves the prepared system it was given as it
    // was for other rows.
    auto faulty = [](fake_system sys, std::vector<fake_fault> faults) {
        sys.faults = std::move(faults);
        return sys;
    };
    fake_system unopenable = with_file("CAR.3d", two_polygons);
    unopenable.files[0].openable = false;
    fake_system directory = with_file("MODELS", {});
    directory.files[0].regular = false;
    const std::string m4 = text(msg_processing, "CAR.3d");
    // 253 bytes and the three of ".3d" make 256, one more than the longest name that is accepted.
    const std::string long_name(253, 'x');

    // The image after a write-back that stopped after 24 bytes and was not put back.
    const bytes half_turned = [] {
        bytes b = two_polygons;
        const bytes t = turned_over(b);
        // 24 bytes are two of the five records, so the file is left with its beginning from the
        // turned image and the other 36 bytes from the original.
        std::copy(t.begin(), t.begin() + 24, b.begin());
        return b;
    }();
    // The console of every run that gets past the record pass; rows that fail in the write-back
    // add only what follows.
    const std::string turned_and = m4 + text(msg_read, 60) + text(msg_reversed, 2);
    const auto sound = [&](std::vector<fake_fault> faults) {
        return faulty(with_file("CAR.3d", two_polygons), std::move(faults));
    };
    // This file takes writes and reports them as done but keeps its old bytes, so only reading it
    // back can show the loss.
    fake_system dropping = with_file("CAR.3d", two_polygons);
    dropping.files[0].drops_writes = true;
    // The same lossy file on a platform marked as checking its own writes. The run skips the
    // read-back there and reports success, although the file still holds the old image.
    fake_system no_read_back = dropping;
    no_read_back.verified = true;
    fake_system no_read_back_sound = with_file("CAR.3d", two_polygons);
    no_read_back_sound.verified = true;
    // Without a second handle the run has no way to see what the file holds, so it can confirm
    // neither the write nor the putting back.
    fake_system no_second_handle = with_file("CAR.3d", two_polygons);
    no_second_handle.reopen = false;
    using fc = fake_call;

    // A fault names a kind of call, which call of that kind counting from 0, and the result it
    // returns; a fourth value sets how many bytes are really stored when that differs from the
    // result. Counting runs through the whole run: for a 60-byte file, reads 0 and 1 load it, read
    // 2 is the read-back and read 3 checks the file after it was put back. Write 0 begins the
    // write-back, and the next write after its failure begins the putting back.
    return {
        {"no argument", with_file("CAR.3d", two_polygons), {"FCW"}, text(msg_usage), 1, two_polygons},
        {"missing file",
         with_file("OTHER.3d", two_polygons),
         {"FCW", "CAR"},
         text(msg_cannot_open, "CAR.3d"),
         1,
         two_polygons},
        {"open refused", unopenable, {"FCW", "CAR"}, text(msg_cannot_open, "CAR.3d"), 1, two_polygons},
        {"not a regular file", directory, {"FCW", "MODELS"}, text(msg_cannot_open, "MODELS.3d"), 1, {}},
        {"corrupt image",
         with_file("CAR.3d", corrupt),
         {"FCW", "CAR"},
         m4 + text(msg_read, 48) + text(msg_corrupt),
         1,
         corrupt},
        {"read fails outright: M5 shows 0",
         sound({{fc::read, 0, -1}}),
         {"FCW", "CAR"},
         m4 + text(msg_read, 0) + text(msg_corrupt),
         1,
         two_polygons},
        {"read fails after a short count",
         sound({{fc::read, 0, 24}, {fc::read, 1, -1}}),
         {"FCW", "CAR"},
         m4 + text(msg_read, 0) + text(msg_corrupt),
         1,
         two_polygons},
        {"short reads are gathered",
         sound({{fc::read, 0, 7}, {fc::read, 1, 30}}),
         {"FCW", "CAR"},
         turned_and + text(msg_wrote, 60) + text(msg_succeeded),
         0,
         turned_over(two_polygons)},
        {"short writes are continued",
         sound({{fc::write, 0, 12}, {fc::write, 1, 1}}),
         {"FCW", "CAR"},
         turned_and + text(msg_wrote, 60) + text(msg_succeeded),
         0,
         turned_over(two_polygons)},
        {"write stops short: the file is put back",
         sound({{fc::write, 0, 24}, {fc::write, 1, -1}}),
         {"FCW", "CAR"},
         turned_and + text(msg_wrote, 24) + text(msg_put_back),
         1,
         two_polygons},
        {"write stops short and putting back fails",
         sound({{fc::write, 0, 24}, {fc::write, 1, -1}, {fc::write, 2, -1}}),
         {"FCW", "CAR"},
         turned_and + text(msg_wrote, 24) + text(msg_not_put_back),
         1,
         half_turned},
        {"write stops short and the second rewind fails",
         sound({{fc::write, 0, 24}, {fc::write, 1, -1}, {fc::rewind, 1, -1}}),
         {"FCW", "CAR"},
         turned_and + text(msg_wrote, 24) + text(msg_not_put_back),
         1,
         half_turned},
        {"write stops short and putting back falls short",
         sound({{fc::write, 0, 24}, {fc::write, 1, -1}, {fc::write, 2, 3}, {fc::write, 3, 0}}),
         {"FCW", "CAR"},
         turned_and + text(msg_wrote, 24) + text(msg_not_put_back),
         1,
         [&] {
             // Writes 0 and 1 leave 24 turned bytes. Write 2 puts back 3 of them and write 3
             // returns 0, which ends the attempt, so bytes 0 to 2 are original, 3 to 23 turned and
             // the rest never changed.
             bytes b = half_turned;
             std::copy(two_polygons.begin(), two_polygons.begin() + 3, b.begin());
             return b;
         }()},
        {"write returns 0: a failure, not a loop",
         sound({{fc::write, 0, 0}}),
         {"FCW", "CAR"},
         turned_and + text(msg_wrote, 0) + text(msg_put_back),
         1,
         two_polygons},
        {"write fails outright: M8 shows 0, and the whole image goes back",
         sound({{fc::write, 0, -1}}),
         {"FCW", "CAR"},
         turned_and + text(msg_wrote, 0) + text(msg_put_back),
         1,
         two_polygons},
        {"write stores 30 bytes and fails: all 60 put back",
         sound({{fc::write, 0, -1, 30}}),
         {"FCW", "CAR"},
         turned_and + text(msg_wrote, 0) + text(msg_put_back),
         1,
         two_polygons},
        {"write stores 30 bytes and fails, putting back stops at 3: M11",
         sound({{fc::write, 0, -1, 30}, {fc::write, 1, 3}, {fc::write, 2, -1}}),
         {"FCW", "CAR"},
         turned_and + text(msg_wrote, 0) + text(msg_not_put_back),
         1,
         [&] {
             // The failing write stored 30 bytes although it returned -1, so the 0 in the message
             // is not what the file took. Of these, 3 are put back: bytes 0 to 2 are original, 3
             // to 29 turned, and from 30 on the file was never touched.
             bytes b = turned_over(two_polygons);
             std::copy(two_polygons.begin(), two_polygons.begin() + 3, b.begin());
             std::copy(two_polygons.begin() + 30, two_polygons.end(), b.begin() + 30);
             return b;
         }()},
        {"putting back fails part way, yet every changed byte is back: M10",
         sound({{fc::write, 0, -1, 30}, {fc::write, 1, 30}, {fc::write, 2, -1}}),
         {"FCW", "CAR"},
         turned_and + text(msg_wrote, 0) + text(msg_put_back),
         1,
         two_polygons},
        {"the same with no read-back: not known, so M11",
         faulty(no_read_back_sound, {{fc::write, 0, -1, 30}, {fc::write, 1, 30}, {fc::write, 2, -1}}),
         {"FCW", "CAR"},
         turned_and + text(msg_wrote, 0) + text(msg_not_put_back),
         1,
         two_polygons},
        {"writes dropped without a word: the read-back finds it",
         dropping,
         {"FCW", "CAR"},
         turned_and + text(msg_wrote, 60) + text(msg_put_back),
         1,
         two_polygons},
        {"read-back fails: the file is put back",
         sound({{fc::read, 2, -1}}),
         {"FCW", "CAR"},
         turned_and + text(msg_wrote, 60) + text(msg_put_back),
         1,
         two_polygons},
        {"read-back finds the file shorter: put back",
         sound({{fc::read, 2, 0}}),
         {"FCW", "CAR"},
         turned_and + text(msg_wrote, 60) + text(msg_put_back),
         1,
         two_polygons},
        {"no second handle to read back through: not known, so M11",
         no_second_handle,
         {"FCW", "CAR"},
         turned_and + text(msg_wrote, 60) + text(msg_not_put_back),
         1,
         two_polygons},
        {"put back, but the file does not hold it: M11",
         sound({{fc::read, 2, -1}, {fc::write, 1, 60, 0}}),
         {"FCW", "CAR"},
         turned_and + text(msg_wrote, 60) + text(msg_not_put_back),
         1,
         turned_over(two_polygons)},
        {"put back, and its read-back fails: M11",
         sound({{fc::read, 2, -1}, {fc::read, 3, -1}}),
         {"FCW", "CAR"},
         turned_and + text(msg_wrote, 60) + text(msg_not_put_back),
         1,
         two_polygons},
        {"no read-back where the platform leaves it to the system",
         no_read_back,
         {"FCW", "CAR"},
         turned_and + text(msg_wrote, 60) + text(msg_succeeded),
         0,
         two_polygons},
        {"flush fails: the file is put back",
         sound({{fc::flush, 0, -1}}),
         {"FCW", "CAR"},
         turned_and + text(msg_wrote, 60) + text(msg_put_back),
         1,
         two_polygons},
        {"flush fails, and again after putting back",
         sound({{fc::flush, 0, -1}, {fc::flush, 1, -1}}),
         {"FCW", "CAR"},
         turned_and + text(msg_wrote, 60) + text(msg_not_put_back),
         1,
         two_polygons},
        {"close fails after the write-back: no M9",
         sound({{fc::close, 0, -1}}),
         {"FCW", "CAR"},
         turned_and + text(msg_wrote, 60),
         1,
         turned_over(two_polygons)},
        {"rewind fails: nothing is written",
         sound({{fc::rewind, 0, -1}}),
         {"FCW", "CAR"},
         turned_and + text(msg_wrote, 0),
         1,
         two_polygons},
        {"name one byte too long with the extension",
         with_file(long_name + ".3d", two_polygons),
         {"FCW", long_name},
         text(msg_cannot_open, long_name + ".3d"),
         1,
         two_polygons},
        {"standard output fails: the file's outcome decides",
         sound({{fc::console, 0, -1},
                {fc::console, 1, -1},
                {fc::console, 2, -1},
                {fc::console, 3, -1},
                {fc::console, 4, -1},
                {fc::console, 5, -1}}),
         {"FCW", "CAR"},
         "",
         0,
         turned_over(two_polygons),
         true},
        {"short writes to standard output are continued",
         sound({{fc::console, 0, 3}, {fc::console, 1, 1}, {fc::console, 5, 7}, {fc::console, 6, 2}}),
         {"FCW", "CAR"},
         turned_and + text(msg_wrote, 60) + text(msg_succeeded),
         0,
         turned_over(two_polygons)},
    };
}

// Runs each row on its own system and checks the same five things, so a new failure path needs a
// row and no new code.
TEST(Run, FailureTable)
{
    for (const failure_case& c : failure_cases()) {
        SCOPED_TRACE(c.what);
        const run_outcome r = run_tool(c.sys, c.args);
        EXPECT_EQ(r.status, c.status);
        // A run whose console writes all fail shows nothing, not even the banner, and still has to
        // return the status that the file's outcome calls for.
        EXPECT_EQ(r.sys.console, c.console_lost ? "" : text(msg_banner) + c.console);
        // Interrupts are held from the rewind on, so each path that leaves the write-back early
        // has to release them too.
        EXPECT_FALSE(r.sys.holding);
        // Looks at the first file even when the run opened none, so the missing-file row also
        // shows that OTHER.3d was left alone.
        EXPECT_EQ(r.sys.files[0].bytes, c.file_after);
        expect_closed(r);
    }
}

// One bad kind refuses the whole image, wherever it stands. The rows put it first, after two S
// records, and last after one record of each valid kind, so a pass that stored records as it went
// would be caught.
TEST(Run, CorruptImageIsNeverWritten)
{
    // The 0x5300 row holds the kind check to all 16 bits: the letter in the wrong byte does not
    // make a valid record.
    const struct {
        const char* what;
        bytes image;
    } rows[] = {
        {"a kind of 0 in the first record", image_of({0x0000})},
        {"S in the high byte, after two S records", image_of({s_kind, s_kind, 0x5300})},
        {"M, after P, L and S", image_of({p_kind, l_kind, s_kind, 0x004D})},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        const bytes& image = row.image;
        const run_outcome r = run_tool(with_file("CAR.3d", image), {"FCW", "CAR.3d"});
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.sys.writes, 0);
        // Not even the rewind happens, so the decision to refuse comes before the write-back
        // begins and not in the middle of it.
        EXPECT_EQ(count_calls(r.sys, "rewind"), 0);
        EXPECT_EQ(r.sys.files[0].bytes, image);
    }
}

// A full stop anywhere in the argument, even in a folder's name, keeps the extension from being
// added. An argument without one gets ".3d", and the result may be at most 255 bytes long.
TEST(Run, NameResolution)
{
    const std::string longest(252, 'y'); // 252 + ".3d" is 255 bytes: it fits
    // The Shift_JIS literals are cut into pieces because a \x escape takes in every hex digit
    // after it: "\x83C" would be read as one escape and not as the byte 83h and a C.
    const struct {
        const char* what;
        std::string arg;
        // Empty marks a name that is refused. The empty argument is not such a case, as it
        // resolves to ".3d".
        std::string name;
    } rows[] = {
        {"no full stop: .3d appended", "CAR", "CAR.3d"},
        {"an extension in capitals", "CAR.3D", "CAR.3D"},
        {"another extension", "CAR.DAT", "CAR.DAT"},
        {"a full stop at the end", "CAR.", "CAR."},
        {"a full stop in ./", "./CAR", "./CAR"},
        {"a full stop in a folder's name", "MODELS.V2/CAR", "MODELS.V2/CAR"},
        {"in a folder", "models/car.3d", "models/car.3d"},
        {"an empty argument", "", ".3d"},
        {"255 bytes with .3d", longest, longest + ".3d"},
        {"256 bytes as given", std::string(255, 'z') + ".", ""},
        {"Shift_JIS bytes",
         "\x83"
         "t\x83"
         "@\x83"
         "C\x83\x8B",
         "\x83"
         "t\x83"
         "@\x83"
         "C\x83\x8B.3d"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        // The third argument shows that anything after the file name has no effect.
        const run_outcome r = run_tool(with_file(row.name, two_polygons), {"FCW", row.arg, "IGNORED"});
        if (row.name.empty()) {
            // 256 bytes: refused before any open, and named as given.
            EXPECT_EQ(r.status, 1);
            EXPECT_EQ(count_calls(r.sys, "open"), 0);
            // 255 letters and a full stop are 256 bytes; the full stop keeps ".3d" off, so the
            // message shows the argument unchanged.
            EXPECT_EQ(r.sys.console, text(msg_banner) + text(msg_cannot_open, row.arg));
            continue;
        }
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.sys.opened_name, row.name);
        EXPECT_TRUE(shows_after_banner(r, text(msg_processing, row.name))) << r.sys.console;
    }
}

// A first read that returns 0 is an empty file and a success, while one that returns -1 ends in
// the corrupt message. With nothing to store, the run still prints its full set of messages, with
// zeros in them.
TEST(Run, EmptyFileIsNeverWritten)
{
    const run_outcome r = run_tool(with_file("E.3d", {}), {"FCW", "E"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.sys.console, text(msg_banner) + text(msg_processing, "E.3d") + text(msg_read, 0) +
                                 text(msg_reversed, 0) + text(msg_wrote, 0) + text(msg_succeeded));
    // One request finds the end at once, and there is no second one because nothing was written
    // that would need reading back.
    EXPECT_EQ(count_calls(r.sys, "read"), 1);
    EXPECT_EQ(r.sys.writes, 0);
    EXPECT_EQ(count_calls(r.sys, "flush"), 0);
    expect_closed(r);
}

TEST(Run, ReadingStopsAtTheEndOfTheFile)
{
    // Pieces of 7 and 30 bytes, the 23 left, then the end: four requests and no more
    // before the write-back.
    fake_system sys = with_file("CAR.3d", two_polygons);
    sys.faults = {{fake_call::read, 0, 7}, {fake_call::read, 1, 30}};
    const run_outcome r = run_tool(sys, {"FCW", "CAR"});
    EXPECT_EQ(r.status, 0);
    // Marks where loading ends, so that the read-back's own request is not counted with the four.
    const auto first_write = std::find_if(r.sys.log.begin(), r.sys.log.end(),
                                          [](const std::string& e) { return e.rfind("write", 0) == 0; });
    EXPECT_EQ(
        std::count_if(r.sys.log.begin(), first_write, [](const std::string& e) { return e.rfind("read", 0) == 0; }), 4);
}

// With requests of 4,096 bytes the image comes back as 11 full pieces, 45,056 bytes, and a last
// one of 2,944.
TEST(Run, ReadBackIsComparedPieceByPiece)
{
    // 48,000 bytes come back in pieces of the read-back buffer; a byte that differs in the
    // last piece is found.
    bytes image;
    for (int i = 0; i < 4000; ++i) {
        // The counter makes the records differ from one another, so a piece compared with the
        // wrong part of the image does not pass by chance.
        add_record(image, s_kind, static_cast<std::int16_t>(i), 2, 3);
    }
    // The same image without faults goes first, to show that the failure further down comes from
    // the lost bytes and not from the size.
    const run_outcome whole = run_tool(with_file("BIG.3d", image), {"FCW", "BIG.3d"});
    EXPECT_EQ(whole.status, 0);
    EXPECT_EQ(whole.sys.files[0].bytes, turned_over(image));

    // The last 10 bytes (4 of them values of the last record) are reported written and
    // not stored.
    fake_system sys = with_file("BIG.3d", image);
    // The first write takes 47,990 bytes and the second reports the other 10 but stores none. The
    // counts add up to 48,000, so the difference shows only in the last piece of the read-back.
    sys.faults = {{fake_call::write, 0, 47990}, {fake_call::write, 1, 10, 0}};
    const run_outcome r = run_tool(sys, {"FCW", "BIG.3d"});
    EXPECT_EQ(r.status, 1);
    // The putting back meets no fault, so the file ends as it began, although nearly all of it had
    // been overwritten.
    EXPECT_EQ(r.sys.files[0].bytes, image);
    EXPECT_NE(r.sys.console.find(text(msg_wrote, 48000) + text(msg_put_back)), std::string::npos);
}

TEST(Run, AReadBackThatEndsEarlyIsNotTakenForTheImage)
{
    // A run leaves the turned image in the read-back's buffer; the next run over the same
    // bytes finds the file ending before its first byte. What the buffer still holds must
    // not pass for what the file holds.
    EXPECT_EQ(run_tool(with_file("CAR.3d", two_polygons), {"FCW", "CAR"}).status, 0);
    fake_system sys = with_file("CAR.3d", two_polygons);
    // Reads 0 and 1 load the file, so read 2 is the read-back's first, and its 0 says that the
    // file ends there.
    sys.faults = {{fake_call::read, 2, 0}};
    const run_outcome r = run_tool(sys, {"FCW", "CAR"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.sys.console.find(text(msg_wrote, 60) + text(msg_put_back)), std::string::npos);
}

TEST(Run, ReadBackTakesAHandleOfItsOwnWhereThereIsOne)
{
    fake_system sys = with_file("CAR.3d", two_polygons);
    sys.reopen = true;
    const run_outcome r = run_tool(sys, {"FCW", "CAR"});
    EXPECT_EQ(r.status, 0);
    // Straight from the flush to a handle of its own, read from its start and closed.
    const std::size_t flush = static_cast<std::size_t>(std::find(r.sys.log.begin(), r.sys.log.end(), "flush") -
                                                       r.sys.log.begin());
    ASSERT_LT(flush + 3, r.sys.log.size());
    EXPECT_EQ(r.sys.log[flush + 1], "reopen");
    EXPECT_EQ(r.sys.log[flush + 2], "read 4096");
    EXPECT_EQ(r.sys.log[flush + 3], "close again");
    expect_closed(r);

    // A file that drops what the first handle wrote is found out through the second.
    sys.files[0].drops_writes = true;
    const run_outcome dropped = run_tool(sys, {"FCW", "CAR"});
    EXPECT_EQ(dropped.status, 1);
    EXPECT_NE(dropped.sys.console.find(text(msg_wrote, 60) + text(msg_put_back)), std::string::npos);
    // Two read-backs, each with a handle of its own: one finds that the turned image is missing,
    // the other confirms the original after the putting back. Since the file kept its old bytes
    // all along, that second check passes.
    EXPECT_EQ(count_calls(dropped.sys, "close again"), 2);
}

TEST(Run, StandardOutputThatIsTheModelIsRefused)
{
    // fcw CAR >>CAR.3d: nothing may be written to standard output, which is the model.
    // The file opened is what standard output is compared with, not what its name may
    // have come to name since.
    fake_system sys = with_file("CAR.3d", two_polygons);
    // Makes the fake's standard output the same file as the model, as a shell redirection would.
    sys.console_file = "CAR.3d";
    const run_outcome r = run_tool(sys, {"FCW", "CAR"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.sys.console, "");
    // The messages move to the error output as a whole, banner included, because a single byte on
    // standard output would change the model.
    EXPECT_EQ(r.sys.errors, text(msg_banner) + text(msg_cannot_open, "CAR.3d"));
    EXPECT_EQ(r.sys.files[0].bytes, two_polygons);
    EXPECT_EQ(count_calls(r.sys, "read"), 0);
    // The question is put about the open file and not about its name, and once is enough for the
    // whole run.
    EXPECT_EQ(count_calls(r.sys, "output is the file?"), 1);
    expect_closed(r);

    // A file that cannot be opened (held by another run) is compared by its name: its
    // messages must not be appended to it either.
    fake_system held = sys;
    held.files[0].openable = false;
    const run_outcome refused = run_tool(held, {"FCW", "CAR"});
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.sys.console, "");
    EXPECT_EQ(refused.sys.errors, text(msg_banner) + text(msg_cannot_open, "CAR.3d"));
    EXPECT_EQ(count_calls(refused.sys, "output is CAR.3d?"), 1);

    // Standard output is another file: the run goes on as ever.
    sys.console_file = "OTHER.3d";
    const run_outcome other = run_tool(sys, {"FCW", "CAR"});
    EXPECT_EQ(other.status, 0);
    EXPECT_EQ(other.sys.errors, "");
}

TEST(Run, OnlyTheFirst48000BytesAreTouched)
{
    bytes image;
    for (int i = 0; i < 4001; ++i) {
        // The 4,001st record has a kind that would make the image corrupt if it were looked at, so
        // a status of 0 shows that the run never reached it.
        add_record(image, i == 4000 ? 0x7777 : s_kind, 1, 2, 3);
    }
    const run_outcome r = run_tool(with_file("BIG.3d", image), {"FCW", "BIG.3d"});
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.sys.console.find(text(msg_read, 48000)), std::string::npos);
    EXPECT_NE(r.sys.console.find(text(msg_reversed, 4000)), std::string::npos);
    // The expected file is the first 48,000 bytes turned over by themselves, then the 12 bytes of
    // the last record as they were.
    bytes want = turned_over(bytes(image.begin(), image.begin() + 48000));
    want.insert(want.end(), image.begin() + 48000, image.end());
    EXPECT_EQ(r.sys.files[0].bytes, want);
}

// Turning over is its own inverse, so a user can undo a run by repeating it. The second run starts
// from the system the first one left, with the turned file in it.
TEST(Run, TwiceGivesBackTheFile)
{
    run_outcome first = run_tool(with_file("CAR.3d", two_polygons), {"FCW", "CAR"});
    const run_outcome second = run_tool(first.sys, {"FCW", "CAR"});
    EXPECT_EQ(second.status, 0);
    EXPECT_EQ(second.sys.files[0].bytes, two_polygons);
}

// The second try happens only when the tool itself added ".3d", the platform tells capitals from
// small letters, and no file has the lower-case name. If both tries fail, the message names the
// lower-case one.
TEST(Run, AnAppendedExtensionIsAlsoTriedInCapitals)
{
    struct row {
        const char* what;
        std::vector<std::string> files;
        const char* arg;
        bool case_sensitive;
        std::string opened; // empty: none
        std::string shown;
    };
    // In the last row the fake holds TRUCK.3D and still nothing is opened, which shows that the
    // capitals are not tried where case makes no difference.
    const row rows[] = {
        {"only TRUCK.3D", {"TRUCK.3D"}, "TRUCK", true, "TRUCK.3D", "TRUCK.3D"},
        {"both: the lower-case one", {"TRUCK.3D", "TRUCK.3d"}, "TRUCK", true, "TRUCK.3d", "TRUCK.3d"},
        {"neither: M3 names .3d", {}, "TRUCK", true, "", "TRUCK.3d"},
        {"typed with its extension", {"TRUCK.3D"}, "TRUCK.3d", true, "", "TRUCK.3d"},
        {"names without case", {"TRUCK.3D"}, "TRUCK", false, "", "TRUCK.3d"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        fake_system sys;
        sys.case_sensitive = r.case_sensitive;
        for (const std::string& f : r.files) {
            sys.files.push_back({f, two_polygons});
        }
        const run_outcome out = run_tool(sys, {"FCW", r.arg});
        EXPECT_EQ(out.sys.opened_name, r.opened);
        // An empty opened name means that both the status of the search and the message are those
        // of a missing file, so the row needs no column for the message.
        const message_id shown = r.opened.empty() ? msg_cannot_open : msg_processing;
        EXPECT_TRUE(shows_after_banner(out, text(shown, r.shown))) << out.sys.console;
    }

    // Found, but not to be had: the capitals are not tried in its place.
    fake_system refused;
    refused.files = {{"TRUCK.3d", two_polygons}, {"TRUCK.3D", two_polygons}};
    refused.files[0].regular = false;
    const run_outcome out = run_tool(refused, {"FCW", "TRUCK"});
    EXPECT_EQ(out.status, 1);
    // A single open is the point here: a file that is found under the first name but refused ends
    // the search, even though TRUCK.3D would have opened.
    EXPECT_EQ(count_calls(out.sys, "open"), 1);
    EXPECT_EQ(out.sys.console, text(msg_banner) + text(msg_cannot_open, "TRUCK.3d"));
}

// Masking touches only what is shown and only on a terminal, where control bytes could move the
// cursor or clear the screen. The file is opened under its real name in both cases, and redirected
// output keeps the name byte for byte.
TEST(Run, ControlBytesOfANameAreMaskedOnATerminal)
{
    const std::string evil = "a\x1b[2J\nb\x7f";
    for (const bool terminal : {false, true}) {
        SCOPED_TRACE(terminal ? "on a terminal" : "redirected");
        fake_system sys = with_file(evil + ".3d", two_polygons);
        sys.terminal = terminal;
        const run_outcome r = run_tool(sys, {"FCW", evil});
        EXPECT_EQ(r.status, 0);
        // The escape, the newline and the DEL byte each become one question mark, while the
        // printable "[2J" stays, so the shown name keeps its length.
        const std::string shown = terminal ? "a?[2J?b?.3d" : evil + ".3d";
        EXPECT_TRUE(shows_after_banner(r, text(msg_processing, shown))) << r.sys.console;
    }
    // A refused name that was too long, named as given.
    fake_system sys;
    sys.terminal = true;
    const run_outcome r = run_tool(sys, {"FCW", std::string(300, '\x1b')});
    // The name is 303 bytes with its extension and is refused for its length, yet the message
    // shows it uncut, with each of the 300 escape bytes masked.
    EXPECT_EQ(r.sys.console, text(msg_banner) + text(msg_cannot_open, std::string(300, '?') + ".3d"));
}

} // namespace
