/*
 * Checks the functions that work on the start table as a plain list of "address=prefixes" strings.
 * Entry 0 is the default for names that no later entry claims, which is why normalising, lookup
 * and print-out each treat it apart. The tests follow a table from parsing its prefix lists and
 * normalising its entries, through finding the entry for a project file name and reading that
 * entry's address, to the lines printed in the log.
 */
#include "base/errors.h"
#include "starttable/fwstarttable.h"

#include "qtprinters.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

TEST(ParseModelList, NormalisesTrimsAndDropsEmptyItems)
{
    // Starts with an item so that the next check also proves that parsing replaces the list
    // instead of adding to it.
    QStringList list{u"stale"_s};
    EXPECT_TRUE(ParseModelList(u" SX220, ,sx230HS,"_s, list));
    EXPECT_EQ(list, (QStringList{u"sx220"_s, u"sx230hs"_s}));
    // The result tells whether any item is left: blanks between commas do not count, and the list
    // is emptied even then.
    EXPECT_FALSE(ParseModelList(u", ,"_s, list));
    EXPECT_TRUE(list.isEmpty());
    // Quotes keep a comma inside an item, so this gives two items, not three.
    EXPECT_TRUE(ParseModelList(u"\"sx1,2\",B"_s, list));
    EXPECT_EQ(list, (QStringList{u"sx1,2"_s, u"b"_s}));
}

struct TNormalizeCase
{
    friend void PrintTo(const TNormalizeCase& c, std::ostream* os) { *os << c.Name; }
    const char* Name;
    QStringList Read;
    QStringList Expected;
    // The expected return value: false only where the table was empty and the built-in one took
    // its place.
    bool FromIni;
};

class Normalize : public testing::TestWithParam<TNormalizeCase>
{};

TEST_P(Normalize, LeavesTheTableInShape)
{
    // A copy, since normalising edits the list in place and the parameter is const.
    QStringList table = GetParam().Read;
    EXPECT_EQ(NormalizeFwStartTable(table), GetParam().FromIni);
    EXPECT_EQ(table, GetParam().Expected);
}

// Spelled out here instead of taken from BuiltInFwStartTable(), so a change to the built-in
// entries has to be repeated here.
const QStringList kBuiltIn{u"FF810000="_s, u"FFC00000=a,sx120is"_s, u"FF000000=sx220,sx230"_s};

// A later entry stays only if its name is all hex digits with a value up to 7FFFFFFFFFFFFFFF and
// its list holds at least one prefix. Length does not matter: twenty digits with leading zeros
// pass, while 8000000000000000 goes. Entry 0 is exempt, so "default=" stays.
INSTANTIATE_TEST_SUITE_P(
    Cases, Normalize,
    testing::Values(
        TNormalizeCase{"empty_table_gets_the_built_in_one", {}, kBuiltIn, false},
        TNormalizeCase{"first_key_drops_its_prefixes", {u"FF810000=abc"_s}, {u"FF810000="_s}, true},
        TNormalizeCase{"first_key_stays_even_when_no_number",
                       {u"default="_s, u"FFC00000=A"_s},
                       {u"default="_s, u"FFC00000=a"_s},
                       true},
        TNormalizeCase{"later_prefix_lists_are_normalised",
                       {u"FF810000="_s, u"FF000000= SX220 , SX230 "_s},
                       {u"FF810000="_s, u"FF000000=sx220,sx230"_s},
                       true},
        TNormalizeCase{"bad_later_names_and_empty_values_vanish",
                       {u"FF810000="_s, u"-1=a"_s, u"0x100=a"_s, u"FF 810000=a"_s, u"=a"_s,
                        u"8000000000000000=a"_s, u"FF000000="_s, u"FF000001=, ,"_s, u"noequals"_s},
                       {u"FF810000="_s},
                       true},
        TNormalizeCase{"sixteen_digits_below_the_top_bit_and_leading_zeros_pass",
                       {u"0="_s, u"7FFFFFFFFFFFFFFF=a"_s, u"00000000000000000001=b"_s},
                       {u"0="_s, u"7FFFFFFFFFFFFFFF=a"_s, u"00000000000000000001=b"_s},
                       true},
        TNormalizeCase{"name_is_kept_as_written",
                       {u"ff810000="_s, u"0ffc00000=x"_s},
                       {u"ff810000="_s, u"0ffc00000=x"_s},
                       true},
        TNormalizeCase{"prefix_with_comma_is_quoted_in_normal_form",
                       {u"1="_s, u"2=\"A,B\", c"_s},
                       {u"1="_s, u"2=\"a,b\",c"_s},
                       true}),
    [](const testing::TestParamInfo<TNormalizeCase>& info) {
        return std::string(info.param.Name);
    });

