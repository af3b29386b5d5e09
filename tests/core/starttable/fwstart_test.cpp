/*
 * Checks the firmware start table held by a TFwStart object: its entries, whether they count as
 * the INI file's, and whether they must be written back. Each parameterised case first dirties the
 * object with an edit, then runs its own sequence of calls and compares all three answers.
 * Sequences begin with Clear, may set a table, and normalise it before any edit. A separate test
 * changes the table between lookups to show that no earlier answer survives.
 */
#include "starttable/fwstart.h"

#include "qtprinters.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Where the table stands after each way it is set, as shut-down and the log's heading read it.
struct TStateCase
{
    friend void PrintTo(const TStateCase& c, std::ostream* os) { *os << c.Name; }
    // Also becomes the test's name in gtest, so it must be unique and hold only letters, digits
    // and underscores.
    const char* Name;
    // A plain function pointer, so the lambdas given for it cannot capture anything.
    void (*Set)(TFwStart&);
    QStringList Table;
    // False only once normalising has filled an empty table with the built-in one; an emptied or
    // edited table counts as the file's.
    bool FromIni;
    bool Changed;
};

class FwStartState : public testing::TestWithParam<TStateCase>
{};

TEST_P(FwStartState, SaysWhereTheTableCameFromAndWhetherItIsWrittenBack)
{
    TFwStart fwStart;
    // Whatever an earlier run of the commands left.
    fwStart.ApplyFwStartEdit({u"FF000000="_s});
    GetParam().Set(fwStart);
    EXPECT_EQ(fwStart.sFwStart(), GetParam().Table);
    EXPECT_EQ(fwStart.iniFwStart(), GetParam().FromIni);
    EXPECT_EQ(fwStart.FwStartChanged(), GetParam().Changed);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FwStartState,
    testing::Values(TStateCase{"start_up_empties_it_as_read_and_unchanged",
                               [](TFwStart& t) { t.Clear(); },
                               {},
                               true,
                               false},
                    TStateCase{"a_table_read_stays_the_files_and_unchanged",
                               [](TFwStart& t) {
                                   t.Clear();
                                   // Normalising drops the x, as the first entry takes no
                                   // prefixes, and turns " A " into "a"; neither repair marks the
                                   // table as changed.
                                   t.SetFwStart({u"FF810000=x"_s, u"FFC00000= A "_s});
                                   t.NormalizeFwStartTable();
                               },
                               {u"FF810000="_s, u"FFC00000=a"_s},
                               true,
                               false},
                    TStateCase{"no_table_read_gives_the_built_in_one_to_be_written",
                               [](TFwStart& t) {
                                   t.Clear();
                                   t.NormalizeFwStartTable();
                               },
                               BuiltInFwStartTable(), false, true},
                    TStateCase{"a_commands_table_is_the_files_from_then_on_to_be_written",
                               [](TFwStart& t) {
                                   t.Clear();
                                   t.NormalizeFwStartTable();
                                   t.ApplyFwStartEdit({u"FF810000="_s, u"FF000000=g7"_s});
                               },
                               {u"FF810000="_s, u"FF000000=g7"_s},
                               true,
                               true}),
    [](const testing::TestParamInfo<TStateCase>& info) { return std::string(info.param.Name); });

TEST(FwStart, FindsEntriesInTheTableAsItIsNow)
{
    TFwStart fwStart;
    fwStart.SetFwStart({u"FF810000="_s, u"FFC00000=a,sx120is"_s});
    EXPECT_EQ(fwStart.FindFwStartIndex(u"A720_100a.prj"_s), 1);
    fwStart.SetFwStart({u"FF810000="_s, u"FF000000=sx220"_s, u"FFC00000=a"_s});
    EXPECT_EQ(fwStart.FindFwStartIndex(u"A720_100a.prj"_s), 2) << "not the old table's answer";
    EXPECT_EQ(fwStart.FindFwStartIndex(u"sx220_100a.prj"_s), 1);
    fwStart.Clear();
    // With no entries left the answer is still 0, so an index of 0 does not prove that the table
    // has an entry.
    EXPECT_EQ(fwStart.FindFwStartIndex(u"sx220_100a.prj"_s), 0);
}

} // namespace
