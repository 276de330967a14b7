// The engine's sentences made from their facts: each fault's kind and words stand in
// engine/faults.def; here the words are filled in and said as the fault was met (alone, met
// walking a tag, or after the place a check found it in).
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string_view>

#include "engine/error.h"

namespace tavrin::engine {

namespace {

enum class Voice { Plain, Damage, Part };
// When a fault's second sentence is said instead of its first (engine/faults.def).
enum class When { Always, IndexTorn, InTag, Caused };

struct FaultRow {
    ErrorKind kind;
    Voice voice;
    std::string_view sentence;
    When when = When::Always;
    std::string_view otherwise{};
};

using enum When;
constexpr FaultRow kRows[] = {
#define TAVRIN_FAULT(name, kind, voice, ...) {ErrorKind::kind, Voice::voice, __VA_ARGS__},
#include "engine/faults.def"
#undef TAVRIN_FAULT
};
static_assert(std::size(kRows) == kFaultCount);

const FaultRow& rowOf(Fault fault) { return kRows[static_cast<std::size_t>(fault)]; }

// The facts a sentence may name in braces.
constexpr std::string_view kFactNames[] = {
    "value", "limit",  "record", "page",    "byte",        "system",  "tag",
    "field", "detail", "cause",  "subject", "recordField", "reindex", "check",
};

// Whether every name in braces is a fact, and a command is named only within [brackets], the
// part left out when the command is not given.
constexpr bool namesOnlyFacts(std::string_view sentence) {
    bool inPart = false;
    for (std::size_t at = 0; at < sentence.size(); ++at) {
        if (sentence[at] == '[' || sentence[at] == ']') {
            if (inPart == (sentence[at] == '[')) return false;
            inPart = !inPart;
        }
        if (sentence[at] != '{') continue;
        const std::size_t end = sentence.find('}', at);
        if (end == std::string_view::npos) return false;
        const std::string_view name = sentence.substr(at + 1, end - at - 1);
        bool known = false;
        for (std::string_view fact : kFactNames) known = known || name == fact;
        if (!known || ((name == "reindex" || name == "check") && !inPart)) return false;
        at = end;
    }
    return !inPart;
}

constexpr bool everySentenceNamesOnlyFacts() {
    for (const FaultRow& row : kRows)
        if (!namesOnlyFacts(row.sentence) || !namesOnlyFacts(row.otherwise)) return false;
    return true;
}
static_assert(everySentenceNamesOnlyFacts(),
              "a sentence of engine/faults.def names what is no fact, or a command outside [ ]");

// The sentences a fault is said in, around its own.
constexpr std::string_view kDamaged = "Indeksen er skadet: ";
constexpr std::string_view kDamagedInTag = "Indeksen er skadet i taggen «{tag}»: ";
constexpr std::string_view kRebuildAfterWalk = TAVRIN_REBUILD_INDEX;
constexpr std::string_view kReadOnly = TAVRIN_READ_ONLY;

// How a sentence is said: alone; within the one about damage met walking a tag, which names the
// tag; or after the place a check found it in, which names it too.
enum class Said { Alone, InTagWalk, AtPlace };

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

// A sentence of engine/faults.def filled with the facts: `causeOf` holds the fault {cause}
// names (the facts themselves, but for a sentence about what left the index torn).
class Filler {
public:
    Filler(const ErrorFacts& facts, Said said, const ErrorFacts& causeOf, const Cures& cures)
        : f_(facts), said_(said), causeOf_(causeOf), cures_(cures) {}

