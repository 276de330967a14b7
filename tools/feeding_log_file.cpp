#include "tools/feeding_log_file.h"

#include <QDir>
#include <filesystem>
#include <system_error>

#include "engine/error.h"
#include "engine/fs/path.h"
#include "log/feed_log.h"
#include "log/log_error_text.h"

namespace tavrin::tools {

namespace {

[[noreturn]] void refuse(engine::ErrorKind kind, const std::string& message) {
    throw engine::EngineError(kind, "", message);
}

std::string quoted(const std::string& path) { return "«" + shownPath(path) + "»"; }

bool endsWithDbf(const std::string& path) {
    const std::string name = engine::fileName(path);
    return QString::fromStdString(name).endsWith(QLatin1String(".dbf"), Qt::CaseInsensitive);
}

}  // namespace

std::string findFeedingLog(engine::FileSystem& fs, const std::string& where, bool fileAllowed) {
    const std::string dir = where.empty() ? "." : where;
    if (!fs.exists(dir))
        refuse(engine::ErrorKind::NotFound, "Mappen " + quoted(dir) + " finnes ikke.");
    if (!fs.isDirectory(dir)) {
        if (fileAllowed && endsWithDbf(dir)) return dir;
        refuse(engine::ErrorKind::InvalidValue,
               quoted(dir) + (fileAllowed ? " er verken en mappe eller en .dbf-fil."
                                          : " er en fil, ikke en mappe."));
    }
    if (auto path = fs.findIgnoringCase(dir, log::kTableName)) return *path;
    refuse(engine::ErrorKind::NotFound,
           std::string("Loggen ") + log::kTableName + " finnes ikke i mappen " + quoted(dir) + ".");
}

bool prepareBackupFolder(const std::string& destination) {
    namespace fs = std::filesystem;
    fs::path folder = engine::toPath(destination.empty() ? "." : destination);
    if (!folder.has_filename()) folder = folder.parent_path();  // "kopier/" is "kopier"
    std::error_code ec;
    const fs::file_status status = fs::status(folder, ec);
    if (fs::is_directory(status)) return false;
    if (fs::exists(status))
        refuse(engine::ErrorKind::InvalidValue, quoted(destination) + " er en fil, ikke en mappe.");
    const fs::path parent = folder.has_parent_path() ? folder.parent_path() : fs::path(".");
    if (!fs::is_directory(parent, ec))
        refuse(engine::ErrorKind::NotFound, "Mappen " + quoted(engine::fromPath(parent)) +
                                                " finnes ikke, så " + quoted(destination) +
                                                " kan ikke lages der.");
    if (!fs::create_directory(folder, ec) && ec)
        refuse(engine::ErrorKind::Io, "Kunne ikke lage mappen " + quoted(destination) + ".");
    return true;
}

void throwWithCure(const engine::EngineError& error) {
    const QString folder = QString::fromStdString(shownPath(engine::parentPath(error.file())));
    const std::string message = error.message(log::toolCures());
    const QString cure = log::cureFor(QString::fromStdString(message), error.kind(), error.fault(),
                                      error.file(), folder);
    if (cure.isEmpty()) throw error;  // said with the tool's commands where it is reported
    throw engine::EngineError(error.kind(), error.file(), message + " " + cure.toStdString());
}

std::string shownPath(const std::string& path) {
    return QDir::toNativeSeparators(QString::fromStdString(path)).toStdString();
}

}  // namespace tavrin::tools
