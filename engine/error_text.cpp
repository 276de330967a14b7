// The sentences of the engine's faults, all in one place: what each fault is called in the
// error report the user reads, made from its facts.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>

#include "engine/error.h"

namespace tavrin::engine {

namespace {

std::string number(std::optional<std::uint64_t> n) { return std::to_string(n.value_or(0)); }
std::string number(std::optional<std::uint32_t> n) { return std::to_string(n.value_or(0)); }

std::string hexByte(const std::vector<std::uint8_t>& bytes) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "0x%02X", bytes.empty() ? 0u : unsigned{bytes[0]});
    return buf;
}

std::string systemReason(int err) {
    switch (err) {
        case ENOENT:
            return "finnes ikke.";
        case EACCES:
        case EPERM:
            return "ingen tilgang.";
        case ENOSPC:
            return "disken er full.";
        case EROFS:
            return "disken er skrivebeskyttet.";
        case EFBIG:
            return "filen ville bli større enn systemet tillater.";
        default:
            return std::string("systemfeil (") + std::strerror(err) + ").";
    }
}

std::string quoted(const std::string& s) { return "«" + s + "»"; }
// The sentence of the fault this one follows from, and a space; or its text, when it was no
// fault of the engine.
std::string causeFirst(const ErrorFacts& f) {
    if (f.cause) return f.cause->message() + " ";
    return f.detail.empty() ? std::string() : f.detail + " ";
}
// Whether the fault this one follows from is an index write that may have left the tree half
// written, which only building the index again mends.
bool causeLeftIndexTorn(const ErrorFacts& f) {
    return f.cause && f.cause->fault() == Fault::IndexLeftTorn;
}
const std::string kRebuildIndex = "Kjør «tavrin-tool reindex» for å bygge den opp igjen.";
std::string tagText(const ErrorFacts& f) { return "Taggen " + quoted(f.tag); }
std::string staleIndex(const ErrorFacts& f) {
    return "Indeksen dekker ikke tabellen: post " + number(f.record) + " av " + number(f.value) +
           " mangler i den.";
}

