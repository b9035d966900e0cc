// The C runtime hands names over as the file system takes them: bytes, UTF-8 by convention.
#include "filereplace/filereplace.h"

namespace filereplace {

std::string FromSystemName(const char* name) {
    return name;
}

}  // namespace filereplace
