#include "engine/fs/replace_file.h"

#include "engine/fs/path.h"

namespace tavrin::engine {

void replaceFile(FileSystem& fs, const std::string& name, const std::function<void(File&)>& fill) {
    // Through a symbolic link to the file it leads to, so that the link stays a link.
    const std::string path = fs.resolveLinks(name);
    const std::string temporary = path + ".tmp";
    const bool replacing = fs.exists(path);
    fs.remove(temporary);  // left by a write that died; never in use
    {
        auto out = fs.open(temporary, OpenMode::CreateNew);
        try {
            fill(*out);
            out->sync();
            if (replacing) fs.copyOwnership(path, temporary);
        } catch (...) {
            out.reset();
            try {
                fs.remove(temporary);
            } catch (...) {
            }
            throw;
        }
    }
    try {
        fs.rename(temporary, path);
    } catch (...) {
        try {
            fs.remove(temporary);
        } catch (...) {
        }
        throw;
    }
    fs.syncDirectory(parentPath(path));
}

}  // namespace tavrin::engine
