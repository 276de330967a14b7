#include "log/feed_log.h"

#include <QDir>

#include "log/feed_log_columns.h"
#include "log/log_error_text.h"
#include "platform/data/database_error.h"

namespace tavrin::log {

using platform::TDateField;
using platform::TFloatField;
using platform::TStringField;

namespace {

// The table with a field for each of the log's columns, in their order, titled for the grid.
platform::TTable& withColumnFields(platform::TTable& table) {
    for (const FeedLogColumn& column : kFeedLogColumns) {
        const QString name = QString::fromLatin1(column.name);
        platform::TField* field = nullptr;
        switch (column.kind) {
            case 'D':
                field = &table.AddField<TDateField>(name);
                break;
            case 'C':
                field = &table.AddField<TStringField>(name, column.size);
                break;
            default:  // 'N'
                field = &table.AddField<TFloatField>(name);
                break;
        }
        field->SetDisplayLabel(QString::fromUtf8(column.label));
    }
    return table;
}

template <class F>
F& columnField(platform::TTable& table, const char* name) {
    return dynamic_cast<F&>(table.FieldByName(QString::fromLatin1(name)));
}

}  // namespace

FeedLog::FeedLog(engine::FileSystem& fs)
    : fortable(fs),
      // (The fields are made first, from the columns; the members name those the program uses.)
      fortableDATO(columnField<TDateField>(withColumnFields(fortable), "DATO")),
      fortableKARNR(columnField<TStringField>(fortable, "KARNR")),
      fortableFORMENGDE(columnField<TFloatField>(fortable, "FORMENGDE")),
      fortableFORTYPE(columnField<TStringField>(fortable, "FORTYPE")),
      fortableUT_ANTALL(columnField<TFloatField>(fortable, "UT_ANTALL")),
      fortableUT_VEKT(columnField<TFloatField>(fortable, "UT_VEKT")),
      fortableNR(columnField<TFloatField>(fortable, "NR")) {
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
