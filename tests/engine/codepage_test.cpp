#include "engine/dbf/codepage.h"

#include <gtest/gtest.h>

#include "engine/error.h"

namespace tavrin::engine {
namespace {

TEST(CodePage, LanguageDriverNamesTheCodePage) {
    struct Case {
        std::uint8_t driver;
        CodePage page;
    } cases[] = {
        {0x00, CodePage::Cp1252}, {0x57, CodePage::Cp1252}, {0x58, CodePage::Cp1252},
        {0x59, CodePage::Cp1252}, {0x1B, CodePage::Cp437},  {0x37, CodePage::Cp850},
        {0x08, CodePage::Cp865},  {0x17, CodePage::Cp865},  {0xAB, CodePage::Cp1252},
    };
    for (const auto& c : cases)
        EXPECT_EQ(codePageForLanguageDriver(c.driver), c.page) << int(c.driver);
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
    for (auto page : {CodePage::Cp437, CodePage::Cp850, CodePage::Cp865, CodePage::Cp1252}) {
        std::string back = encodeText(decodeText(all, page), page, "t.dbf");
        EXPECT_EQ(std::vector<std::uint8_t>(back.begin(), back.end()), all) << int(page);
    }
}

TEST(CodePage, TextTheCodePageCannotHoldIsRefused) {
    struct Case {
        CodePage page;
        std::string text;
    } cases[] = {
        {CodePage::Cp437, "Ø"},     {CodePage::Cp865, "€"},
        {CodePage::Cp1252, "Ω"},    {CodePage::Cp1252, "ok\xFF"},
        {CodePage::Cp1252, "\xC3"}, {CodePage::Cp1252, "\xED\xA0\x80"},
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

}  // namespace
}  // namespace tavrin::engine
