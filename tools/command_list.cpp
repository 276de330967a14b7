// Every command of tavrin-tool with what it takes: the one description the parser, the usage
// texts and the README's command table come from.
#include "tools/commands.h"

namespace tavrin::tools {

namespace {

constexpr ArgumentSpec kDir{"DIR", "mappen med loggen (for.dbf og for.mdx)"};
constexpr OptionSpec kFrom{"--from", "D", "første dag, som i sumpanelet (01.03.2025)"};
constexpr OptionSpec kTo{"--to", "D", "siste dag, tatt med"};
constexpr OptionSpec kTank{"--tank", "N", "bare dette karet (0: alle kar)"};
constexpr OptionSpec kOut{"--out", "FILE", "til denne filen, skrevet bare når alt gikk bra"};

}  // namespace

const std::vector<CommandSpec>& commands() {
    static const std::vector<CommandSpec> all = {
        {"create",
         "en ny, tom logg i DIR, eller med --demo eller --rows en demologg",
         {{"DIR", "mappen loggen lages i"}},
         {1},
         {{"--demo", nullptr, "fylt med demonstrasjonsrader"},
          {"--rows", "N", "så mange demonstrasjonsrader"}},
         runCreate},
        {"dump", "loggen som tabulatordelt tekst, i datorekkefølge", {kDir}, {1}, {}, runDump},
        {"check",
         "leser for.dbf og for.mdx igjennom; \"ok: ...\" eller \"feil: ...\" først",
         {kDir},
         {1},
         {},
         runCheck},
        {"reindex",
         "bygger for.mdx på nytt fra for.dbf og beholder taggene",
         {kDir},
         {1},
         {},
         runReindex},
        {"backup",
         "kopierer loggen til DEST/for-ÅÅÅÅMMDD-TTMMSS.dbf og .mdx, som én tilstand",
         {kDir, {"DEST", "mappen kopiene legges i"}},
         {2},
         {},
         runBackup},
        {"sum",
         "forsummen fra vinduet, for eksempel [  7.0]",
         {kDir,
          {"FROM", "fra og med dato (01.01.98)"},
          {"TO", "til og med dato"},
          {"TANK", "kar nr. (0: alle kar, som uten)"}},
         {3, 4},
         {},
         runSum},
        {"add",
         "en ny rad etter vinduets regler; skriver radens postnummer",
         {kDir,
          {"KARNR", "kar nr."},
          {"FORMENGDE", "for mengde, med punktum (7.04)"},
          {"FORTYPE", "for type (S, M, U, T, XX og X skrives ut)"},
          {"UT_ANTALL", "død antall"},
          {"UT_VEKT", "død vekt"},
          {"NR", "nr"}},
         {4, 7},
         {{"--date", "YYYY-MM-DD", "radens dato (uten: i dag)"}},
         runAdd},
        {"export",
         "loggen som CSV for et regneark",
         {kDir},
         {1},
         {kFrom, kTo, kTank, kOut},
         runExport},
        {"report",
         "månedsrapporten per kar, som tabell, CSV eller PDF",
         {kDir},
         {1},
         {{"--month", "YYYY-MM", "måneden", true},
          {"--csv", nullptr, "som CSV for et regneark"},
          {"--pdf", "FILE.pdf", "som PDF på A4, til utskrift"},
          kOut},
         runReport},
        {"chart",
         "et bilde av perioden: for per dag som søyler, dødfisk som linje",
         {kDir},
         {1},
         {{"--from", "D", "første dag", true},
          {"--to", "D", "siste dag, tatt med", true},
          kTank,
          {"--out", "FILE.png", "PNG-filen", true}},
         runChart},
    };
    return all;
}

}  // namespace tavrin::tools
