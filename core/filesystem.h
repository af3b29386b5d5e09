#pragma once

#include <QByteArray>
#include <QString>

#include <vector>

// One entry of a folder listing: only folders and files are listed, never FIFOs, sockets,
// devices or dangling links. Links count as what they point to.
struct TDirEntry
{
    QString Name;
    bool IsFolder = false;
};

// A folder's entries, and how many names it left out because they do not decode faithfully.
struct TFolderListing
{
    std::vector<TDirEntry> Entries;
    int Undecodable = 0;
};

// A file opened for reading. Others may read and write it meanwhile; it is closed when the
// object goes away, on every path.
class TReadFile
{
public:
    TReadFile() = default;
    // knownSize: the size the opener has just read from the descriptor, or -1.
    explicit TReadFile(int fd, QString path, qint64 knownSize = -1);
    TReadFile(TReadFile&& other) noexcept;
    TReadFile& operator=(TReadFile&& other) noexcept;
    TReadFile(const TReadFile&) = delete;
    TReadFile& operator=(const TReadFile&) = delete;
    ~TReadFile();

    bool IsOpen() const { return m_fd >= 0; }
    // The size as it was when the file was opened, when the opener read it then.
    qint64 Size() const;
    // Reads up to len bytes at offset; returns how many were read (short at the end).
    qint64 ReadAt(qint64 offset, char* buffer, qint64 len) const;

private:
    int m_fd = -1;
    QString m_path;
    qint64 m_size = -1;
};

// The file-system operations the core uses. The real one talks to the operating system;
// tests put a failing one in its place where the system cannot be made to fail on demand.
class TFileSystem
{
public:
    virtual ~TFileSystem() = default;

    // The folder's folders and files, sorted by name (upper-cased code unit by code unit,
    // ties by plain code-unit order). Hidden entries (a leading ".") are left out unless
    // asked for; "." and ".." never appear, nor names that do not decode faithfully (they are
    // counted). Only a folder that is not there (or is no folder) gives nothing: any other
    // failure raises TFolderError naming the folder and the reason, since an empty listing
    // would make the dumps below it count as gone.
    virtual TFolderListing ListFolder(const QString& folder, bool includeHidden) const;

    // False when nothing or something other than a folder is there; TFolderError when the
    // system cannot tell (no access to a parent, a path too long, a loop).
    virtual bool FolderExists(const QString& path) const;

    // Opens the path for reading when it names a file. Gives a closed handle when there is
    // no such file (a folder does not count); raises TFileOpenError when the file exists but
    // cannot be opened.
    virtual TReadFile OpenIfFile(const QString& path) const;

    // Reads up to len bytes from the start of the file at path and gives how many it read,
    // or -1 when there is no such file: a folder or a FIFO does not count, but since only the
    // read tells them from a file (it saves an fstat per dump a batch writes), a device in
    // its place is read like one. Raises TFileOpenError when the file exists but cannot be
    // opened or read.
    virtual qint64 ReadHead(const QString& path, char* buffer, qint64 len) const;

    // The whole content of a file; TFileOpenError when it cannot be read or is not a
    // regular file. A short first read is taken as the end, as it is for a regular file,
    // so only what fills the first read, or gives nothing, is asked for its type.
    virtual QByteArray ReadAll(const QString& path) const;

    // Replaces the file's content as one step: a temporary file beside it is written and
    // renamed over it, so a failure leaves the previous file as it was. A read-only file
    // (no write bit) and anything that is not a file or a link are not replaced. Raises
    // TFileCreateError naming the file and the cause.
    virtual void SaveFile(const QString& path, const QByteArray& content);

    // Deletes a file or a link as itself. A read-only file is not deleted. Raises
    // TFileDeleteError naming the file and the reason.
    virtual void DeleteFile(const QString& path);

    // Removes what a save killed half-way left in the folder: a hidden temporary file of the
    // exact name a save makes, when the process named in it is gone, is this one (which
    // saves nothing while it scans), or the file is older than any save takes. True when
    // name is such a temporary file, removed or not; it is then no file of the user's.
    virtual bool RemoveSaveLeftover(const QString& folder, const QString& name);

    // Puts everything written below the folder on disk, so that a power loss after a batch
    // cannot leave empty or old project files behind. TFileCreateError when the system says
    // it could not.
    virtual void FlushToDisk(const QString& folder);

protected:
    // The one write call of SaveFile, so a test can make the disk fill up mid-way.
    // Returns the bytes written or -1 with errno set.
    virtual qint64 WriteChunk(int fd, const char* data, qint64 len);

private:
    QByteArray ReadAllOrRaise(const QString& path) const;
};

// The warning for names a listing of folder left out.
QString UndecodableNamesWarning(const QString& folder, int count);

// Orders names as the listings do; exposed for the tests.
bool ListingOrderLess(const QString& a, const QString& b);
