#include "base/errors.h"
#include "base/textrules.h"
#include "projectfile/asciilines.h"
#include "projectfile/projectfile.h"

#include "qtprinters.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

QByteArray Bytes(std::initializer_list<int> values)
{
    QByteArray bytes;
    for (int v : values)
        bytes.append(char(v));
    return bytes;
}

QByteArray Utf16(const QString& text, bool bigEndian)
{
    QByteArray bytes;
    for (QChar c : text) {
        const char hi = char(c.unicode() >> 8);
        const char lo = char(c.unicode() & 0xFF);
        bytes.append(bigEndian ? hi : lo);
        bytes.append(bigEndian ? lo : hi);
    }
    return bytes;
}

struct TDecodeCase
{
    friend void PrintTo(const TDecodeCase& c, std::ostream* os) { *os << c.Name; }
    const char* Name;
    QByteArray Bytes;
    QStringList Lines;
    bool RoundTrips = true;
};

class ProjectTextDecoding : public testing::TestWithParam<TDecodeCase>
{};

TEST_P(ProjectTextDecoding, GivesLinesAndTellsWhetherTheyWriteBackFaithfully)
{
    const TDecodeCase& c = GetParam();
    const TProjectText text = DecodeProjectText(c.Bytes);
    EXPECT_EQ(text.Lines, c.Lines);
    EXPECT_EQ(text.RoundTrips, c.RoundTrips);
}

const QString kTwoLines = u"WORKDIR,/fw/a/\r\nXREF\r\n"_s;
const QStringList kTwoLineList{u"WORKDIR,/fw/a/"_s, u"XREF"_s};

INSTANTIATE_TEST_SUITE_P(
    Cases, ProjectTextDecoding,
    testing::Values(
        TDecodeCase{"no_mark_is_utf8", "A\xC3\xA9\r\nB\r\n", {u"A\u00E9"_s, u"B"_s}},
        TDecodeCase{"utf8_mark_is_skipped", Bytes({0xEF, 0xBB, 0xBF}) + kTwoLines.toUtf8(),
                    kTwoLineList},
        TDecodeCase{"utf16le_mark", Bytes({0xFF, 0xFE}) + Utf16(kTwoLines, false), kTwoLineList},
        TDecodeCase{"utf16be_mark", Bytes({0xFE, 0xFF}) + Utf16(kTwoLines, true), kTwoLineList},
        TDecodeCase{"utf16le_non_ascii",
                    Bytes({0xFF, 0xFE}) + Utf16(u"\u00E9\u20AC"_s, false),
                    {u"\u00E9\u20AC"_s}},
        TDecodeCase{
            "lf_and_cr_alone_break_like_crlf", "A\nB\rC\r\nD", {u"A"_s, u"B"_s, u"C"_s, u"D"_s}},
        TDecodeCase{"cr_before_crlf_makes_an_empty_line", "A\r\r\nB", {u"A"_s, u""_s, u"B"_s}},
        TDecodeCase{
            "two_breaks_make_an_empty_line", "A\n\nB\r\n\r\n", {u"A"_s, u""_s, u"B"_s, u""_s}},
        TDecodeCase{"last_break_makes_no_line", "A\r\n", {u"A"_s}},
        TDecodeCase{"empty_file_has_no_lines", "", {}},
        TDecodeCase{"single_break_is_one_empty_line", "\r\n", {u""_s}},
        TDecodeCase{"text_ends_at_a_final_nul", QByteArray("A\r\nB\0", 5), {u"A"_s, u"B"_s}},
        TDecodeCase{"text_after_nul_is_dropped_and_noted",
                    QByteArray("A\r\nB\0C\r\nD", 9),
                    {u"A"_s, u"B"_s},
                    false},
        TDecodeCase{"nul_in_utf16", Bytes({0xFF, 0xFE, 'A', 0, 0, 0, 'B', 0}), {u"A"_s}, false},
        TDecodeCase{"invalid_utf8_is_noted", "A\xFF\r\nB", {u"A\uFFFD"_s, u"B"_s}, false},
        TDecodeCase{"utf8_cut_off_at_the_end", "A\xC3", {u"A\uFFFD"_s}, false},
        TDecodeCase{"utf8_encoded_surrogate", "A\xED\xA0\x80", {u"A\uFFFD\uFFFD\uFFFD"_s}, false},
        TDecodeCase{
            "odd_utf16_byte_count", Bytes({0xFF, 0xFE, 'A', 0, 'B'}), {u"A\uFFFD"_s}, false},
        TDecodeCase{"lone_utf16_surrogate",
                    Bytes({0xFF, 0xFE, 0x00, 0xD8, 'A', 0}),
                    {u"\xD800"_s + u"A"_s},
                    false},
        TDecodeCase{"second_mark_stays_text",
                    Bytes({0xFF, 0xFE, 0xFF, 0xFE, 'A', 0}),
                    {u"\uFEFFA"_s},
                    false}),
    [](const testing::TestParamInfo<TDecodeCase>& info) { return std::string(info.param.Name); });

