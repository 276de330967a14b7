// Every command of tavrin-tool with what it takes: the one description the parser, the usage
// texts and the README's command table come from.
#include <string>

#include "log/feed_log_columns.h"
#include "tools/commands.h"

namespace tavrin::tools {

namespace {

constexpr ArgumentSpec kDir{"MAPPE", "mappen med loggen (for.dbf og for.mdx)"};
constexpr ArgumentSpec kDirOrFile{
    "MAPPE", "mappen med loggen, eller en .dbf-fil, for eksempel en sikkerhetskopi der den ligger"};
constexpr OptionSpec kFrom{"--from", "DATO", "første dag (01.03.2025, 1.3.25 eller 2025-03-01)"};
constexpr OptionSpec kTo{"--to", "DATO", "siste dag, tatt med"};
constexpr OptionSpec kTank{"--tank", "KAR", "bare dette karet, et helt tall fra 1 (0: alle kar)"};
constexpr OptionSpec kOut{"--out", "FIL", "til denne filen, skrevet bare når alt gikk bra"};

// add takes a value for each of the log's columns but the date (--date gives that one), named as
// its column, with its column's title as help and, for some, how the value is typed. The first
// kAddRequired are required, the others one optional group.
constexpr std::size_t kAddRequired = 3;
constexpr struct {
    const char* column;
    const char* typed;
} kAddTyped[] = {
    {"KARNR", ", et helt tall fra 1"},
    {"FORMENGDE", ", med komma eller punktum (12,5 eller 12.5)"},
    {"FORTYPE", " (S, M, U, T, XX og X skrives ut)"},
};

std::vector<ArgumentSpec> addArguments() {
    static const std::vector<std::string> helps = [] {
        std::vector<std::string> all;
        for (const log::FeedLogColumn& column : log::kFeedLogColumns) {
            std::string help = column.label;
            for (const auto& t : kAddTyped)
                if (std::string_view(t.column) == column.name) help += t.typed;
            all.push_back(help);
        }
        return all;
    }();
    std::vector<ArgumentSpec> arguments{kDir};
    for (std::size_t i = 0; i < log::kFeedLogColumnCount; ++i)
        if (i != log::feedLogColumn("DATO"))
            arguments.push_back({log::kFeedLogColumns[i].name, helps[i].c_str()});
    return arguments;
}

}  // namespace

const std::vector<CommandSpec>& commands() {
    static const std::vector<CommandSpec> all = {
        {"create",
         "en ny, tom logg i MAPPE, eller med --demo eller --rows en demologg",
         {{"MAPPE", "mappen loggen lages i"}},
         {1},
         {{"--demo", nullptr, "fylt med demonstrasjonsposter"},
          {"--rows", "ANTALL", "så mange demonstrasjonsposter"}},
         runCreate},
        {"dump",
         "loggen som tabulatordelt tekst, i datorekkefølge",
         {kDirOrFile},
         {1},
         {},
         runDump},
        {"check",
         "leser loggen (for.dbf og for.mdx) igjennom; \"ok: ...\" eller \"feil: ...\" først",
         {kDirOrFile},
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
         "kopierer loggen til MÅL/for-ÅÅÅÅMMDD-TTMMSS.dbf og .mdx, som én tilstand",
         {kDir,
          {"MÅL", "mappen kopiene legges i; en mappe som mangler, lages (men ikke mappen over)"}},
         {2},
         {},
         runBackup},
        {"sum",
         "summen av for mengde som i vinduets sumpanel, for eksempel [  7.0]",
         {kDir,
          {"FRA", "fra og med dato (01.01.98, 1.1.98 eller 1998-01-01)"},
          {"TIL", "til og med dato"},
          {"KAR", "kar nr.; som i vinduet betyr 0, eller alt som ikke er et helt tall, alle kar"}},
         {3, 4},
         {},
         runSum},
        {"add",
         "en ny post etter vinduets regler; skriver postens nummer",
         addArguments(),
         {1 + kAddRequired, 1 + (log::kFeedLogColumnCount - 1)},  // the folder, the values
         {{"--date", "DATO", "postens dato (01.03.2025, 1.3.25 eller 2025-03-01; uten: i dag)"}},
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
         {{"--month", "ÅÅÅÅ-MM", "måneden (2025-03)", true},
          {"--csv", nullptr, "som CSV for et regneark"},
          {"--pdf", "FIL.pdf", "som PDF på A4, til utskrift"},
          kOut},
         runReport},
        {"chart",
         "et bilde av perioden: for mengde som søyler, død antall som linje, per dag, uke eller "
         "måned",
         {kDir},
         {1},
         {{"--from", "DATO", kFrom.help, true},
          {"--to", "DATO", kTo.help, true},
          kTank,
          {"--out", "FIL.png", "PNG-filen", true}},
         runChart},
    };
    return all;
}

}  // namespace tavrin::tools