// What is damaged in an index, as the part of a sentence after "Indeksen er skadet"; nullopt for
// a fault that is not damage to an index. tagNamed: the tag is not named yet, so the part names
// it; else the sentence has named it already.
std::optional<std::string> damage(Fault fault, const ErrorFacts& f, bool tagNamed) {
    const std::string subject = tagNamed ? "taggen " + quoted(f.tag) : "den";
    switch (fault) {
        case Fault::IndexTooShort:
            return "filen er for kort til å være en indeks.";
        case Fault::IndexUnknownVersion:
            return "ukjent versjon " + number(f.value) + ".";
        case Fault::IndexBlockSizeWrong:
            return "ugyldig blokkstørrelse.";
        case Fault::IndexTagTableWrong:
            return "ugyldig taggtabell.";
        case Fault::IndexShorterThanHeader:
            return "filen er kortere enn hodet sier (" + number(f.value) + " sider).";
        case Fault::IndexFreeBlockOutside:
            return "den første frie blokken ligger utenfor filen.";
        case Fault::IndexFreeChainBroken:
            return "kjeden av frie blokker er ødelagt.";
        case Fault::IndexFreeBlockInUse:
            return "kjeden av frie blokker peker til side " + number(f.page) + ", som er i bruk.";
        case Fault::IndexListsUnstoredRecord:
            return "den peker til post " + number(f.record) + ", som ikke finnes.";
        case Fault::IndexPageOutside:
            return "side " + number(f.page) + " ligger utenfor filen.";
        case Fault::IndexPageNotBlock:
            return "side " + number(f.page) + " er ikke starten på en blokk.";
        case Fault::IndexPageIsTagHeader:
            return "side " + number(f.page) + " er hodet til en tagg, ikke en node i treet.";
        case Fault::IndexTreeTooDeep:
            return "treet er for dypt.";
        case Fault::IndexTreeLoop:
            return "side " + number(f.page) + " peker tilbake til seg selv (en løkke).";
        case Fault::TagNameMissing:
            return "en tagg i taggtabellen mangler navn.";
        case Fault::TagHeaderOutside:
            return subject + " har sitt hode utenfor filen.";
        case Fault::TagKeyTypeUnknown:
            return subject + " har ukjent nøkkeltype.";
        case Fault::TagKeyLengthWrong:
            return subject + " har nøkkellengde " + number(f.value) +
                   ", som ikke passer til typen " + f.detail + ".";
        case Fault::TagGroupLengthWrong:
            return subject + " har ugyldig gruppelengde.";
        case Fault::TagTooManyKeys:
            return subject + " har plass til flere nøkler enn blokken rommer.";
        case Fault::TagRootOutside:
            return subject + " har sin rot utenfor filen.";
        case Fault::TagPageMisplaced:
            return subject + " har side " + number(f.page) + " på feil plass i treet.";
        case Fault::TagPageReused:
            return subject + " bruker samme side flere ganger.";
        case Fault::TagKeysOutOfOrder:
            return tagNamed ? "nøklene i taggen " + quoted(f.tag) + " står ikke i rekkefølge."
                            : "nøklene står ikke i rekkefølge (side " + number(f.page) + ").";
        case Fault::TagPointsPastTable:
            return subject + " peker til post " + number(f.record) + ", som ikke finnes.";
        case Fault::NodeTooManyKeys:
            return "side " + number(f.page) + " har " + number(f.value) + " nøkler, flere enn " +
                   number(f.limit) + " som er mest.";
        case Fault::NodePastBlock:
            return "side " + number(f.page) + " går ut over blokken.";
        case Fault::NodePointerOutside:
            return "side " + number(f.page) + " peker til " + number(f.value) + ", utenfor filen.";
        case Fault::NodePointerNotBlock:
            return "side " + number(f.page) + " peker til " + number(f.value) +
                   ", som ikke er starten på en blokk.";
        case Fault::NodeChildTwice:
            return "side " + number(f.page) + " peker to ganger til side " + number(f.value) + ".";
        case Fault::NodeKeysOutOfOrder:
            return "side " + number(f.page) + " har nøkler i feil rekkefølge.";
        case Fault::NodeOutsideBounds:
            return "side " + number(f.page) +
                   " ligger på feil plass i treet: nøklene der ligger utenfor grensene noden over "
                   "gir.";
        case Fault::TagChildOutside:
            return subject + " peker til side " + number(f.page) + ", utenfor filen.";
        case Fault::TagRecordTwice:
            return "post " + number(f.record) + " står der to ganger.";
        case Fault::TagKeepsChanging:
            return subject + " endres hele tiden.";
        default:
            return std::nullopt;
    }
}

