#include "engine/dbf/codepage.h"

#include <gtest/gtest.h>

#include <optional>

#include "engine/error.h"

namespace tavrin::engine {
namespace {

constexpr CodePage kConverted[] = {
    CodePage::Cp437,    CodePage::Cp737,    CodePage::Cp850,   CodePage::Cp852,  CodePage::Cp857,
    CodePage::Cp860,    CodePage::Cp861,    CodePage::Cp863,   CodePage::Cp865,  CodePage::Cp866,
    CodePage::Cp874,    CodePage::Cp1250,   CodePage::Cp1251,  CodePage::Cp1252, CodePage::Cp1253,
    CodePage::Cp1254,   CodePage::Cp1255,   CodePage::Cp1256,  CodePage::Cp1257, CodePage::Mac10000,
    CodePage::Mac10006, CodePage::Mac10007, CodePage::Mac10029};

TEST(CodePage, LanguageDriverNamesTheCodePage) {
    struct Case {
        std::uint8_t driver;
        std::optional<CodePage> named;
        CodePage read;  // the code page the table's text is read in
    } cases[] = {
        {0x00, std::nullopt, CodePage::Cp1252},
        {0x57, CodePage::Cp1252, CodePage::Cp1252},
        {0x58, CodePage::Cp1252, CodePage::Cp1252},
        {0x59, CodePage::Cp1252, CodePage::Cp1252},
        {0x03, CodePage::Cp1252, CodePage::Cp1252},
        {0x1B, CodePage::Cp437, CodePage::Cp437},
        {0x01, CodePage::Cp437, CodePage::Cp437},
        {0x37, CodePage::Cp850, CodePage::Cp850},
        {0x16, CodePage::Cp850, CodePage::Cp850},
        {0x08, CodePage::Cp865, CodePage::Cp865},
        {0x17, CodePage::Cp865, CodePage::Cp865},
        {0x66, CodePage::Cp865, CodePage::Cp865},
        {0x64, CodePage::Cp852, CodePage::Cp852},
        {0x26, CodePage::Cp866, CodePage::Cp866},
        {0x67, CodePage::Cp861, CodePage::Cp861},
        {0x6A, CodePage::Cp737, CodePage::Cp737},
        {0x88, CodePage::Cp857, CodePage::Cp857},
        {0x1C, CodePage::Cp863, CodePage::Cp863},
        {0x24, CodePage::Cp860, CodePage::Cp860},
        {0x7C, CodePage::Cp874, CodePage::Cp874},
        {0xC8, CodePage::Cp1250, CodePage::Cp1250},
        {0xC9, CodePage::Cp1251, CodePage::Cp1251},
        {0xCB, CodePage::Cp1253, CodePage::Cp1253},
        {0xCA, CodePage::Cp1254, CodePage::Cp1254},
        {0x7D, CodePage::Cp1255, CodePage::Cp1255},
        {0x7E, CodePage::Cp1256, CodePage::Cp1256},
        {0xCC, CodePage::Cp1257, CodePage::Cp1257},
        {0x04, CodePage::Mac10000, CodePage::Mac10000},
        {0x98, CodePage::Mac10006, CodePage::Mac10006},
        {0x96, CodePage::Mac10007, CodePage::Mac10007},
        {0x97, CodePage::Mac10029, CodePage::Mac10029},
        // Named, but not held here: read as Windows-1252 (and not written, DbfFile).
        {0x13, CodePage::Cp932, CodePage::Cp1252},
        {0x4D, CodePage::Cp936, CodePage::Cp1252},
        {0x79, CodePage::Cp949, CodePage::Cp1252},
        {0x78, CodePage::Cp950, CodePage::Cp1252},
        {0x68, CodePage::Cp895, CodePage::Cp1252},
        {0x69, CodePage::Cp620, CodePage::Cp1252},
        // No driver.
        {0xAB, std::nullopt, CodePage::Cp1252},
        {0x05, std::nullopt, CodePage::Cp1252},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(languageDriverCodePage(c.driver), c.named) << int(c.driver);
        EXPECT_EQ(codePageForLanguageDriver(c.driver), c.read) << int(c.driver);
    }
}

TEST(CodePage, NorwegianLettersAndTheEuroSignHaveTheirBytes) {
    struct Case {
        CodePage page;
        std::string text;
        std::string bytes;
    } cases[] = {
        {CodePage::Cp1252, "TØRRFOR", "T\xD8RRFOR"},
        {CodePage::Cp1252, "æøå€", "\xE6\xF8\xE5\x80"},
        {CodePage::Cp865, "ÆØÅæøå", "\x92\x9D\x8F\x91\x9B\x86"},
        {CodePage::Cp850, "ÆØÅæøå", "\x92\x9D\x8F\x91\x9B\x86"},
        {CodePage::Cp437, "ÆÅæåñ", "\x92\x8F\x91\x86\xA4"},
        {CodePage::Cp437, "  plain ASCII ", "  plain ASCII "},
        {CodePage::Cp1250, "Łódź", "\xA3\xF3\x64\x9F"},
        {CodePage::Cp866, "Рыба", "\x90\xEB\xA1\xA0"},
        {CodePage::Cp852, "Čes", "\xAC\x65\x73"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(encodeText(c.text, c.page, "t.dbf"), c.bytes) << c.text;
        std::vector<std::uint8_t> raw(c.bytes.begin(), c.bytes.end());
        EXPECT_EQ(decodeText(raw, c.page), c.text) << c.text;
    }
}

TEST(CodePage, EveryByteReadsBackAsItself) {
    std::vector<std::uint8_t> all(256);
    for (int i = 0; i < 256; ++i) all[i] = static_cast<std::uint8_t>(i);
    for (auto page : kConverted) {
        std::string back = encodeText(decodeText(all, page), page, "t.dbf");
        EXPECT_EQ(std::vector<std::uint8_t>(back.begin(), back.end()), all) << int(page);
    }
}

TEST(CodePage, TextTheCodePageCannotHoldIsRefused) {
    struct Case {
        CodePage page;
        std::string text;
    } cases[] = {
        {CodePage::Cp437, "Ø"},
        {CodePage::Cp865, "€"},
        {CodePage::Cp850, "€"},
        {CodePage::Cp1252, "Ω"},
        {CodePage::Cp1252, "ok\xFF"},
        {CodePage::Cp1252, "\xC3"},
        {CodePage::Cp1252, "\xED\xA0\x80"},
    };
    for (const auto& c : cases) {
        try {
            encodeText(c.text, c.page, "dir/t.dbf");
            ADD_FAILURE() << c.text;
        } catch (const EngineError& e) {
            EXPECT_EQ(e.kind(), ErrorKind::InvalidValue);
            EXPECT_EQ(e.file(), "dir/t.dbf");
        }
    }
}

// UPPER() and the feed type rule give a letter its capital where the code page holds one.
TEST(CodePage, LettersTakeTheCapitalTheCodePageHolds) {
    struct Case {
        CodePage page;
        std::string text, upper;
    } cases[] = {
        {CodePage::Cp1252, "tørrfor ærfor ålfor", "TØRRFOR ÆRFOR ÅLFOR"},
        {CodePage::Cp1252, "éüÿšžœ ß µ 1-2", "ÉÜŸŠŽŒ ß µ 1-2"},
        {CodePage::Cp865, "tørrfor æå", "TØRRFOR ÆÅ"},
        {CodePage::Cp850, "øé ÿ", "ØÉ ÿ"},  // 850 has no Ÿ
        {CodePage::Cp437, "éá", "Éá"},      // nor 437 an Á
        {CodePage::Cp1250, "łódź", "ŁÓDŹ"},
        {CodePage::Cp1251, "рыба", "РЫБА"},
        {CodePage::Cp1253, "ψάρι", "ΨΆΡΙ"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const std::string bytes = encodeText(c.text, c.page, "t.dbf");
        const std::string upper = upperInCodePage(bytes, c.page);
        EXPECT_EQ(
            decodeText({reinterpret_cast<const std::uint8_t*>(upper.data()), upper.size()}, c.page),
            c.upper);
    }
    EXPECT_EQ(capitalInCodePage(U'ø', CodePage::Cp1252), U'Ø');
    EXPECT_EQ(capitalInCodePage(U'ÿ', CodePage::Cp850), U'ÿ');
    EXPECT_EQ(capitalInCodePage(U'x', CodePage::Cp437), U'X');
}

}  // namespace
}  // namespace tavrin::engine
