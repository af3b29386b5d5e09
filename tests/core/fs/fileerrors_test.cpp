// The faults as values: the kinds of each source's codes, the errors of the back end in use
// carrying the kind, the path and the system's code, and the messages worded from them.
#include "base/errors.h"
#include "fillingdiskfilesystem.h"
#include "fixturetree.h"
#include "fs/defaultfilesystem.h"
#include "fs/fileerrors.h"

#include "qtprinters.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <system_error>

using namespace Qt::StringLiterals;

namespace {

// Each row goes through three routes that must agree: the bare errno value, a std::error_code and
// a whole fault. A code without a kind of its own, such as a busy device, must come out as Other.
TEST(FileErrors, ErrnoValuesAndTheLibrarysCodesFallIntoTheSameKinds)
{
    using std::errc;
    const struct
    {
        errc Code;
        TFaultKind Kind;
    } rows[] = {
        {errc::no_such_file_or_directory, TFaultKind::NotFound},
        {errc::not_a_directory, TFaultKind::NotAFolder},
        {errc::permission_denied, TFaultKind::Permission},
        {errc::operation_not_permitted, TFaultKind::Permission},
        {errc::read_only_file_system, TFaultKind::Permission},
        {errc::io_error, TFaultKind::Io},
        {errc::no_space_on_device, TFaultKind::NoSpace},
        {errc::too_many_files_open, TFaultKind::TooManyOpenFiles},
        {errc::too_many_files_open_in_system, TFaultKind::TooManyOpenFiles},
        {errc::filename_too_long, TFaultKind::NameTooLong},
        {errc::too_many_symbolic_link_levels, TFaultKind::Loop},
        {errc::device_or_resource_busy, TFaultKind::Other},
        {errc::invalid_argument, TFaultKind::Other},
    };
    for (const auto& row : rows) {
        // The cast is sound because the enumerators of std::errc are defined with the values of
        // the matching errno macros.
        const int err = static_cast<int>(row.Code);
        EXPECT_EQ(KindOfErrno(err), row.Kind) << err;
        // make_error_code puts the value in the generic category, so this covers codes that arrive
        // as std::error_code rather than as errno.
        EXPECT_EQ(KindOfErrorCode(std::make_error_code(row.Code)), row.Kind) << err;
        EXPECT_EQ(ErrnoFault(u"f"_s, err).Kind, row.Kind) << err;
    }
#ifdef EDQUOT
    // EDQUOT has no enumerator in std::errc and is not defined on every platform, so it stands
    // outside the table. A used-up quota must count as a full disk.
    EXPECT_EQ(KindOfErrno(EDQUOT), TFaultKind::NoSpace);
#endif
}

TEST(FileErrors, QtsErrorsTellTheKindAsFarAsTheyCan)
{
    const struct
    {
        QFileDevice::FileError Error;
        // The error alone is not enough: ResourceError means too many open files while opening,
        // but no space while reading or writing.
        TQtStep Step;
        TFaultKind Kind;
    } rows[] = {
        {QFileDevice::ReadError, TQtStep::ReadOrWrite, TFaultKind::Io},
        {QFileDevice::WriteError, TQtStep::ReadOrWrite, TFaultKind::Io},
        {QFileDevice::ResourceError, TQtStep::Open, TFaultKind::TooManyOpenFiles},
        {QFileDevice::ResourceError, TQtStep::ReadOrWrite, TFaultKind::NoSpace},
        {QFileDevice::PermissionsError, TQtStep::ReadOrWrite, TFaultKind::Permission},
        {QFileDevice::OpenError, TQtStep::Open, TFaultKind::Other},
    };
    for (const auto& row : rows)
        EXPECT_EQ(KindOfQtError(row.Error, row.Step), row.Kind) << int(row.Error);
}

TEST(FileErrors, MessagesAreWordedFromTheFault)
{
    const TFileFault denied = ErrnoFault(u"/p/a_1.prj"_s, EACCES);
    // The reason is taken from the fault, not spelt out, because the system's text for EACCES can
    // differ between platforms.
    const QString reason = denied.Reason;
    EXPECT_EQ(OpenFileError(denied).Message(), u"Cannot open file \"/p/a_1.prj\". "_s + reason);
    EXPECT_EQ(ListFolderError(denied).Message(), u"Cannot list folder \"/p/a_1.prj\": "_s + reason);
    // This reason is the tool's own wording, so the whole sentence can be compared, full stop
    // included.
    EXPECT_EQ(DeleteFileError(ReadOnlyFileFault(u"/p/b.prj"_s)).Message(),
              u"Cannot delete file \"/p/b.prj\". The file is read-only."_s);

    // A flush that failed on a file below the folder names both; the error stays the folder's.
    const TFileCreateError onFile = FlushFolderError(u"/p"_s, denied);
    EXPECT_EQ(onFile.Message(),
              u"Cannot put the files in \"/p\" on disk: \"/p/a_1.prj\": "_s + reason);
    EXPECT_EQ(onFile.Path(), u"/p"_s);
    EXPECT_EQ(onFile.Fault().Path, u"/p/a_1.prj"_s);
    // Where the fault's path is the folder itself, the message names it once, with no second path
    // before the reason.
    const TFileCreateError onFolder = FlushFolderError(u"/p"_s, ErrnoFault(u"/p"_s, EIO));
    EXPECT_EQ(onFolder.Message(),
              u"Cannot put the files in \"/p\" on disk: "_s + ErrnoFault({}, EIO).Reason);
    EXPECT_EQ(onFolder.Fault().Kind, TFaultKind::Io);
}

// The system's texts end without a full stop, the tool's with one: a sentence of the tool's
// after either reads as a sentence of its own.
TEST(FileErrors, ASentenceAfterAMessageFollowsAFullStop)
{
    const struct
    {
        // For example, "Is it?" and "Left." give "Is it? Left.", since a question or exclamation
        // mark already ends a sentence. The system's text for EIO gets a full stop first.
        QString First;
        QString Joined;
    } rows[] = {
        {u"Cannot open file \"/a\". "_s + ErrnoFault({}, EIO).Reason,
         u"Cannot open file \"/a\". "_s + ErrnoFault({}, EIO).Reason + u". Left."_s},
        {u"Cannot open file \"/a\". Locked."_s, u"Cannot open file \"/a\". Locked. Left."_s},
        {u"Is it?"_s, u"Is it? Left."_s},
        {u"Gone!"_s, u"Gone! Left."_s},
    };
    for (const auto& row : rows)
        EXPECT_EQ(JoinSentences(row.First, u"Left."_s), row.Joined);
    // Empty text must stay empty and not turn into a lone full stop.
    EXPECT_EQ(AsSentence(QString()), QString()) << "nothing to end";
}

TEST(FileErrors, TheBackEndsErrorsCarryTheKindThePathAndTheCode)
{
    TFixtureTree tree;
    tree.WriteFile(u"file"_s, "x");
    TDefaultFileSystem fs;
    // The second path goes through a regular file as if it were a folder. Systems may report that
    // as not found or as not a folder, so its row checks only that nothing is there. The third has
    // a name of 300 characters, beyond the usual limit of 255.
    const struct
    {
        QString Path;
        bool NothingThere;
        TFaultKind Kind; // Other: only that it means nothing there
    } rows[] = {
        {tree.Path(u"missing"_s), true, TFaultKind::NotFound},
        {tree.Path(u"file/below"_s), true, TFaultKind::Other},
#ifndef Q_OS_WIN
        {tree.Path(QString(300, u'n')), false, TFaultKind::NameTooLong},
#endif
    };
    for (const auto& row : rows) {
        try {
            fs.ReadAll(row.Path);
            // Reached only when the read did not throw. It records a failure without ending the
            // test, so the remaining rows still run.
            ADD_FAILURE() << "read " << row.Path.toStdString();
        } catch (const TFileOpenError& e) {
            const TFileFault& fault = e.Fault();
            EXPECT_EQ(fault.Path, row.Path);
            EXPECT_EQ(e.Path(), row.Path);
            // The fault has to come from a system or library call and keep its nonzero code, not
            // be one the tool words itself.
            EXPECT_NE(fault.Source, TCodeSource::Tool) << e.what();
            EXPECT_NE(fault.Code, 0) << e.what();
            EXPECT_EQ(MeansNothingThere(fault.Kind), row.NothingThere) << e.what();
            if (row.Kind != TFaultKind::Other) {
                EXPECT_EQ(fault.Kind, row.Kind) << e.what();
            }
            EXPECT_TRUE(e.Message().endsWith(fault.Reason)) << e.what();
        }
    }
}

TEST(FileErrors, AWriteThatFailsNamesTheTargetWithTheSystemsKind)
{
    TFixtureTree tree;
    TFillingDiskFileSystem fs;
    // Set before the save, so that there is no room for even the first byte of the content.
    fs.DiskLeft = 0;
    const QString target = tree.Path(u"a_1.prj"_s);
    try {
        fs.SaveFile(target, "content");
        ADD_FAILURE() << "saved on a full disk";
    } catch (const TFileCreateError& e) {
        EXPECT_EQ(e.Fault().Kind, TFaultKind::NoSpace);
        // The fault must name the file the caller asked for, as the message is built from that
        // path.
        EXPECT_EQ(e.Fault().Path, target);
        EXPECT_EQ(e.Message(), u"Cannot create file \"%1\". %2"_s.arg(target, DiskFullReason()));
    }
    // A failed save must not leave an empty or partial file under the target's name.
    EXPECT_FALSE(tree.Exists(u"a_1.prj"_s));
}

} // namespace