TEST(FwStartLookup, LowestClaimingEntryWinsElseTheDefault)
{
    const QStringList table{u"FF810000="_s, u"FFC00000=a,sx120is"_s, u"FF000000=sx220,sx230,a2"_s};
    // The name begins with both "a" from entry 1 and "a2" from entry 2; the longer match gains
    // nothing, so the order of entries matters.
    EXPECT_EQ(FindFwStartIndex(table, u"A2000_100a.prj"_s), 1) << "lower index wins";
    EXPECT_EQ(FindFwStartIndex(table, u"SX230HS_101a.prj"_s), 2);
    EXPECT_EQ(FindFwStartIndex(table, u"g12_100c.prj"_s), 0);
    EXPECT_EQ(FindFwStartIndex(table, u"sx2"_s), 0) << "a name shorter than the prefix";
    EXPECT_EQ(FindFwStartIndex(QStringList{u"1="_s, u"2=ä"_s}, u"Äb.prj"_s), 0)
        << "only A-Z are lower-cased";
    // The underscore and the dot are compared like other characters: "x_1.p" matches the first
    // five of "x_1.prj".
    EXPECT_EQ(FindFwStartIndex(QStringList{u"1="_s, u"2=x_1.p"_s}, u"X_1.prj"_s), 1)
        << "a prefix may reach past the camera name";
}

TEST(FwStartLookup, StartAddressReadings)
{
    const QStringList table{u"default="_s, u"FFFFFFFFFFFFFFFF=a"_s, u"FFC00000=b"_s};
    // A value no entry holds, to show that a failed reading leaves the output untouched.
    qint64 start = 7;
    EXPECT_FALSE(TryReadFwStart(table, 0, start));
    EXPECT_FALSE(TryReadFwStart(table, 1, start)) << "soft reading refuses negative values";
    EXPECT_EQ(start, 7);
    EXPECT_TRUE(TryReadFwStart(table, 2, start));
    EXPECT_EQ(start, 0xFFC00000LL);
    // Sixteen F digits set all 64 bits, which is -1 as a qint64. The strict reading returns that
    // as a value, so -1 is no error mark; a name that is no hex number throws instead.
    EXPECT_EQ(ReadFwStartStrict(table, 1), -1);
    EXPECT_THROW(ReadFwStartStrict(table, 0), TNumberConversionError);
}

TEST(FwStartPrintOut, BuiltInTableReadsAsInTheLog)
{
    // Entry 0 is printed last, as "All Other", though it stands first in the table; an empty line
    // closes the block.
    EXPECT_EQ(
        FwStartTableLines(BuiltInFwStartTable(), false),
        (QStringList{u"Firmware Start Addresses (Built-in):"_s, u"0xFFC00000 = a, sx120is"_s,
                     u"0xFF000000 = sx220, sx230"_s, u"0xFF810000 = All Other"_s, QString()}));
}

TEST(FwStartPrintOut, ZeroPrefixDependsOnTheNameLength)
{
    // Names of up to eight characters are filled with zeros to eight after "0x", so "default"
    // becomes "0x0default"; nine digits get a single "0" and ten get nothing.
    const QStringList table{u"default="_s,    u"5=a"_s,          u"810000=b"_s,
                            u"123456789=c"_s, u"1234567890=d"_s, u"=e"_s};
    EXPECT_EQ(FwStartTableLines(table, true),
              (QStringList{u"Firmware Start Addresses (INI-File):"_s, u"0x00000005 = a"_s,
                           u"0x00810000 = b"_s, u"0123456789 = c"_s, u"1234567890 = d"_s,
                           u"0x00000000 = "_s, u"0x0default = All Other"_s, QString()}));
    // An empty table has no default to show, so the "All Other" line is left out too.
    EXPECT_EQ(FwStartTableLines({}, true),
              (QStringList{u"Firmware Start Addresses (INI-File):"_s, QString()}));
}

} // namespace