std::string sentence(Fault fault, const ErrorFacts& f) {
    if (auto what = damage(fault, f, true)) return "Indeksen er skadet: " + *what;
    switch (fault) {
        case Fault::Other:
            return f.detail;

        case Fault::FileNotFound:
            return "Filen finnes ikke.";
        case Fault::DirectoryNotFound:
            return "Mappen finnes ikke.";
        case Fault::DirectoryNoAccess:
            return "Ingen tilgang til mappen.";
        case Fault::FileExists:
            return "Filen finnes fra før.";
        case Fault::IsDirectory:
            return "Er en mappe, ikke en fil.";
        case Fault::OpenFailed:
            return "Kunne ikke åpne: " + systemReason(f.systemError);
        case Fault::ReadFailed:
            return "Kunne ikke lese: " + systemReason(f.systemError);
        case Fault::WriteFailed:
        case Fault::RenameFailed:
            return "Kunne ikke skrive: " + systemReason(f.systemError);
        case Fault::SyncFailed:
            return "Kunne ikke lagre til disk: " + systemReason(f.systemError);
        case Fault::LockFailed:
            return "Kunne ikke låse: " + systemReason(f.systemError);
        case Fault::RemoveFailed:
            return "Kunne ikke slette: " + systemReason(f.systemError);
        case Fault::DirectoryNotCreated:
            return "Kunne ikke lage mappen.";
        case Fault::FileOpenedReadOnly:
            return "Filen er åpnet bare for lesing.";
        case Fault::SimulatedDiskFault:
            return "Kunne ikke skrive: simulert diskfeil.";
        case Fault::FileTooShort:
            return "Filen er for kort.";
        case Fault::FileShrank:
            return "Filen ble kortere.";
        case Fault::FileReplaced:
            return "Filen er flyttet eller byttet ut mens loggen var åpen. Åpne loggen på nytt.";

        case Fault::RecordLocked:
            return "Posten er låst av en annen bruker.";
        case Fault::TableLocked:
            return "Tabellen er låst av en annen bruker.";
        case Fault::IndexLocked:
            return "Indeksen er låst av en annen bruker.";
        case Fault::TableBeingRebuilt:
            return "Indeksen til tabellen bygges opp på nytt av et annet program. Prøv igjen om "
                   "litt.";
        case Fault::TableInUse:
            return "Tabellen er åpen i et annet program. Lukk programmet på de andre maskinene og "
                   "prøv igjen.";
        case Fault::BackupRowInEdit:
            return "Tabellen er i bruk: en annen bruker redigerer en post. Prøv igjen når posten "
                   "er lagret.";
        case Fault::FileInUse:
            return "Filen er åpen i et annet program.";
        case Fault::IndexNotReplaced:
            return "Den nye indeksen kunne ikke settes inn, fordi et annet program har loggen "
                   "åpen. Den gamle indeksen er urørt. Lukk loggen i det andre programmet og prøv "
                   "igjen.";

        case Fault::DbfHeaderTruncated:
            return "Filhodet er avkortet (" + number(f.value) + " av " + number(f.limit) +
                   " byte).";
        case Fault::DbfUnknownVersion:
            return "Ukjent tabellversjon: byte 0 er " + hexByte(f.bytes) + ".";
        case Fault::DbfHeaderLengthWrong:
            return "Lengden på filhodet (" + number(f.value) +
                   " byte) passer ikke med feltbeskrivelsene.";
        case Fault::DbfShorterThanHeader:
            return "Filen er kortere enn filhodet (" + number(f.value) + " av " + number(f.limit) +
                   " byte).";
        case Fault::DbfNoFields:
            return "Tabellen har ingen felt.";
        case Fault::DbfFieldNameUnterminated:
            return "Navnet i feltbeskrivelse " + number(f.value) + " mangler avslutning.";
        case Fault::DbfFieldNameMissing:
            return "Feltbeskrivelse " + number(f.value) + " har ikke noe navn.";
        case Fault::DbfFieldNameInvalid:
            return "Navnet i feltbeskrivelse " + number(f.value) + " har ugyldige tegn.";
        case Fault::DbfFieldLengthZero:
            return "Feltet " + f.field + " har lengde 0.";
        case Fault::DbfTextFieldTooLong:
            return "Tekstfeltet " + f.field + " er lengre enn 254 tegn.";
        case Fault::DbfRecordLengthWrong:
            return "Postlengden (" + number(f.value) +
                   ") er ikke summen av feltlengdene pluss slettemerket (" + number(f.limit) + ").";

        case Fault::TableOpenedReadOnly:
            return "Tabellen er åpnet bare for lesing.";
        case Fault::TableVersionReadOnly:
            return "Tabellen er av en versjon som dette programmet bare kan lese.";
        case Fault::TableTransactionOpen:
            return "Tabellen har en uavsluttet transaksjon og kan bare leses.";
        case Fault::TableEncrypted:
            return "Tabellen er kryptert og kan bare leses.";
        case Fault::TableOldHeaderTerminator:
            return "Feltlisten i filhodet slutter med 0x0A, ikke 0x0D, så tabellen kan bare leses.";
        case Fault::TableLanguageUnknown:
            return "Tabellen har språkdriveren " + hexByte(f.bytes) +
                   ", som dette programmet ikke kjenner: tekstene leses som Windows-1252, og "
                   "tabellen kan bare leses.";
        case Fault::TableCodePageUnreadable:
            return "Tabellen bruker tegntabell " + number(f.value) +
                   ", som dette programmet ikke har: tekstene leses som Windows-1252, og tabellen "
                   "kan bare leses.";
        case Fault::TableCountBeyondFile:
            return "Filhodet oppgir " + number(f.value) + " poster, men filen har bare " +
                   number(f.limit) + ". Tabellen kan bare leses.";
        case Fault::TableHasNoIndex:
            return "Tabellen har ingen produksjonsindeks. Tabellen kan bare leses.";
        case Fault::TableFull:
            return "Tabellen kan ikke bli større.";
        case Fault::TableTailBlank:
            return "Post " + number(f.record) +
                   ", den siste, er bare nullbyte: tabellen er skadet. Kjør «tavrin-tool check».";

        case Fault::TableExists:
            return "Tabellen finnes fra før.";
        case Fault::TableLayoutChanged:
            return "Tabellens oppbygning er endret av et annet program. Åpne den på nytt.";
        case Fault::RecordNotFound:
            return "Post " + number(f.record) + " finnes ikke.";
        case Fault::RecordNotInBlock:
            return "Posten finnes ikke i blokken.";
        case Fault::RecordWrongLength:
            return "Posten har feil lengde.";
        case Fault::RecordsWrongLength:
            return "Postene har feil lengde.";
        case Fault::FieldNumberNotFound:
            return "Felt nummer " + number(f.value) + " finnes ikke.";
        case Fault::AppendNotIndexed:
            if (causeLeftIndexTorn(f))
                return causeFirst(f.cause->facts()) +
                       "Posten er lagret, men indeksen kan være skadet. " + kRebuildIndex;
            return causeFirst(f) +
                   "Posten er lagret, men ikke i indeksen. Det rettes neste gang loggen åpnes.";
        case Fault::EditNotIndexed:
            if (causeLeftIndexTorn(f))
                return causeFirst(f.cause->facts()) +
                       "Endringen er lagret, men indeksen kan være skadet. " + kRebuildIndex;
            return causeFirst(f) +
                   "Endringen er lagret, men ikke i indeksen. Lagre posten på nytt, eller kjør "
                   "«tavrin-tool reindex».";
        case Fault::AppendIndexUnsynced:
            return causeFirst(f) + "Raden er lagret og står i indeksen.";
        case Fault::EditLeftTorn:
            return causeFirst(f) + "Posten ble bare delvis skrevet. Lagre den på nytt.";
        case Fault::IndexLeftTorn:
            return causeFirst(f) + "Indeksen kan være skadet. " + kRebuildIndex;

        case Fault::TextNotUtf8:
            return "Teksten er ikke gyldig UTF-8.";
        case Fault::CharacterNotInCodePage:
            return "Tegnet " + quoted(f.detail) +
                   " kan ikke lagres i tabellens tegnsett (kodetabell " + number(f.value) + ").";
        case Fault::TextTooLong:
            return "Teksten er for lang for feltet " + f.field + " (høyst " + number(f.limit) +
                   " tegn).";
        case Fault::NumberNotFinite:
            return "Tallet for feltet " + f.field + " er ikke et tall.";
        case Fault::NumberTooLarge:
            return "Tallet er for stort for feltet " + f.field + ".";
        case Fault::NumberTooManyDecimals:
            return "Tallet " + f.detail + " har flere desimaler enn feltet " + f.field + " tar (" +
                   number(f.limit) + ").";
        case Fault::NumberTooWide:
            return "Tallet " + f.detail + " er for bredt for feltet " + f.field + " (" +
                   number(f.limit) + " tegn).";
        case Fault::DateInvalid:
            return "Datoen for feltet " + f.field + " er ugyldig.";
        case Fault::DateFieldNotEightLong:
            return "Datofeltet " + f.field + " har ikke lengde 8.";
        case Fault::NumberMalformed:
        case Fault::DateMalformed:
            return (f.record ? "Post " + number(f.record) + ": feltet " : std::string("Feltet ")) +
                   f.field + " har " + quoted(f.detail) + ", som ikke er " +
                   (fault == Fault::DateMalformed ? "en dato." : "et tall.");
        case Fault::WrongValueKind:
            return "Feil slags verdi for feltet " + f.field + ".";
        case Fault::FieldTypeNotWritable:
            return "Feltet " + f.field + " av typen " + f.detail + " kan ikke endres her.";

        case Fault::NewTableNoFields:
            return "En tabell må ha minst ett felt.";
        case Fault::NewTableTooManyFields:
            return "En tabell kan ha høyst 255 felt.";
        case Fault::NewFieldNameInvalid:
            return "Ugyldig feltnavn: " + quoted(f.field) + ".";
        case Fault::NewFieldNameTwice:
            return "Feltnavnet " + f.field + " finnes to ganger.";
        case Fault::NewFieldTypeUnknown:
            return "Felttypen " + f.detail + " kan ikke lages.";
        case Fault::NewFieldSizeInvalid:
            return "Ugyldig lengde eller antall desimaler for feltet " + f.field + ".";
        case Fault::NewRecordTooLong:
            return "Postene blir for lange.";

        case Fault::IndexMissing:
            return "Produksjonsindeksen til tabellen finnes ikke.";
        case Fault::IndexExists:
            return "Indeksen finnes fra før.";
        case Fault::IndexOpenedReadOnly:
            return "Indeksen er åpnet bare for lesing.";
        case Fault::IndexDbase7:
            return "Indeksen er i dBASE 7-format, som ikke støttes.";
        case Fault::IndexFull:
            return "Indeksen er full.";
        case Fault::IndexLanguageMismatch:
            return "Indeksen og tabellen har ulik språkdriver.";
        case Fault::IndexLacksDateTag:
        case Fault::TagNotFound:
            return "Indeksen har ingen tagg " + quoted(f.tag) + ".";
        case Fault::IndexNewTagCount:
            return "Ugyldig antall tagger.";
        case Fault::IndexLinkDangling:
            return "Indeksen er en lenke som ikke fører til noen fil. Rett lenken og prøv igjen.";

        case Fault::TableHasNoIndexForTag:
            return "Tabellen har ingen produksjonsindeks, og dermed ingen tagg " + quoted(f.tag) +
                   ".";
        case Fault::TagHasFor:
            return tagText(f) + " har en FOR-betingelse, som ikke støttes.";
        case Fault::TagExpressionUnsupported:
            return tagText(f) + " har uttrykket " + quoted(f.detail) + ", som ikke støttes.";
        case Fault::TagExpressionMismatch:
            return tagText(f) + " passer ikke til feltet i uttrykket " + quoted(f.detail) + ".";
        case Fault::TagUnique:
            return tagText(f) + " er unik, noe som ikke støttes.";
        case Fault::TagCollationUnknown:
            return tagText(f) +
                   " er sortert etter reglene til en språkdriver som dette programmet ikke "
                   "kjenner.";
        case Fault::TagDateKeysForeign:
            return tagText(f) + " har datonøkler i et annet format enn dette programmet skriver.";
        case Fault::TagCannotBeMade:
            return tagText(f) + " kan ikke lages.";
        case Fault::TagValueNotSeekable:
            return "Verdien kan ikke søkes etter i taggen " + quoted(f.tag) + ".";
        case Fault::TagRebuildHasFor:
            return tagText(f) +
                   " har en FOR-betingelse, og kan ikke bygges opp på nytt av dette programmet.";
        case Fault::TagRebuildUnique:
            return tagText(f) + " er unik, og kan ikke bygges opp på nytt av dette programmet.";
        case Fault::TagRebuildDescending:
            return tagText(f) + " er synkende, og kan ikke bygges opp på nytt av dette programmet.";
        case Fault::TagRebuildCollationUnknown:
            return tagText(f) +
                   " er sortert etter reglene til en språkdriver som dette programmet ikke "
                   "kjenner, og kan ikke bygges opp på nytt av dette programmet.";

        case Fault::TagMissesRecords:
            return "Indeksen dekker ikke tabellen: " + number(f.value) + " av " + number(f.limit) +
                   " poster mangler i taggen " + quoted(f.tag) + ". " +
                   "Kjør «tavrin-tool reindex» for å bygge indeksen opp igjen.";
        case Fault::IndexStaleReadOnly:
            return staleIndex(f) +
                   " Åpne tabellen for skriving, eller kjør «tavrin-tool reindex», så bygges "
                   "indeksen opp på nytt.";
        case Fault::IndexStaleInUse:
            return staleIndex(f) +
                   " Indeksen kan ikke bygges opp på nytt mens andre har tabellen åpen. Lukk "
                   "programmet på de andre maskinene og åpne tabellen igjen, eller kjør "
                   "«tavrin-tool reindex».";
        case Fault::NoIndexToRebuild:
            return "Tabellen har ingen produksjonsindeks å bygge opp på nytt.";
        case Fault::IndexNotNamed:
            return "Indeksen ligger ved tabellen, men tabellen oppgir ingen produksjonsindeks (den "
                   "er kanskje lagret av et regneark). Kjør «tavrin-tool reindex» for å bygge "
                   "indeksen opp igjen og knytte den til tabellen.";
        case Fault::IndexTagsUnreadable:
            return causeFirst(f) +
                   "Taggene kan ikke leses, så indeksen kan ikke bygges opp på nytt.";

        case Fault::BackupExists:
            return "Sikkerhetskopien finnes fra før.";
        default:  // damage to an index, above
            break;
    }
    return f.detail;
}

}  // namespace

