#include "engine/fs/replace_file.h"

namespace tavrin::engine {

void replaceFile(FileSystem& fs, const std::string& path, const std::function<void(File&)>& fill) {
    const std::string temporary = path + ".tmp";
    fs.remove(temporary);  // left by a write that died; never in use
    {
        auto out = fs.open(temporary, OpenMode::CreateNew);
        try {
            fill(*out);
            out->sync();
        } catch (...) {
            out.reset();
            try {
                fs.remove(temporary);
            } catch (...) {
            }
            throw;
        }
    }
    fs.rename(temporary, path);
}

}  // namespace tavrin::engine
