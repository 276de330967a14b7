#include "log/log_error_text.h"

#include <QDir>

#include "engine/fs/path.h"

namespace tavrin::log {

namespace {

// «tavrin-tool check P:\trandiko\farmer», the folder in double quotes when it holds a space;
// «tavrin-tool check» without a folder.
QString command(const char* name, const QString& folder) {
    if (folder.isEmpty()) return QStringLiteral("«tavrin-tool %1»").arg(QLatin1String(name));
    const QString shown = folder.contains(u' ') ? u'"' + folder + u'"' : folder;
    return QStringLiteral("«tavrin-tool %1 %2»").arg(QLatin1String(name), shown);
}

QString checkCure(const QString& folder) {
    return QStringLiteral("Kjør %1 for å se hva som er galt.").arg(command("check", folder));
}

bool isIndexFile(const std::string& file) {
    return QString::fromStdString(file).endsWith(QLatin1String(".mdx"), Qt::CaseInsensitive);
}

// A text of ours that already says what to do.
bool saysWhatToDo(const QString& message) {
    for (const char* advice : {"tavrin-tool", "Lukk ", "Prøv igjen", "Åpne "})
        if (message.contains(QString::fromUtf8(advice))) return true;
    return false;
}

// A file of the log by its path in the folder, as the system writes paths.
QString inFolder(const QString& folder, const QString& name) {
    return QDir::toNativeSeparators(folder.isEmpty() ? name : QDir(folder).filePath(name));
}

}  // namespace

engine::Cures toolCures(const QString& folder) {
    return {.reindex = command("reindex", folder).toStdString(),
            .check = command("check", QString()).toStdString()};
}

QString cureFor(const QString& message, std::optional<engine::ErrorKind> kind,
                std::optional<engine::Fault> fault, const std::string& file,
                const QString& folder) {
    if (!kind || saysWhatToDo(message)) return {};
    switch (*kind) {
        case engine::ErrorKind::Corrupt:
            if (isIndexFile(file))
                return QStringLiteral("Kjør %1 for å bygge indeksen opp igjen.")
                    .arg(command("reindex", folder));
            return checkCure(folder);
        case engine::ErrorKind::NotFound:
            if (fault == engine::Fault::IndexMissing)
                return QStringLiteral("Kjør %1 for å lage den.").arg(command("reindex", folder));
            return isIndexFile(file) ? checkCure(folder) : QString();
        case engine::ErrorKind::Unsupported:
            return checkCure(folder);
        case engine::ErrorKind::Locked:
            return QStringLiteral("Lukk loggen i det andre programmet og prøv igjen.");
        case engine::ErrorKind::Io:
        case engine::ErrorKind::InvalidValue:
            break;
    }
    return {};
}

QString logErrorText(const platform::EDatabaseError& error, const QString& folder,
                     const QString& tableName) {
    // The engine's advice to rebuild names the folder: this one.
    const QString said = error.MessageWith(toolCures(folder));
    QString text = said;
    const QString file = QString::fromStdString(engine::fileName(error.EngineFile()));
    const QString named = file + QStringLiteral(": ");
    if (!file.isEmpty() && text.startsWith(named))
        text = inFolder(folder, file) + QStringLiteral(": ") + text.mid(named.size());
    else if (!text.contains(u'«' + QDir::toNativeSeparators(folder) + u'»'))
        text = inFolder(folder, tableName) + QStringLiteral(": ") + text;
    const QString cure = cureFor(said, error.EngineKind(), error.EngineFault(),
                                 error.EngineFile(), folder);
    return cure.isEmpty() ? text : text + u' ' + cure;
}

void throwLogError(const platform::EDatabaseError& error, const QString& folder,
                   const QString& tableName) {
    const QString text = logErrorText(error, folder, tableName);
    if (dynamic_cast<const platform::ETableNotFound*>(&error))
        throw platform::ETableNotFound(text, error);
    throw platform::EDatabaseError(text, error);
}

}  // namespace tavrin::log
