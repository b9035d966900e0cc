#include <fcntl.h>
#include <libxml/xmlerror.h>
#include <libxml/xmlreader.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string_view>

#include "dumpcheck/dat.h"
#include "dumpcheck/hex.h"

namespace dumpcheck {
namespace {

// No DTD is loaded and nothing is fetched: a DAT names the Logiqx DTD by its web address. Entities
// are left as the parser's defaults keep them (no substitution of external ones), and its own
// limits on depth, text length and entity expansion stay on. Its messages go to the handler
// below, never to the terminal.
constexpr int kParseOptions = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;

struct ErrorNote {
    std::string text;  // the first error, "line N: message"
};

std::string_view Text(const xmlChar* text) {
    return text == nullptr ? std::string_view() : reinterpret_cast<const char*>(text);
}

// libxml2 hands the error as a pointer, const in newer versions.
template <typename Error>
void NoteError(void* note_arg, Error* error) {
    auto* note = static_cast<ErrorNote*>(note_arg);
    if (error == nullptr || error->level < XML_ERR_ERROR || !note->text.empty()) return;
    std::string message = error->message != nullptr ? error->message : "not well-formed";
    while (!message.empty() && (message.back() == '\n' || message.back() == ' ')) {
        message.pop_back();
    }
    note->text = "line " + std::to_string(error->line) + ": " + message;
}

std::string Attribute(xmlTextReaderPtr reader, const char* name) {
    xmlChar* value = xmlTextReaderGetAttribute(reader, reinterpret_cast<const xmlChar*>(name));
    std::string text(Text(value));
    xmlFree(value);
    return text;
}

DatRom ReadRom(xmlTextReaderPtr reader, const std::string& game) {
    DatRom rom;
    rom.game = game;
    rom.status = Attribute(reader, "status");
    std::uint64_t size = 0;
    if (ParseSize(Attribute(reader, "size"), &size)) rom.size = size;
    std::uint32_t crc = 0;
    if (ParseCrc32(Attribute(reader, "crc"), &crc)) rom.crc32 = crc;
    Sha1Value sha1{};
    if (ParseSha1(Attribute(reader, "sha1"), &sha1)) rom.sha1 = sha1;
    return rom;
}

// Walks the document as it streams in, so that a large DAT is never held whole.
bool ReadRoms(xmlTextReaderPtr reader, std::vector<DatRom>* roms, std::string* problem,
              ErrorNote* note) {
    std::string game;
    int result = 0;
    while ((result = xmlTextReaderRead(reader)) == 1) {
        if (xmlTextReaderNodeType(reader) != XML_READER_TYPE_ELEMENT) continue;
        const std::string_view name = Text(xmlTextReaderConstLocalName(reader));
        const int depth = xmlTextReaderDepth(reader);
        if (depth == 0 && name != "datafile") {
            *problem = "not a datafile (its root element is <" + std::string(name) + ">)";
            return false;
        }
        if (depth == 1) {
            game = name == "game" || name == "machine" ? Attribute(reader, "name") : std::string();
        } else if (depth == 2 && name == "rom") {
            roms->push_back(ReadRom(reader, game));
        }
    }
    if (result == 0) return true;
    *problem = note->text.empty() ? std::string("not well-formed XML") : note->text;
    return false;
}

}  // namespace

bool DatMatchingAvailable() {
    return true;
}

bool ReadDat(const std::string& path, std::vector<DatRom>* roms, std::string* problem) {
    roms->clear();
    // Opened without waiting, so that a FIFO cannot hold the program; only a regular file is
    // read.
    const int fd = open(path.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        *problem = std::string("cannot be read: ") + std::strerror(errno);
        return false;
    }
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        *problem = "not a regular file";
        return false;
    }
    xmlTextReaderPtr reader = xmlReaderForFd(fd, nullptr, nullptr, kParseOptions);
    if (reader == nullptr) {
        close(fd);
        *problem = "cannot be read";
        return false;
    }
    ErrorNote note;
    xmlTextReaderSetStructuredErrorHandler(reader, NoteError, &note);
    const bool ok = ReadRoms(reader, roms, problem, &note);
    xmlFreeTextReader(reader);
    close(fd);
    if (!ok) roms->clear();
    return ok;
}

}  // namespace dumpcheck