    std::string fill(std::string_view sentence) const {
        std::string text;
        std::size_t at = 0;
        while (at < sentence.size()) {
            if (sentence[at] == '[') {
                const std::size_t end = sentence.find(']', at);
                if (auto part = filled(sentence.substr(at + 1, end - at - 1))) text += *part;
                at = end + 1;
                continue;
            }
            const std::size_t next = sentence.find('[', at);
            const std::string_view run = sentence.substr(at, next - at);
            text += filled(run).value_or(std::string());  // names no command (asserted above)
            at = next == std::string_view::npos ? sentence.size() : next;
        }
        return text;
    }

private:
    // The run filled in; nullopt when it names a command that is not given.
    std::optional<std::string> filled(std::string_view run) const {
        std::string text;
        std::size_t at = 0;
        for (std::size_t open = run.find('{'); open != std::string_view::npos;
             open = run.find('{', at)) {
            const std::size_t close = run.find('}', open);
            text += run.substr(at, open - at);
            auto value = fact(run.substr(open + 1, close - open - 1));
            if (!value) return std::nullopt;
            text += *value;
            at = close + 1;
        }
        text += run.substr(at);
        return text;
    }

    std::optional<std::string> fact(std::string_view name) const {
        if (name == "value") return number(f_.value);
        if (name == "limit") return number(f_.limit);
        if (name == "record") return number(f_.record);
        if (name == "page") return number(f_.page);
        if (name == "byte") return hexByte(f_.bytes);
        if (name == "system") return systemReason(f_.systemError);
        if (name == "tag") return f_.tag;
        if (name == "field") return f_.field;
        if (name == "detail") return f_.detail;
        if (name == "cause") {
            if (causeOf_.cause) return causeOf_.cause->message(cures_) + " ";
            return causeOf_.detail.empty() ? std::string() : causeOf_.detail + " ";
        }
        if (name == "subject") {
            if (said_ == Said::Alone) return "taggen «" + f_.tag + "» ";
            return said_ == Said::InTagWalk ? "den " : "";
        }
        if (name == "recordField")
            return (f_.record ? "Post " + number(f_.record) + ": feltet " : "Feltet ") + f_.field;
        // "reindex" or "check" (names only facts, as asserted above): none when not given.
        const std::string& command = name == "reindex" ? cures_.reindex : cures_.check;
        if (command.empty()) return std::nullopt;
        return command;
    }

    const ErrorFacts& f_;
    Said said_;
    const ErrorFacts& causeOf_;
    const Cures& cures_;
};

// A fault's own sentence, said as `said`.
std::string ownSentence(const FaultRow& row, const ErrorFacts& f, Said said, const Cures& cures) {
    bool otherwise = false;
    switch (row.when) {
        case When::Always:
            break;
        case When::IndexTorn:
            otherwise = f.cause && f.cause->fault() == Fault::IndexLeftTorn;
            break;
        case When::InTag:
            otherwise = said != Said::Alone;
            break;
        case When::Caused:
            otherwise = f.cause != nullptr;
            break;
    }
    if (!otherwise) return Filler(f, said, f, cures).fill(row.sentence);
    const ErrorFacts& causeOf = row.when == When::IndexTorn ? f.cause->facts() : f;
    return Filler(f, said, causeOf, cures).fill(row.otherwise);
}

}  // namespace

ErrorKind faultKind(Fault fault) { return rowOf(fault).kind; }

std::string faultText(Fault fault, const ErrorFacts& facts, const Cures& cures) {
    const FaultRow& row = rowOf(fault);
    std::string text;
    if (facts.tagWalk) {
        const Filler frame(facts, Said::InTagWalk, facts, cures);
        text = frame.fill(kDamagedInTag) + ownSentence(row, facts, Said::InTagWalk, cures) +
               frame.fill(kRebuildAfterWalk);
    } else if (row.voice == Voice::Damage) {
        text = std::string(kDamaged) + ownSentence(row, facts, Said::Alone, cures);
    } else {
        text = ownSentence(row, facts, Said::Alone, cures);
    }
    if (facts.tableReadOnly) text += kReadOnly;
    return text;
}

std::string tagPlace(const std::string& tag) { return "Taggen «" + tag + "»"; }

std::string freeChainPlace() { return "Kjeden av frie blokker"; }

std::string faultTextAt(const std::string& place, Fault fault, const ErrorFacts& facts,
                        const Cures& cures) {
    return place + ": " + ownSentence(rowOf(fault), facts, Said::AtPlace, cures);
}

std::string faultTextAt(const std::string& place, const EngineError& error, const Cures& cures) {
    return place + ": " + error.message(cures);
}

}  // namespace tavrin::engine
