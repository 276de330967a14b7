#include "log/feed_log.h"

#include <QDir>

#include "log/log_error_text.h"
#include "platform/data/database_error.h"

namespace tavrin::log {

using platform::TDateField;
using platform::TFloatField;
using platform::TStringField;

namespace {
template <class F>
F& labelled(F& field, const char* label) {
    field.SetDisplayLabel(QString::fromUtf8(label));
    return field;
}
}  // namespace

FeedLog::FeedLog(engine::FileSystem& fs)
    : fortable(fs),
      fortableDATO(labelled(fortable.AddField<TDateField>("DATO"), "dato")),
      fortableKARNR(labelled(fortable.AddField<TStringField>("KARNR", 4), "kar nr.")),
      fortableFORMENGDE(labelled(fortable.AddField<TFloatField>("FORMENGDE"), "for mengde")),
      fortableFORTYPE(labelled(fortable.AddField<TStringField>("FORTYPE", 8), "for type")),
      fortableUT_ANTALL(labelled(fortable.AddField<TFloatField>("UT_ANTALL"), "død antall")),
      fortableUT_VEKT(labelled(fortable.AddField<TFloatField>("UT_VEKT"), "død vekt")),
      fortableNR(labelled(fortable.AddField<TFloatField>("NR"), "nr")) {
    fortable.SetTableName(QString::fromLatin1(kTableName));
    fortable.SetIndexName(QString::fromLatin1(kIndexName));
}

QString FeedLog::shownFolder(const QString& directory) {
    return QDir::toNativeSeparators(directory.isEmpty() ? QDir::currentPath() : directory);
}

void FeedLog::openIn(const QString& directory) {
    fortable.SetDatabaseName(directory);
    try {
        fortable.Open();
    } catch (const platform::EDatabaseError& e) {
        throwLogError(e, shownFolder(directory), fortable.TableName());
    }
}

void FeedLog::open() {
    try {
        openIn(fixedDirectory_);
    } catch (const platform::ETableNotFound&) {
        // The fixed directory is often not there (no drive P:); the current one is the fallback,
        // and its error is the one the user sees. A log that is there but cannot be opened
        // (locked, damaged, its index out of date while others use it) is reported instead:
        // falling back would have the staff register into another log without a word.
        try {
            openIn(QString());
        } catch (const platform::ETableNotFound& e) {
            throw platform::ETableNotFound(
                QStringLiteral("Fant ikke loggen %1, verken i %2 eller i mappen programmet er "
                               "startet i («%3»). Koble til fellesdisken, eller start programmet "
                               "i mappen der loggen ligger.")
                    .arg(fortable.TableName(), QDir::toNativeSeparators(fixedDirectory_),
                         shownFolder(QString())),
                e);
        }
    }
    fortable.Last();
}

}  // namespace tavrin::log
