// A backup replaces a file as both programs do: under any name the system takes, keeping the
// replaced file's owner and permissions, and leaving no temporary file behind.
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "tests/tidewick/tidewick_runner.h"

namespace tidewick_e2e {
namespace {

const std::string kAsk = "Overwrite file with backup?\n";
const std::string kDone = "\rBacking up... 0x0FFF00 (100%)\n";

class FileNames : public TidewickRun {
  protected:
    void SetUp() override {
        TidewickRun::SetUp();
        cart_ = SampleImage(0x100000, false, 7);
        WriteFile("cart.bin", cart_);
    }
    Bytes cart_;
};

TEST_F(FileNames, ABackupTakesAnyLegalNameAndKeepsOwnerAndMode) {
    std::string utf8_name;  // 85 three-byte characters
    for (int i = 0; i < 85; ++i) utf8_name += "\xE3\x81\x82";
    struct Case {
        const char* name;
        std::string file;
        bool existing;
    };
    const Case cases[] = {
        {"a new name of 255 bytes", std::string(255, 'n'), false},
        {"a new name of 248 bytes", std::string(248, 'm'), false},
        {"replacing a file of a 255-byte name", std::string(255, 'r'), true},
        {"replacing a file of 255 bytes of UTF-8", utf8_name, true},
        {"replacing a file of a short name", "old.ngp", true},
    };
    // Only root may give a file away: elsewhere the owner stays ours.
    const bool root = geteuid() == 0;
    const uid_t owner = root ? 1234 : geteuid();
    const gid_t group = root ? 1235 : getegid();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = Path(c.file);
        if (c.existing) {
            WriteFile(c.file, Bytes(1000, 0x5A));
            ASSERT_EQ(chown(path.c_str(), owner, group), 0);
            ASSERT_EQ(chmod(path.c_str(), 0640), 0);
        }
        Result r = Run({"/b", c.file}, "y");
        EXPECT_EQ(Collapse(r.out),
                  kBanner + Filename(c.file) + (c.existing ? kAsk : "") + kDone + Checksums(cart_));
        EXPECT_EQ(r.exit_code, 0);
        EXPECT_EQ(ReadFile(c.file), cart_);
        EXPECT_TRUE(Leftovers().empty());
        if (c.existing) {
            struct stat st {};
            ASSERT_EQ(stat(path.c_str(), &st), 0);
            EXPECT_EQ(st.st_uid, owner);
            EXPECT_EQ(st.st_gid, group);
            EXPECT_EQ(st.st_mode & 07777, 0640u);
        }
        Remove(c.file);
    }
}

}  // namespace
}  // namespace tidewick_e2e
