/*
 * Checks how a folder path is cut to a given width by replacing leading folders with "...". Each
 * case goes through ShortenPath with a measuring function in place of a real font, so widths are
 * plain arithmetic. Paths are written with "/" and turned into the system's separator on both
 * sides of the comparison.
 */
#include "catalogue/pathshortening.h"

#include "base/paths.h"

#include "qtprinters.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// The cases are written with "/"; each system shows its own separator.
QString Native(const QString& path)
{
    QString native = path;
    return native.replace(u'/', kPathSep);
}

// Width is the space available, and Shown is the whole text expected for it, not just the part
// that was kept.
struct TShortenCase
{
    friend void PrintTo(const TShortenCase& c, std::ostream* os) { *os << c.Name; }
    const char* Name;
    const char16_t* Path;
    int Width; // one pixel per character
    const char16_t* Shown;
};

class PathShortening : public testing::TestWithParam<TShortenCase>
{};

TEST_P(PathShortening, DropsLeadingFoldersUntilTheTextFits)
{
    const TShortenCase& c = GetParam();
    const auto measure = [](const QString& text) { return int(text.size()); };
    EXPECT_EQ(ShortenPath(Native(QString::fromUtf16(c.Path)), c.Width, measure),
              Native(QString::fromUtf16(c.Shown)));
}

// The widths sit at or near the point where a step happens. "C:/.../beta/gamma/" is 18 characters,
// so it fits in 19 but not in 17, where "C:/.../gamma/" with 13 is next; at 12 that is too wide as
// well, and "C:/.../" remains. A bare file name is returned even when it does not fit.
INSTANTIATE_TEST_SUITE_P(
    Cases, PathShortening,
    testing::Values(
        TShortenCase{"drive_path_that_fits_is_whole", u"C:/a/b/c/", 9, u"C:/a/b/c/"},
        // Each step is measured anew: with short folders the early steps are wider than the
        // whole path, so one pixel less skips straight to the drive and "...".
        TShortenCase{"drive_path_one_pixel_short", u"C:/a/b/c/", 8, u"C:/.../"},
        TShortenCase{"drive_path_loses_its_drive", u"C:/a/b/c/", 6, u".../"},
        TShortenCase{"drive_path_narrower_than_ellipsis_is_empty", u"C:/a/b/c/", 3, u""},
        TShortenCase{"first_folder_goes", u"C:/alpha/beta/gamma/", 19, u"C:/.../beta/gamma/"},
        TShortenCase{"second_folder_goes", u"C:/alpha/beta/gamma/", 17, u"C:/.../gamma/"},
        TShortenCase{"last_folder_goes", u"C:/alpha/beta/gamma/", 12, u"C:/.../"},
        TShortenCase{"root_path_first_folder_goes", u"/alpha/beta/gamma/", 17, u"/.../beta/gamma/"},
        TShortenCase{"root_path_second_folder_goes", u"/alpha/beta/gamma/", 15, u"/.../gamma/"},
        TShortenCase{"root_path_last_folder_goes", u"/alpha/beta/gamma/", 10, u"/.../"},
        TShortenCase{"root_path_loses_its_root", u"/alpha/beta/gamma/", 4, u".../"},
        TShortenCase{"root_path_narrower_than_ellipsis_is_empty", u"/alpha/beta/gamma/", 3, u""},
        TShortenCase{"file_name_stays_to_the_end", u"/alpha/beta/name.bin", 9, u"name.bin"},
        TShortenCase{"drive_relative_name_loses_the_drive", u"C:name", 4, u"name"},
        TShortenCase{"name_alone_cannot_shrink", u"name", 2, u"name"},
        TShortenCase{"doubled_separator_ends_too", u"//alpha/", 4, u".../"},
        TShortenCase{"empty_path_is_empty", u"", 0, u""}),
    [](const testing::TestParamInfo<TShortenCase>& info) { return std::string(info.param.Name); });

TEST(PathShorteningWidth, MeasuresInTheLabelsOwnUnits)
{
    // Two pixels a character: "/.../gamma/" is 22 pixels wide.
    const auto measure = [](const QString& text) { return 2 * int(text.size()); };
    EXPECT_EQ(ShortenPath(Native(u"/alpha/beta/gamma/"_s), 22, measure), Native(u"/.../gamma/"_s));
    // One pixel less rules out the 22 pixels of the text above, and the next step, "/.../", needs
    // 10. A count of characters would have let the whole path of 18 through.
    EXPECT_EQ(ShortenPath(Native(u"/alpha/beta/gamma/"_s), 21, measure), Native(u"/.../"_s));
}

} // namespace
