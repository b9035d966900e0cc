/*
 * Prepares, commits and discards the new contents of a file being saved. OpenReplacement follows
 * symbolic links to the real target and writes a device in place; otherwise it creates a hidden,
 * uniquely named temporary in the target's folder. It records both names in a FileReplacement. The
 * caller writes through the returned stream and closes it, then calls CommitReplacement to rename
 * the temporary over the target, or DiscardReplacement to remove it.
 */
#include "cartloom/ops/replace_file.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <random>
#include <system_error>

#include "portio/portio.h"

namespace {

namespace fs = std::filesystem;

constexpr int kLinkHops = 40;  // as the system's own limit on symbolic links in a path
constexpr int kNameAttempts = 100;

// Where `path` leads through symbolic links, also one that points to nothing yet.
fs::path FollowLinks(fs::path path) {
    std::error_code ec;
    // The hop limit ends a loop of links; a link that cannot be read ends the walk at that link.
    for (int hop = 0; hop < kLinkHops && fs::is_symlink(fs::symlink_status(path, ec)); ++hop) {
        const fs::path to = fs::read_symlink(path, ec);
        if (ec) break;
        // A relative link is resolved from the link's own folder, not the working directory.
        path = to.is_absolute() ? to : path.parent_path() / to;
    }
    return path;
}

std::string TemporaryBeside(const fs::path& target) {
    static std::mt19937 random{std::random_device{}()};
    char suffix[16];
    // With a random value of 0x00ab12cd, "game.gb" gets ".game.gb.00ab12cd.tmp" in the same
    // folder, so the later rename stays within one filesystem.
    std::snprintf(suffix, sizeof suffix, ".%08x.tmp", static_cast<unsigned>(random()));
    std::string name = ".";
    name += target.filename().string();
    name += suffix;
    return (target.parent_path() / name).string();
}

}  // namespace

std::FILE* OpenReplacement(const std::string& name, FileReplacement* replacement) {
    *replacement = FileReplacement{};
    if (portio::IsSimulatorCartridge(name)) return nullptr;
    const fs::path target = FollowLinks(fs::path(name));
    replacement->target = target.string();
    std::error_code ec;
    const fs::file_status status = fs::status(target, ec);
    if (fs::exists(status)) {
        if (fs::is_character_file(status) || fs::is_block_file(status)) {
            replacement->writing = replacement->target;
            return std::fopen(replacement->writing.c_str(), "wb");
        }
        if (!fs::is_regular_file(status)) return nullptr;
        // A rename would replace a file its user made read-only; it stays.
        if (access(replacement->target.c_str(), W_OK) != 0) return nullptr;
        replacement->replacing = true;
    }
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        replacement->writing = TemporaryBeside(target);
        // "x": never one that exists, not even one that appeared since the name was chosen.
        if (std::FILE* f = std::fopen(replacement->writing.c_str(), "wbx")) return f;
        // Any error other than a name collision, such as a missing or unwritable folder, ends the
        // attempts.
        if (errno != EEXIST) break;
    }
    replacement->writing.clear();
    return nullptr;
}

bool CommitReplacement(const FileReplacement& replacement) {
    // The names are equal only for a device written in place.
    if (replacement.writing == replacement.target) return true;
    std::error_code ec;
    const fs::file_status old = fs::status(replacement.target, ec);
    // Copying the old file's permissions first lets the replaced file keep its mode.
    if (!ec && fs::exists(old)) fs::permissions(replacement.writing, old.permissions(), ec);
    fs::rename(replacement.writing, replacement.target, ec);
    if (!ec) return true;
    DiscardReplacement(replacement);
    return false;
}

void DiscardReplacement(const FileReplacement& replacement) {
    if (replacement.writing.empty() || replacement.writing == replacement.target) return;
    std::error_code ec;
    fs::remove(replacement.writing, ec);
}
