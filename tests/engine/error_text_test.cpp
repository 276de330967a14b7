// The sentences users read for the engine's faults, made from their facts in one place. Other
// engine tests tell faults apart by fault(); this table keeps the words they show.
#include <gtest/gtest.h>

#include <cerrno>

#include "engine/error.h"

namespace tavrin::engine {
namespace {

// One row of the table: the facts given to an EngineError, and the kind and the whole sentence
// that must come out. Facts a row leaves out keep their defaults, so a row names just what its
// sentence needs.
struct TextCase {
    Fault fault;
    // The file may carry a directory: "d/for.dbf" is shown as "for.dbf: " in front of the
    // sentence, while file() gives back the whole path. A cause is itself an EngineError and may
    // have a cause of its own.
    ErrorFacts facts;
    // Not given to the constructor; the error works it out from the fault, and the test checks
    // that the two agree.
    ErrorKind kind;
    // The sentence as said with kToolCures, so it includes the tool's commands where the fault has
    // a cure to name. What what() returns leaves them out.
    const char* what;
};

// The commands that mend a table as the tool names them, given as the tool gives them.
const Cures kToolCures{.reindex = "«tavrin-tool reindex»", .check = "«tavrin-tool check»"};

// Each said with kToolCures.
const TextCase kTexts[] = {
    {Fault::FileNotFound,
     {.file = "d/for.dbf"},
     ErrorKind::NotFound,
     "for.dbf: Filen finnes ikke."},
    {Fault::WriteFailed,
     {.file = "for.dbf", .systemError = ENOSPC},
     ErrorKind::Io,
     "for.dbf: Kunne ikke skrive: disken er full."},
    {Fault::SyncFailed,
     {.file = "for.dbf", .systemError = EACCES},
     ErrorKind::Io,
     "for.dbf: Kunne ikke lagre til disk: ingen tilgang."},
    {Fault::RecordLocked,
     {.file = "for.dbf"},
     ErrorKind::Locked,
     "for.dbf: Posten er låst av en annen bruker."},
    {Fault::IndexLocked,
     {.file = "for.mdx"},
     ErrorKind::Locked,
     "for.mdx: Indeksen er låst av en annen bruker."},
    {Fault::DbfHeaderTruncated,
     {.file = "T.DBF", .value = 20, .limit = 32},
     ErrorKind::Corrupt,
     "T.DBF: Filhodet er avkortet (20 av 32 byte)."},
    {Fault::DbfUnknownVersion,
     {.file = "T.DBF", .bytes = {0x30}},
     ErrorKind::Unsupported,
     "T.DBF: Ukjent tabellversjon: byte 0 er 0x30."},
    {Fault::DbfRecordLengthWrong,
     {.file = "T.DBF", .value = 60, .limit = 59},
     ErrorKind::Corrupt,
     "T.DBF: Postlengden (60) er ikke summen av feltlengdene pluss slettemerket (59)."},
    {Fault::TableCountBeyondFile,
     {.file = "t.dbf", .value = 4, .limit = 2},
     ErrorKind::Unsupported,
     "t.dbf: Filhodet oppgir 4 poster, men filen har bare 2. Tabellen kan bare leses."},
    {Fault::RecordNotFound,
     {.file = "for.dbf", .record = 7},
     ErrorKind::NotFound,
     "for.dbf: Post 7 finnes ikke."},
    {Fault::CharacterNotInCodePage,
     {.file = "for.dbf", .value = 865, .detail = "€"},
     ErrorKind::InvalidValue,
     "for.dbf: Tegnet «€» kan ikke lagres i tabellens tegnsett (kodetabell 865)."},
    {Fault::NumberTooWide,
     {.file = "for.dbf", .field = "FORMENGDE", .limit = 8, .detail = "123456789.0"},
     ErrorKind::InvalidValue,
     "for.dbf: Tallet 123456789.0 er for bredt for feltet FORMENGDE (8 tegn)."},
    {Fault::TextTooLong,
     {.file = "for.dbf", .field = "FORTYPE", .limit = 2},
     ErrorKind::InvalidValue,
     "for.dbf: Teksten er for lang for feltet FORTYPE (høyst 2 tegn)."},
    {Fault::TagKeyLengthWrong,
     {.file = "for.mdx", .tag = "DATO", .value = 9, .detail = "D"},
     ErrorKind::Corrupt,
     "for.mdx: Indeksen er skadet: taggen «DATO» har nøkkellengde 9, som ikke passer til typen "
     "D."},
    {Fault::NodeTooManyKeys,
     {.file = "for.mdx", .page = 6, .value = 90, .limit = 84},
     ErrorKind::Corrupt,
     "for.mdx: Indeksen er skadet: side 6 har 90 nøkler, flere enn 84 som er mest."},
    {Fault::TagPointsPastTable,
     {.file = "for.mdx", .tag = "DATO", .record = 16},
     ErrorKind::Corrupt,
     "for.mdx: Indeksen er skadet: taggen «DATO» peker til post 16, som ikke finnes."},
    {Fault::TagExpressionUnsupported,
     {.file = "for.mdx", .tag = "KAR", .detail = "STR(KARNR)", .tableReadOnly = true},
     ErrorKind::Unsupported,
     "for.mdx: Taggen «KAR» har uttrykket «STR(KARNR)», som ikke støttes. Tabellen kan bare "
     "leses."},
    {Fault::IndexLacksRequiredTag,
     {.file = "for.mdx", .tag = "DATO"},
     ErrorKind::Unsupported,
     "for.mdx: Indeksen har ingen tagg «DATO»."},
    {Fault::IndexStaleReadOnly,
     {.file = "for.mdx", .record = 14, .value = 15},
     ErrorKind::Corrupt,
     "for.mdx: Indeksen dekker ikke tabellen: post 14 av 15 mangler i den. Åpne tabellen for "
     "skriving, eller kjør «tavrin-tool reindex», så bygges indeksen opp på nytt."},
    {Fault::IndexStaleInUse,
     {.file = "for.mdx", .record = 14, .value = 15},
     ErrorKind::Locked,
     "for.mdx: Indeksen dekker ikke tabellen: post 14 av 15 mangler i den. Indeksen kan ikke "
     "bygges opp på nytt mens andre har tabellen åpen. Lukk programmet på de andre maskinene og "
     "åpne tabellen igjen, eller kjør «tavrin-tool reindex»."},
    {Fault::TableInUse,
     {.file = "for.dbf"},
     ErrorKind::Locked,
     "for.dbf: Tabellen er åpen i et annet program. Lukk programmet på de andre maskinene og prøv "
     "igjen."},
    {Fault::FileInUse,
     {.file = "for.mdx"},
     ErrorKind::Locked,
     "for.mdx: Filen er åpen i et annet program."},
    {Fault::IndexNotReplaced,
     {.file = "for.mdx"},
     ErrorKind::Locked,
     "for.mdx: Den nye indeksen kunne ikke settes inn, fordi et annet program har loggen åpen. Den "
     "gamle indeksen er urørt. Lukk loggen i det andre programmet og prøv igjen."},
    {Fault::BackupRowInEdit,
     {.file = "for.dbf"},
     ErrorKind::Locked,
     "for.dbf: Tabellen er i bruk: en annen bruker redigerer en post. Prøv igjen når posten er "
     "lagret."},
    {Fault::FileReplaced,
     {.file = "d/for.dbf"},
     ErrorKind::Io,
     "for.dbf: Filen er flyttet eller byttet ut mens loggen var åpen. Åpne loggen på nytt."},
    {Fault::NumberMalformed,
     {.file = "for.dbf", .field = "FORMENGDE", .record = 5, .detail = "12a.5"},
     ErrorKind::Corrupt,
     "for.dbf: Post 5: feltet FORMENGDE har «12a.5», som ikke er et tall."},
    {Fault::DateMalformed,
     {.file = "for.dbf", .field = "DATO", .detail = "19000229"},
     ErrorKind::Corrupt,
     "for.dbf: Feltet DATO har «19000229», som ikke er en dato."},
    {Fault::AppendNotIndexed,
     {.file = "for.mdx",
      .record = 21,
      .cause = std::make_shared<EngineError>(Fault::WriteFailed,
                                             ErrorFacts{.file = "for.mdx", .systemError = ENOSPC})},
     ErrorKind::Io,
     "for.mdx: Kunne ikke skrive: disken er full. Posten er lagret, men ikke i indeksen. Det "
     "rettes neste gang loggen åpnes."},
    {Fault::EditNotIndexed,
     {.file = "for.mdx", .record = 3, .detail = "std::bad_alloc"},
     ErrorKind::Io,
     "for.mdx: std::bad_alloc Endringen er lagret, men ikke i indeksen. Lagre posten på nytt, "
     "eller kjør «tavrin-tool reindex»."},
    {Fault::AppendNotIndexed,
     {.file = "for.mdx",
      .record = 21,
      .cause = std::make_shared<EngineError>(
          Fault::IndexLeftTorn,
          ErrorFacts{
              .file = "for.mdx",
              .cause = std::make_shared<EngineError>(
                  Fault::WriteFailed, ErrorFacts{.file = "for.mdx", .systemError = ENOSPC})})},
     ErrorKind::Io,
     "for.mdx: Kunne ikke skrive: disken er full. Posten er lagret, men indeksen kan være skadet. "
     "Kjør «tavrin-tool reindex» for å bygge den opp igjen."},
    {Fault::EditLeftTorn,
     {.file = "for.dbf",
      .record = 3,
      .cause = std::make_shared<EngineError>(Fault::WriteFailed,
                                             ErrorFacts{.file = "for.dbf", .systemError = ENOSPC})},
     ErrorKind::Io,
     "for.dbf: Kunne ikke skrive: disken er full. Posten ble bare delvis skrevet. Lagre den på "
     "nytt."},
    {Fault::IndexFreeBlockInUse,
     {.file = "for.mdx", .page = 12},
     ErrorKind::Corrupt,
     "for.mdx: Indeksen er skadet: kjeden av frie blokker peker til side 12, som er i bruk."},
    {Fault::IndexListsUnstoredRecord,
     {.file = "for.mdx", .record = 4},
     ErrorKind::Corrupt,
     "for.mdx: Indeksen er skadet: den peker til post 4, som ikke finnes."},
    {Fault::IndexTagsUnreadable,
     {.file = "for.mdx",
      .cause = std::make_shared<EngineError>(Fault::IndexTooShort, ErrorFacts{.file = "for.mdx"})},
     ErrorKind::Corrupt,
     "for.mdx: Indeksen er skadet: filen er for kort til å være en indeks. Taggene kan ikke "
     "leses, så indeksen kan ikke bygges opp på nytt."},
};

// Goes through the whole table without stopping at the first mismatch, so one run shows all
// sentences that differ after a change of wording. Rows with nested causes also fix how sentences
// are joined: the innermost reason comes first, here a full disk, then what became of the record
// and the index.
TEST(ErrorText, EachFaultHasItsKindAndItsSentenceMadeFromItsFacts) {
    for (const auto& c : kTexts) {
        // Made from the fault and the facts alone; the kind and the words follow from them.
        EngineError e(c.fault, c.facts);
        // The sentence is added to the message to tell which row failed, since the numbers of two
        // faults say little.
        EXPECT_EQ(e.fault(), c.fault) << c.what;
        EXPECT_EQ(e.kind(), c.kind) << c.what;
        // Compared as text, letter for letter, including the file name, the spaces between the
        // parts and the final full stop.
        EXPECT_EQ(e.said(kToolCures), c.what);
        // what() has no way to take cures, so it must say the same as said() with none given.
        EXPECT_EQ(std::string(e.what()), e.said({}));
        // The path as it was given, directory included, so a caller can still find the file that
        // the sentence shows by its name only.
        EXPECT_EQ(e.file(), c.facts.file);
    }
}

// The engine names no command of its own: a part that would name one is left out when the
// program gives none, and says the program's own words when it does.
TEST(ErrorText, ACureIsNamedInTheWordsOfTheProgramThatGivesIt) {
    // An error with a cause of its own, as when a write fails in the middle of changing the index.
    // Used as the cause of a failed append, it changes the sentence from "ikke i indeksen" to "kan
    // være skadet", and the full disk is still what the text opens with.
    const auto torn = std::make_shared<EngineError>(
        Fault::IndexLeftTorn,
        ErrorFacts{.file = "for.mdx",
                   .cause = std::make_shared<EngineError>(
                       Fault::WriteFailed, ErrorFacts{.file = "for.mdx", .systemError = ENOSPC})});
    // The order counts: the checks after the loop pick the first and the last case by index, so a
    // new case in front or between them would move them.
    const struct {
        EngineError error;
        // The sentence with no cure given. It must still read as whole Norwegian: for the stale
        // index the clause "eller kjør ..." goes out from the middle and the words around it close
        // up, and for the blank last record the whole closing sentence goes.
        const char* alone;
    } cases[] = {
        {EngineError(Fault::AppendNotIndexed, {.file = "for.mdx", .record = 21, .cause = torn}),
         "for.mdx: Kunne ikke skrive: disken er full. Posten er lagret, men indeksen kan være "
         "skadet."},
        {EngineError(Fault::EditNotIndexed, {.file = "for.mdx", .record = 3}),
         "for.mdx: Endringen er lagret, men ikke i indeksen. Lagre posten på nytt."},
        {EngineError(Fault::IndexStaleReadOnly, {.file = "for.mdx", .record = 14, .value = 15}),
         "for.mdx: Indeksen dekker ikke tabellen: post 14 av 15 mangler i den. Åpne tabellen for "
         "skriving, så bygges indeksen opp på nytt."},
        {EngineError(Fault::TableTailBlank, {.file = "for.dbf", .record = 9}),
         "for.dbf: Post 9, den siste, er bare nullbyte: tabellen er skadet."},
    };
    // None of the cases gives a cure, so this covers both ways of leaving it out: what() and
    // message() called without an argument.
    for (const auto& c : cases) {
        // Wrapped in a string so that the letters are compared; two char pointers would be
        // compared by address.
        EXPECT_EQ(std::string(c.error.what()), c.alone);
        // The default argument must mean no cures, not some words of the engine's own.
        EXPECT_EQ(c.error.message(), c.error.message(Cures{}));
    }
    // Only the command for rebuilding is given, in words unlike the tool's, to show that the text
    // comes from the caller. The rest of the sentence is as it was without it.
    EXPECT_EQ(cases[0].error.said({.reindex = "«ombygg»"}),
              "for.mdx: Kunne ikke skrive: disken er full. Posten er lagret, men indeksen kan være "
              "skadet. Kjør «ombygg» for å bygge den opp igjen.");
    // This fault names the check command instead, so it is the other member that must be filled
    // in. The last sentence returns as soon as it is.
    EXPECT_EQ(cases[3].error.said({.check = "«sjekk»"}),
              "for.dbf: Post 9, den siste, er bare nullbyte: tabellen er skadet. Kjør «sjekk».");
}

// Guards against a fault added without words: the table above lists chosen faults, while this goes
// through the whole range.
TEST(ErrorText, EveryFaultHasASentenceOfItsOwn) {
    // Relies on the faults being numbered without gaps from Other to kLastFault. A fault added at
    // the end is covered here only if kLastFault moves with it. Other is left out because its
    // words come from whoever raises it.
    for (int i = static_cast<int>(Fault::Other) + 1; i <= static_cast<int>(kLastFault); ++i) {
        const auto fault = static_cast<Fault>(i);
        // Given no facts at all, so each sentence must also cope with an empty file, field or tag
        // and with no cause.
        const std::string text = faultText(fault, {});
        EXPECT_FALSE(text.empty()) << "fault " << i;
        // The full stop matters because sentences are put one after another when an error has a
        // cause; without it two would run together.
        EXPECT_EQ(text.back(), '.') << "fault " << i << ": " << text;
    }
}

// The other way to make an error: the caller gives the kind and the finished sentence, and no
// facts are needed to build it.
TEST(ErrorText, ASentenceFromALayerAboveKeepsItsKindAndWords) {
    // The empty string is the file. With no file there is no name and colon in front, so the words
    // come out exactly as given.
    EngineError e(ErrorKind::InvalidValue, "", "Ugyldig dato.");
    // No fault of the engine's fits, so it is Other, and callers have to go by the kind.
    EXPECT_EQ(e.fault(), Fault::Other);
    EXPECT_EQ(e.kind(), ErrorKind::InvalidValue);
    EXPECT_EQ(std::string(e.what()), "Ugyldig dato.");
    EXPECT_EQ(e.message(), "Ugyldig dato.");
}

}  // namespace
}  // namespace tavrin::engine