ErrorKind faultKind(Fault fault) {
    switch (fault) {
        case Fault::FileNotFound:
        case Fault::DirectoryNotFound:
        case Fault::RecordNotFound:
        case Fault::RecordNotInBlock:
        case Fault::FieldNumberNotFound:
        case Fault::IndexMissing:
        case Fault::TagNotFound:
        case Fault::TableHasNoIndexForTag:
        case Fault::NoIndexToRebuild:
        case Fault::IndexNotNamed:
            return ErrorKind::NotFound;

        case Fault::FileTooShort:
        case Fault::DbfHeaderTruncated:
        case Fault::DbfHeaderLengthWrong:
        case Fault::DbfShorterThanHeader:
        case Fault::DbfNoFields:
        case Fault::DbfFieldNameUnterminated:
        case Fault::DbfFieldNameMissing:
        case Fault::DbfFieldNameInvalid:
        case Fault::DbfFieldLengthZero:
        case Fault::DbfTextFieldTooLong:
        case Fault::DbfRecordLengthWrong:
        case Fault::TableLayoutChanged:
        case Fault::IndexTooShort:
        case Fault::IndexUnknownVersion:
        case Fault::IndexBlockSizeWrong:
        case Fault::IndexTagTableWrong:
        case Fault::IndexShorterThanHeader:
        case Fault::IndexFreeBlockOutside:
        case Fault::IndexFreeChainBroken:
        case Fault::IndexFreeBlockInUse:
        case Fault::IndexListsUnstoredRecord:
        case Fault::NumberMalformed:
        case Fault::DateMalformed:
        case Fault::IndexPageOutside:
        case Fault::IndexPageNotBlock:
        case Fault::IndexPageIsTagHeader:
        case Fault::TagMissesRecords:
        case Fault::NodePointerNotBlock:
        case Fault::NodeChildTwice:
        case Fault::TableTailBlank:
        case Fault::IndexTreeTooDeep:
        case Fault::IndexTreeLoop:
        case Fault::TagNameMissing:
        case Fault::TagHeaderOutside:
        case Fault::TagKeyTypeUnknown:
        case Fault::TagKeyLengthWrong:
        case Fault::TagGroupLengthWrong:
        case Fault::TagTooManyKeys:
        case Fault::TagRootOutside:
        case Fault::TagPageMisplaced:
        case Fault::TagPageReused:
        case Fault::TagKeysOutOfOrder:
        case Fault::TagPointsPastTable:
        case Fault::NodeTooManyKeys:
        case Fault::NodePastBlock:
        case Fault::NodePointerOutside:
        case Fault::NodeKeysOutOfOrder:
        case Fault::NodeOutsideBounds:
        case Fault::TagChildOutside:
        case Fault::TagRecordTwice:
        case Fault::TagKeepsChanging:
        case Fault::IndexStaleReadOnly:
        case Fault::IndexTagsUnreadable:
            return ErrorKind::Corrupt;

        case Fault::Other:
        case Fault::FileExists:
        case Fault::DirectoryNoAccess:
        case Fault::IsDirectory:
        case Fault::OpenFailed:
        case Fault::ReadFailed:
        case Fault::WriteFailed:
        case Fault::SyncFailed:
        case Fault::LockFailed:
        case Fault::RenameFailed:
        case Fault::RemoveFailed:
        case Fault::DirectoryNotCreated:
        case Fault::FileOpenedReadOnly:
        case Fault::SimulatedDiskFault:
        case Fault::FileShrank:
        case Fault::FileReplaced:
        case Fault::AppendNotIndexed:
        case Fault::EditNotIndexed:
        case Fault::AppendIndexUnsynced:
        case Fault::EditLeftTorn:
        case Fault::IndexLeftTorn:
        case Fault::TableExists:
        case Fault::IndexExists:
        case Fault::BackupExists:
            return ErrorKind::Io;

        case Fault::RecordLocked:
        case Fault::TableLocked:
        case Fault::IndexLocked:
        case Fault::TableBeingRebuilt:
        case Fault::TableInUse:
        case Fault::FileInUse:
        case Fault::IndexNotReplaced:
        case Fault::BackupRowInEdit:
        case Fault::IndexStaleInUse:
            return ErrorKind::Locked;

        case Fault::RecordWrongLength:
        case Fault::RecordsWrongLength:
        case Fault::TextNotUtf8:
        case Fault::CharacterNotInCodePage:
        case Fault::TextTooLong:
        case Fault::NumberNotFinite:
        case Fault::NumberTooLarge:
        case Fault::NumberTooWide:
        case Fault::NumberTooManyDecimals:
        case Fault::DateInvalid:
        case Fault::DateFieldNotEightLong:
        case Fault::WrongValueKind:
        case Fault::FieldTypeNotWritable:
        case Fault::NewTableNoFields:
        case Fault::NewTableTooManyFields:
        case Fault::NewFieldNameInvalid:
        case Fault::NewFieldNameTwice:
        case Fault::NewFieldTypeUnknown:
        case Fault::NewFieldSizeInvalid:
        case Fault::NewRecordTooLong:
        case Fault::IndexNewTagCount:
        case Fault::TagCannotBeMade:
        case Fault::TagValueNotSeekable:
            return ErrorKind::InvalidValue;

        case Fault::DbfUnknownVersion:
        case Fault::TableOpenedReadOnly:
        case Fault::TableVersionReadOnly:
        case Fault::TableTransactionOpen:
        case Fault::TableEncrypted:
        case Fault::TableOldHeaderTerminator:
        case Fault::TableLanguageUnknown:
        case Fault::TableCodePageUnreadable:
        case Fault::TableCountBeyondFile:
        case Fault::TableHasNoIndex:
        case Fault::TableFull:
        case Fault::IndexOpenedReadOnly:
        case Fault::IndexDbase7:
        case Fault::IndexFull:
        case Fault::IndexLinkDangling:
        case Fault::IndexLanguageMismatch:
        case Fault::IndexLacksDateTag:
        case Fault::TagHasFor:
        case Fault::TagExpressionUnsupported:
        case Fault::TagExpressionMismatch:
        case Fault::TagUnique:
        case Fault::TagCollationUnknown:
        case Fault::TagDateKeysForeign:
        case Fault::TagRebuildHasFor:
        case Fault::TagRebuildUnique:
        case Fault::TagRebuildDescending:
        case Fault::TagRebuildCollationUnknown:
            return ErrorKind::Unsupported;
    }
    return ErrorKind::Io;
}

std::string faultText(Fault fault, const ErrorFacts& facts) {
    std::string text;
    if (facts.tagWalk) {
        auto what = damage(fault, facts, false);
        text = "Indeksen er skadet i taggen " + quoted(facts.tag) + ": " +
               (what ? *what : sentence(fault, facts)) +
               " Kjør «tavrin-tool reindex» for å bygge indeksen opp igjen.";
    } else {
        text = sentence(fault, facts);
    }
    if (facts.tableReadOnly) text += " Tabellen kan bare leses.";
    return text;
}

}  // namespace tavrin::engine
