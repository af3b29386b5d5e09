#include "base/errors.h"
#include "base/textrules.h"

#include "qtprinters.h"

#include <gtest/gtest.h>

#include <optional>

using namespace Qt::StringLiterals;

namespace {

struct THexCase
{
    friend void PrintTo(const THexCase& c, std::ostream* os) { *os << c.Name; }
    const char* Name;
    const char16_t* Digits;
    std::optional<qint64> Value;
};

class HexConversion : public testing::TestWithParam<THexCase>
{};

TEST_P(HexConversion, ReadsOrRefuses)
{
    const THexCase& c = GetParam();
    qint64 value = 12345;
    const bool ok = TryReadHex(QStringView(c.Digits), value);
    ASSERT_EQ(ok, c.Value.has_value());
    if (ok)
        EXPECT_EQ(value, *c.Value);
    else
        EXPECT_EQ(value, 12345) << "a failed conversion leaves the value alone";
    // Digits held as bytes, as a scan reads them from a project file, read the same.
    const QByteArray bytes = QStringView(c.Digits).toLatin1();
    qint64 fromBytes = 12345;
    EXPECT_EQ(TryReadHex(QLatin1StringView(bytes), fromBytes), ok);
    EXPECT_EQ(fromBytes, value);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HexConversion,
    testing::Values(
        THexCase{"upper_case", u"FF810000", 0xFF810000LL},
        THexCase{"lower_case", u"ff810000", 0xFF810000LL}, THexCase{"zero", u"0", 0},
        THexCase{"sixteen_digits_top_bit_clear", u"7FFFFFFFFFFFFFFF", 0x7FFFFFFFFFFFFFFFLL},
        THexCase{"sixteen_digits_top_bit_set_is_negative", u"FFFFFFFFFFFFFFFF", -1},
        THexCase{"leading_zeros_do_not_count", u"00000000000000000001", 1},
        THexCase{"seventeen_significant_digits_fail", u"10000000000000000", std::nullopt},
        THexCase{"empty_fails", u"", std::nullopt},
        THexCase{"blank_fails", u"FF 810000", std::nullopt},
        THexCase{"sign_fails", u"-1", std::nullopt},
        THexCase{"prefix_fails", u"0x100", std::nullopt},
        THexCase{"second_dollar_fails", u"$10", std::nullopt},
        // Neighbours of the digit ranges, in both cases.
        THexCase{"letters_past_f_fail", u"FG", std::nullopt},
        THexCase{"lower_letters_past_f_fail", u"fg", std::nullopt},
        THexCase{"at_sign_fails", u"@", std::nullopt},
        THexCase{"backtick_fails", u"`", std::nullopt},
        THexCase{"colon_fails", u"9:", std::nullopt},
        THexCase{"trailing_blank_fails", u"10 ", std::nullopt},
        THexCase{"letter_beyond_ascii_fails", u"1\u00e1", std::nullopt},
        // Eight digits, as the writer puts every address, are read all at once.
        THexCase{"eight_digits_of_each_kind", u"09afAF5c", 0x09AFAF5CLL},
        THexCase{"eight_zeros", u"00000000", 0}, THexCase{"eight_f", u"FFFFFFFF", 0xFFFFFFFFLL},
        THexCase{"eight_with_g_fail", u"1234567G", std::nullopt},
        THexCase{"eight_with_lower_g_fail", u"g1234567", std::nullopt},
        THexCase{"eight_with_at_sign_fail", u"123@4567", std::nullopt},
        THexCase{"eight_with_backtick_fail", u"1234`567", std::nullopt},
        THexCase{"eight_with_slash_fail", u"12/45678", std::nullopt},
        THexCase{"eight_with_colon_fail", u"1234567:", std::nullopt},
        THexCase{"eight_with_a_control_unit_fail", u"1234567\x19", std::nullopt},
        THexCase{"eight_with_a_blank_fail", u"1234 567", std::nullopt},
        THexCase{"eight_beyond_ascii_fail", u"1234567\u00e1", std::nullopt}),
    [](const testing::TestParamInfo<THexCase>& info) { return std::string(info.param.Name); });

TEST(HexConversion, StrictFormNamesTheText)
{
    EXPECT_EQ(ReadHexStrict(u"FFC00000"), 0xFFC00000LL);
    EXPECT_EQ(ReadHexStrict(u"FFFFFFFFFFFFFFFF"), -1) << "negative values pass the strict form";
    try {
        ReadHexStrict(u"default");
        FAIL() << "no error raised";
    } catch (const TNumberConversionError& e) {
        EXPECT_TRUE(e.Message().contains(QStringLiteral("$default"))) << e.what();
    }
}

struct TCutCase
{
    friend void PrintTo(const TCutCase& c, std::ostream* os) { *os << c.Name; }
    const char* Name;
    const char16_t* Text;
    QStringList Items;
};

class CommaList : public testing::TestWithParam<TCutCase>
{};

TEST_P(CommaList, CutsStrictly)
{
    EXPECT_EQ(CutCommaList(QStringView(GetParam().Text)), GetParam().Items);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CommaList,
    testing::Values(
        TCutCase{"empty_text_gives_no_items", u"", {}},
        TCutCase{"blanks_stay_in_items", u" a , b ", {u" a "_s, u" b "_s}},
        TCutCase{"lone_comma_gives_two_empty_items", u",", {QString(), QString()}},
        TCutCase{"trailing_comma_gives_empty_last_item", u"a,", {u"a"_s, QString()}},
        TCutCase{"leading_comma_gives_empty_first_item", u",a", {QString(), u"a"_s}},
        TCutCase{"double_comma_gives_empty_middle_item", u"a,,b", {u"a"_s, QString(), u"b"_s}},
        TCutCase{"quoted_item_keeps_its_comma", u"\"sx1,2\",B", {u"sx1,2"_s, u"B"_s}},
        TCutCase{"doubled_quote_inside_quotes_is_one_quote", u"\"a\"\"b\"", {u"a\"b"_s}},
        TCutCase{"text_after_closing_quote_is_an_item_of_its_own",
                 u"\"ab\"cd,e",
                 {u"ab"_s, u"cd"_s, u"e"_s}},
        TCutCase{"quote_inside_an_item_is_ordinary", u"a\"b,c", {u"a\"b"_s, u"c"_s}},
        TCutCase{"quoted_item_then_trailing_comma", u"\"a\",", {u"a"_s, QString()}},
        TCutCase{"unclosed_quote_runs_to_the_end", u"\"ab,c", {u"ab,c"_s}},
        TCutCase{"tabs_are_ordinary", u"\ta\t", {u"\ta\t"_s}}),
    [](const testing::TestParamInfo<TCutCase>& info) { return std::string(info.param.Name); });

TEST(CommaList, JoiningQuotesOnlyWhereNeededAndCutsBack)
{
    const QStringList items{u"sx220"_s, u"a b"_s, u"x,y"_s, u"q\"r"_s};
    const QString joined = JoinCommaList(items);
    EXPECT_EQ(joined, u"sx220,a b,\"x,y\",\"q\"\"r\""_s);
    EXPECT_EQ(CutCommaList(joined), items);
}

TEST(TextRules, LowerCasesOnlyAToZAndTrimsControls)
{
    EXPECT_EQ(LowerAZ(u"SX220ÄÉz"_s), u"sx220ÄÉz"_s);
    EXPECT_EQ(TrimControls(u" \t\x01 a b \r\n"), u"a b"_s);
    EXPECT_EQ(TrimControls(u"   "), QString());
}

TEST(TextRules, AddressNotationHasAtLeastEightUpperCaseDigits)
{
    EXPECT_EQ(FormatAddress(0xFF810000LL), u"FF810000"_s);
    EXPECT_EQ(FormatAddress(0), u"00000000"_s);
    EXPECT_EQ(FormatAddress(0xabcLL), u"00000ABC"_s);
    EXPECT_EQ(FormatAddress(0x1FF80FFFBLL), u"1FF80FFFB"_s) << "never cut to 32 bits";
    EXPECT_EQ(FormatAddress(-1), u"FFFFFFFFFFFFFFFF"_s) << "negative values as 64-bit unsigned";
}

TEST(TextRules, ExtensionRemovalStopsAtSeparators)
{
    EXPECT_EQ(RemoveExtension(u"a_b.prj"_s), u"a_b"_s);
    EXPECT_EQ(RemoveExtension(u"a_1.00f.prj"_s), u"a_1.00f"_s);
    EXPECT_EQ(RemoveExtension(u"noext"_s), u"noext"_s);
    EXPECT_EQ(RemoveExtension(u"x.d/name"_s), u"x.d/name"_s);
    EXPECT_EQ(RemoveExtension(u"x.d:name"_s), u"x.d:name"_s);
}

} // namespace
