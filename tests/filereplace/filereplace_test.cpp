// The file-replacement library both programs use: the temporary's name fits wherever the
// target's does, a failure at any step leaves the old file and nothing beside it, and what may
// not be replaced is refused before anything is created.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "filereplace/filereplace.h"

namespace {

namespace fs = std::filesystem;

// Tests the filereplace library. A replacement goes: Inspect a path into a Target, Begin or
// BeginInPlace to get a stream, write to r.stream, Finish to end the writing and report its
// errors, then Commit to put the result in place, with Discard cleaning up after a failure. Each
// test works in its own folder made by mkdtemp under /tmp, which is removed on tear-down. Begin
// writes to a dot-prefixed temporary beside the target; BeginInPlace writes straight into pipes
// and devices and has no temporary. The checks list the folder's names to show no temporary is
// left behind.
class FileReplace : public ::testing::Test {
  protected:
    void SetUp() override {
        char pattern[] = "/tmp/filereplace-test-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
    }
    void TearDown() override {
        // Restores write permission first, so remove_all can delete the entries even if a case
        // left the folder read-only.
        chmod(dir_.c_str(), 0755);
        fs::remove_all(dir_);
    }
    std::string Path(const std::string& name) const { return dir_ + "/" + name; }
    void Write(const std::string& name, const std::string& text) const {
        std::ofstream(Path(name), std::ios::binary) << text;
    }
    std::string Read(const std::string& path) const {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    // Every name in the folder.
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir_)) {
            names.push_back(entry.path().filename().string());
        }
        return names;
    }
    // Replaces `name` with `text` through the library; false at the first step that fails.
    bool Replace(const std::string& name, const std::string& text, std::string* reason) {
        filereplace::Replacement r;
        if (!filereplace::Begin(filereplace::Inspect(Path(name)), &r)) return false;
        std::fwrite(text.data(), 1, text.size(), r.stream);
        if (!filereplace::Finish(&r, reason)) {
            // A failed Finish is followed by Discard, so the helper leaves no temporary in the
            // folder.
            filereplace::Discard(&r);
            return false;
        }
        return filereplace::Commit(&r, reason);
    }
    std::string dir_;
};

bool IsUtf8(const std::string& text) {
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        // The lead byte sets the length: below 0x80 one byte, from 0xF0 four, from 0xE0 three,
        // otherwise two. For "\xE3\x81\x82", 0xE3 gives three bytes and the two that follow must
        // both be 10xxxxxx.
        const std::size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
        // A continuation byte in lead position fails, and so does a sequence cut off by the end of
        // the text.
        if ((lead & 0xC0) == 0x80 || i + length > text.size()) return false;
        for (std::size_t k = 1; k < length; ++k) {
            if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return false;
        }
        i += length;
    }
    return true;
}

TEST_F(FileReplace, TheTemporarysNameFitsWhereverTheTargetsDoes) {
    std::string utf8;  // 85 three-byte characters: 255 bytes
    for (int i = 0; i < 85; ++i) utf8 += "\xE3\x81\x82";
    std::string two_byte;  // 127 two-byte characters and one byte: 255 bytes
    for (int i = 0; i < 127; ++i) two_byte += "\xC3\xA9";
    two_byte += "x";
    // The names are short ones up to 16 bytes, a 17-byte one, and 255-byte names in ASCII and in
    // two- and three-byte UTF-8. In the UTF-8 names, a temporary shortened by bytes could split a
    // character.
    const std::string names[] = {"a",
                                 "eight.ab",
                                 "nine.abcd",
                                 std::string(16, 's'),
                                 "seventeen.abcdefg",
                                 std::string(100, 'h'),
                                 std::string(255, 'L'),
                                 utf8,
                                 two_byte};
    for (const std::string& name : names) {
        SCOPED_TRACE(std::to_string(name.size()) + " bytes");
        Write(name, "old");
        filereplace::Replacement r;
        ASSERT_TRUE(filereplace::Begin(filereplace::Inspect(Path(name)), &r));
        const std::string temporary = fs::path(r.temporary).filename().string();
        // The temporary may be as long as the name or 16 bytes, whichever is more, so the one-byte
        // name "a" still allows 16.
        EXPECT_LE(temporary.size(), std::max<std::size_t>(name.size(), 16));
        EXPECT_TRUE(temporary.starts_with("."));
        EXPECT_TRUE(IsUtf8(temporary)) << temporary;
        // Enough of the name is kept to tell whose temporary it is.
        EXPECT_EQ(temporary.substr(1, 1), name.substr(0, 1));
        std::fputs("new", r.stream);
        std::string reason;
        EXPECT_TRUE(filereplace::Finish(&r, &reason)) << reason;
        EXPECT_TRUE(filereplace::Commit(&r, &reason)) << reason;
        EXPECT_EQ(Read(Path(name)), "new");
        // After Commit only the target remains: the temporary took its place.
        EXPECT_EQ(Names(), std::vector<std::string>{name});
        fs::remove(Path(name));
    }
}

