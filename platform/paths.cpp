/*
 * Cuts a path just after its last delimiter, so folder and name joined give it back.
 */
#include "platform/paths.h"

namespace vorlent {

std::string FolderOf(const std::string& path) {
    for (std::size_t i = path.size(); i > 0; --i) {
        if (IsPathDelimiter(path[i - 1])) return path.substr(0, i);
    }
    return std::string();
}

std::string NameOf(const std::string& path) {
    return path.substr(FolderOf(path).size());
}

}  // namespace vorlent