TEST(ProjectTextEncoding, WritesUtf8WithoutMarkAndCrLfAfterEveryLine)
{
    EXPECT_EQ(EncodeProjectText({u"WORKDIR,/fw/\u00E9/"_s, u""_s, u"XREF"_s}),
              QByteArray("WORKDIR,/fw/\xC3\xA9/\r\n\r\nXREF\r\n"));
    EXPECT_EQ(EncodeProjectText({}), QByteArray());
}

TEST(ProjectTextEncoding, FreshLinesReadBackAsWritten)
{
    const QStringList lines =
        FreshProjectLines(u"/fw/cam1,x/sub/fw1/"_s, 0xFF000000LL, 0x1FEFFFFFCLL);
    EXPECT_EQ(lines, (QStringList{u"WORKDIR,/fw/cam1,x/sub/fw1/"_s,
                                  u"SEGMENT,C,ROM,FF000000,PRIMARY.BIN"_s,
                                  u"SEARCH,FF000000,1FEFFFFFC,U,N"_s, u"XREF"_s}));
    const TProjectText back = DecodeProjectText(EncodeProjectText(lines));
    EXPECT_EQ(back.Lines, lines);
    EXPECT_TRUE(back.RoundTrips);
}

// A folder is looked at four units at a time: a break must be found wherever it lies, and
// units just above CR or with the top bit set must not pass for one.
TEST(ProjectFolders, LineBreaksAreFoundAtEveryPlaceAndNothingElseIs)
{
    for (const char16_t look : {u'\x0E', u'\x0C', u'\x8000', u'\xFFFF', u'\x800D'}) {
        for (int length = 0; length <= 9; ++length)
            EXPECT_FALSE(HasLineBreak(QString(length, QChar(look)))) << int(look) << " " << length;
    }
    for (const char16_t brk : {u'\n', u'\r'}) {
        for (int length = 1; length <= 9; ++length) {
            for (int at = 0; at < length; ++at) {
                QString folder(length, QChar(u'\xFFFF'));
                folder[at] = QChar(brk);
                EXPECT_TRUE(HasLineBreak(folder)) << length << " " << at;
            }
        }
    }
}

TEST(ProjectFields, MissingFieldNamesFileLineAndIndex)
{
    const TLineFields fields(u"SEARCH,FF000000");
    EXPECT_EQ(fields.At(1, u"/p/a.prj"_s, 3), u"FF000000"_s);
    try {
        fields.At(2, u"/p/a.prj"_s, 3);
        FAIL() << "no error raised";
    } catch (const TListIndexError& e) {
        EXPECT_TRUE(e.Message().contains(u"/p/a.prj"_s)) << e.what();
        EXPECT_TRUE(e.Message().contains(u"line 3"_s)) << e.what();
        EXPECT_TRUE(e.Message().contains(u"(2)"_s)) << e.what();
    }
    EXPECT_THROW(TLineFields(QStringView()).At(1, u"/p/a.prj"_s, 1), TListIndexError);
}