TEST_F(FileReplace, AFailureAtAnyStepLeavesTheOldFileAndNoTemporary) {
    struct Case {
        const char* name;
        // Done between Begin and Finish.
        std::function<void(filereplace::Replacement*)> meddle;
        bool begins;
    };
    const Case cases[] = {
        {"a read-only folder", nullptr, false},
        {"the target replaced by a folder meanwhile",
         [this](filereplace::Replacement*) {
             fs::remove(Path("f"));
             fs::create_directory(Path("f"));
         },
         true},
        {"the temporary gone before the rename",
         [](filereplace::Replacement* r) { fs::remove(r->temporary); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (!c.begins && geteuid() == 0) continue;  // root writes into a read-only folder
        fs::remove_all(Path("f"));
        Write("f", "old");
        // Only the first case makes the folder read-only, and only while Begin runs, so Begin
        // cannot create its temporary there.
        if (!c.begins) chmod(dir_.c_str(), 0555);
        filereplace::Replacement r;
        const bool begun = filereplace::Begin(filereplace::Inspect(Path("f")), &r);
        // Write access comes back before the checks, so the rest of the case can create and remove
        // files.
        chmod(dir_.c_str(), 0755);
        ASSERT_EQ(begun, c.begins);
        if (begun) {
            std::fputs("new", r.stream);
            c.meddle(&r);
            std::string reason;
            const bool finished = filereplace::Finish(&r, &reason);
            // Either Finish or Commit must fail, and whichever fails must give a reason.
            EXPECT_FALSE(finished && filereplace::Commit(&r, &reason));
            EXPECT_FALSE(reason.empty());
            // Discard runs whether Finish or Commit failed, to take away anything Begin left.
            filereplace::Discard(&r);
        }
        // When a folder took the target's place there is no file to read; only the name is
        // checked.
        if (fs::is_regular_file(Path("f"))) {
            EXPECT_EQ(Read(Path("f")), "old");
        }
        EXPECT_EQ(Names(), std::vector<std::string>{"f"});
    }
}

TEST_F(FileReplace, WhatMayNotBeReplacedIsRefusedBeforeAnythingIsCreated) {
    fs::create_directory(Path("folder"));
    // Two links that point at each other; Inspect reports the loop as Missing.
    fs::create_symlink("loop.b", Path("loop.a"));
    fs::create_symlink("loop.a", Path("loop.b"));
    ASSERT_EQ(mkfifo(Path("fifo").c_str(), 0600), 0);
    const std::vector<std::string> before = Names();
    struct Case {
        const char* name;
        filereplace::Kind kind;
        bool in_place;  // tried with BeginInPlace, else with Begin
    };
    const Case cases[] = {
        {"folder", filereplace::Kind::Other, false},
        {"loop.a", filereplace::Kind::Missing, false},
        {"fifo", filereplace::Kind::Fifo, false},
        // No reader: opening it would wait for one.
        {"fifo", filereplace::Kind::Fifo, true},
        {"no-folder/f", filereplace::Kind::Missing, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const filereplace::Target target = filereplace::Inspect(Path(c.name));
        EXPECT_EQ(target.kind, c.kind);
        filereplace::Replacement r;
        // Begin and BeginInPlace must each refuse, leave the stream null and add nothing to the
        // folder.
        EXPECT_FALSE(c.in_place ? filereplace::BeginInPlace(target, &r)
                                : filereplace::Begin(target, &r));
        EXPECT_EQ(r.stream, nullptr);
        EXPECT_EQ(Names().size(), before.size());
    }
    // A link that leads on through one only the kernel follows (as /dev/stderr does), to a file
    // that is gone: a rename would put a file where the link stands.
    const int fd = open(Path("gone").c_str(), O_WRONLY | O_CREAT, 0600);
    ASSERT_GE(fd, 0);
    // The file is unlinked while fd keeps it open, so the /proc link resolves only inside the
    // kernel.
    fs::remove(Path("gone"));
    fs::create_symlink("/proc/self/fd/" + std::to_string(fd), Path("err"));
    filereplace::Replacement r;
    EXPECT_FALSE(filereplace::Begin(filereplace::Inspect(Path("err")), &r));
    close(fd);
    EXPECT_TRUE(fs::is_symlink(Path("err")));
    // Only the "err" link was added: Begin made no temporary and did not replace the link.
    EXPECT_EQ(Names().size(), before.size() + 1);
}

// /dev/stderr into a pipe: a link that only the kernel can follow, to a pipe with a reader.
TEST_F(FileReplace, APipeReachedThroughProcIsWrittenInPlace) {
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    // The pipe's write end named through /proc, as /dev/stderr is when stderr is a pipe.
    const std::string name = "/proc/self/fd/" + std::to_string(ends[1]);
    const filereplace::Target target = filereplace::Inspect(name);
    EXPECT_EQ(target.kind, filereplace::Kind::Fifo);
    filereplace::Replacement r;
    ASSERT_TRUE(filereplace::BeginInPlace(target, &r));
    std::fputs("counters", r.stream);
    std::string reason;
    EXPECT_TRUE(filereplace::Finish(&r, &reason)) << reason;
    EXPECT_TRUE(filereplace::Commit(&r, &reason)) << reason;
    // Closing this end as well means the read below cannot wait for more once the data is taken.
    close(ends[1]);
    char got[16] = {};
    EXPECT_EQ(read(ends[0], got, sizeof got), 8);
    EXPECT_EQ(std::string(got), "counters");
    close(ends[0]);
}

TEST_F(FileReplace, ADeviceIsWrittenInPlaceAndReportsItsErrors) {
    if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full here";
    filereplace::Replacement r;
    ASSERT_TRUE(filereplace::BeginInPlace(filereplace::Inspect("/dev/full"), &r));
    // Writing in place leaves no temporary name.
    EXPECT_TRUE(r.temporary.empty());
    std::fputs("x", r.stream);
    std::string reason;
    // The fputs goes into the stream's buffer. The write to /dev/full fails with ENOSPC only when
    // Finish pushes it out, and that error's text becomes the reason.
    EXPECT_FALSE(filereplace::Finish(&r, &reason));
    EXPECT_EQ(reason, std::strerror(ENOSPC));
}

}  // namespace
