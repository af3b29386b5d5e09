#include "fs/savetempnames.h"

#include <QFile>

#include "qtprinters.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

struct TNameCase
{
    const char* What;
    QString Name;
};

// What the system counts a name's length in.
qsizetype Units(const QString& name)
{
#ifdef Q_OS_WIN
    return name.size();
#else
    return QFile::encodeName(name).size();
#endif
}

QString Repeated(const QString& part, int times)
{
    QString text;
    for (int i = 0; i < times; ++i)
        text += part;
    return text;
}

TEST(SaveTempNames, ATemporaryNameFitsWhereverItsFileNameFitsAndTellsItsOwner)
{
    // Up to 255 units: what a name may take on nearly every file system.
    const std::vector<TNameCase> cases{
        {"a short name is kept whole", u"cam_1.prj"_s},
        {"a name of 40", Repeated(u"c"_s, 36) + u".prj"_s},
        {"a name of 100 is cut", Repeated(u"c"_s, 96) + u".prj"_s},
        {"a name of 234 is cut", Repeated(u"c"_s, 230) + u".prj"_s},
        {"a name of 255 is cut", Repeated(u"c"_s, 251) + u".PRJ"_s},
        {"two-byte letters are cut whole", u"x"_s + Repeated(u"\u00e9"_s, 125) + u".prj"_s},
        {"three-byte letters are cut whole", Repeated(u"\u30ab"_s, 83) + u"x.prj"_s},
        {"pairs of surrogates are cut whole", u"xy"_s + Repeated(u"\U0001F4F7"_s, 62) + u".prj"_s},
        {"a name without extension loses its end", Repeated(u"s"_s, 200)},
        {"an extension of more than eight goes with the stem",
         Repeated(u"s"_s, 180) + u".settings-file"_s},
    };
    for (const TNameCase& c : cases) {
        SCOPED_TRACE(c.What);
        const QString temp = SaveTempName(c.Name);
        QStringList forms{temp};
#ifndef _WIN32
        // In bytes, as the POSIX back end counts; Windows names are units, and its local
        // encoding need not hold every letter.
        const QByteArray bytes = SaveTempName(QFile::encodeName(c.Name));
        EXPECT_LE(bytes.size(), std::max(QFile::encodeName(c.Name).size(), kShortSaveTempName))
            << bytes.toStdString();
        forms.append(QFile::decodeName(bytes));
#endif
        // In the units of the portable back end.
        EXPECT_LE(Units(temp), std::max(Units(c.Name), kShortSaveTempName)) << temp.toStdString();
        for (const QString& made : std::as_const(forms)) {
            // Whole characters only: the name reads back as the same units (a lone half of a
            // surrogate pair would not).
            EXPECT_EQ(QString::fromUtf8(made.toUtf8()), made);
            EXPECT_FALSE(made.contains(QChar::ReplacementCharacter));
            EXPECT_TRUE(made.endsWith(u".tmp"_s));
            const qsizetype dot = c.Name.lastIndexOf(u'.');
            const QString extension =
                dot > 0 && c.Name.size() - dot <= 8 ? c.Name.sliced(dot) : QString();
            const QString kept = made.first(made.indexOf(u'.' + QString::fromLatin1(OwnSaveTag())));
            EXPECT_TRUE(kept.endsWith(extension)) << kept.toStdString();
            const QString stem = kept.sliced(1, kept.size() - 1 - extension.size());
            EXPECT_TRUE(c.Name.startsWith(stem)) << stem.toStdString();
            EXPECT_GE(stem.size(), std::min<qsizetype>(c.Name.size() - extension.size(), 20));
            if (Units(c.Name) + 30 < kShortSaveTempName) {
                EXPECT_EQ(kept, u'.' + c.Name);
            }
            if (extension.compare(u".prj"_s, Qt::CaseInsensitive) == 0) {
                const TSaveLeftover leftover = ParseSaveLeftover(made);
                EXPECT_TRUE(leftover.IsLeftover && leftover.Ours) << made.toStdString();
                EXPECT_EQ(leftover.Pid, OwnProcessId());
            }
        }
        EXPECT_NE(SaveTempName(c.Name), temp) << "each save takes a name of its own";
    }
}

} // namespace