TEST(ProjectFields, ViewsCutAsTheCommaListDoes)
{
    const QStringList lines{u""_s,
                            u","_s,
                            u"XREF"_s,
                            u"SEARCH,FF000000,FF3FFFFF,U,N"_s,
                            u"WORKDIR,/fw/a/,"_s,
                            u",,SEGMENT,,"_s,
                            u"WORKDIR,\"/fw/a,b/\",x"_s,
                            u"A,\"quoted \"\"x\"\"\"tail,B"_s,
                            u"A,b\"c,\"open"_s,
                            u" SEARCH , 10 ,20"_s};
    for (const QString& line : lines) {
        const QStringList expected = CutCommaList(line);
        const TLineFields fields(line);
        ASSERT_EQ(fields.Count(), expected.size()) << line.toStdString();
        for (int i = 0; i < int(expected.size()); ++i)
            EXPECT_EQ(fields.At(i, u"/p/a.prj"_s, 1).toString(), expected[i]) << line.toStdString();
        EXPECT_THROW(fields.At(int(expected.size()), u"/p/a.prj"_s, 1), TListIndexError)
            << line.toStdString();
    }
}

// Every line's fields, as the decoded text gives them.
QList<QStringList> DecodedFields(const QByteArray& bytes)
{
    QList<QStringList> lines;
    const QString text = DecodeProjectBody(bytes);
    ForEachLineView(text, [&lines](QStringView line) {
        const TLineFields fields(line);
        QStringList items;
        for (int i = 0; i < fields.Count(); ++i)
            items.append(fields.At(i, QString(), 1).toString());
        lines.append(items);
    });
    return lines;
}

TEST(ProjectFields, AsciiBytesCutAsTheDecodedTextIs)
{
    QList<QByteArray> texts{"",
                            "\r\n",
                            "XREF",
                            "\n\n,\r\r\n,",
                            "WORKDIR,/fw/a/,\r\nSEGMENT,C,ROM,FF000000,PRIMARY.BIN\r\nXREF\r\n",
                            "a,b\rc,,d\n\re",
                            " x , y !#+,",
                            "\xEF\xBB\xBFWORKDIR,/a/\r\n",
                            QByteArray("A,B\0C,D", 7),
                            "abcdefghijklmnopqrstuvwxyz0123456789/._,ABCDEFGH\r\nshort"};
    // Each separator, and a byte below the comma that is none, at every place in and around
    // the eight bytes looked at together.
    for (const char c : {',', '\r', '\n', ' ', '+'}) {
        for (int at = 0; at <= 17; ++at)
            texts.append(QByteArray(at, 'x') + c + QByteArray(20 - at, 'y'));
    }
    for (const QByteArray& text : texts) {
        const std::optional<QLatin1StringView> ascii = AsciiProjectBody(text);
        ASSERT_TRUE(ascii.has_value()) << text.toStdString();
        EXPECT_EQ(QString(*ascii), DecodeProjectBody(text)) << text.toStdString();
        QList<QStringList> lines;
        ForEachAsciiLine(*ascii, [&lines](const TAsciiLineFields& fields) {
            QStringList items;
            for (int i = 0; i < fields.Count(); ++i)
                items.append(QString(fields.At(i, QString(), 1)));
            EXPECT_THROW(fields.At(int(fields.Count()), u"/p/a.prj"_s, 1), TListIndexError);
            lines.append(items);
        });
        EXPECT_EQ(lines, DecodedFields(text)) << text.toStdString();
    }
}

TEST(ProjectFields, OnlyPlainAsciiIsLookedAtAsBytes)
{
    for (const QByteArray& text :
         {Bytes({0xFF, 0xFE, 'A', 0}), Bytes({0xFE, 0xFF, 0, 'A'}), QByteArray("caf\xC3\xA9"),
          QByteArray("\xEF\xBB\xBF\xC3\xA9"), QByteArray("A\x80")})
        EXPECT_FALSE(AsciiProjectBody(text).has_value()) << text.toHex().toStdString();
}

} // namespace
