#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// How a settings file's bytes encode its text, told by its byte-order mark.
enum class TTextEncoding
{
    Utf8,    // no mark: stands in for the ANSI code page
    Utf8Bom, // UTF-8 with its mark
    Utf16LE, // with its mark, as Notepad saves "Unicode"
    Utf16BE, // with its mark
};

// The line end that lines added to a file get: the first one the file uses.
enum class TLineEnd
{
    Lf,
    CrLf,
    Cr,
};

// One line of an INI file as the Windows private-profile functions read it.
struct TProfileLine
{
    enum class TKind
    {
        Other,   // comment, blank, text without "=", or text holding a NUL
        Heading, // "[name]", anything after the "]" ignored
        Key,     // "name=value"
    };

    QString Text; // without its line end
    QString End;  // "\r\n", "\n", "\r", or empty for a last line without end

    TKind Kind() const;
    // The section's name for a heading, the key's name for a key; trimmed.
    QString Name() const;
    // A key's value: trimmed, then without a pair of quotes that encloses it wholly.
    QString Value() const;
};

// An INI file held as its lines, so that writing changes only the lines it must and every
// other byte comes back as it was. Reading follows the Windows private-profile functions:
// names match without regard to case, only the first section of a name counts, and a key
// read by name gives its first occurrence.
class TProfileFile
{
public:
    struct TKey
    {
        QString Name;
        QString Value;
    };

    // An empty file: UTF-8 without mark, LF line ends.
    TProfileFile() = default;

    // Nothing when the bytes are not text in the encoding their mark (or its absence)
    // names: UTF-8 that does not decode, UTF-16 of an odd length or with an unpaired
    // surrogate.
    static std::optional<TProfileFile> Decode(const QByteArray& bytes);
    // The text in the file's own encoding, with its mark when it had one.
    QByteArray Encode() const;

    TTextEncoding Encoding() const { return m_encoding; }
    TLineEnd LineEnd() const { return m_lineEnd; }
    const QList<TProfileLine>& Lines() const { return m_lines; }

    // Every key of the first section of that name, each occurrence, in file order.
    QList<TKey> Keys(const QString& section) const;
    // The value of the key's first occurrence in the first section of that name.
    std::optional<QString> Value(const QString& section, const QString& key) const;

    // Updates the key's first occurrence in place (the line is left alone when the value
    // reads the same), or adds the key after the section's last line that is not blank, or
    // adds the section at the end of the file. The value is quoted where reading would
    // otherwise trim it or strip its quotes; it must not hold a line break or a NUL.
    void SetValue(const QString& section, const QString& key, const QString& value);

    // Gives the first section of that name exactly these keys, in this order: its key lines
    // go and the new ones stand where the first of them stood; its heading, comments and
    // other lines stay. A section not there yet is added at the end of the file.
    //
    // With readAs, one entry per key line of the section in file order, a line stays as it
    // is where it reads as (readAs) one of the keys in their order, and where the caller
    // reads it as none (nullopt): only the lines that read as keys no longer wanted go, and
    // each new key stands before the line of the key that follows it, the last ones after
    // the section's last key line.
    void ReplaceKeys(const QString& section, const QList<TKey>& keys,
                     const QList<std::optional<TKey>>& readAs = {});

private:
    // The lines of the first section of that name: [heading, end of its last line).
    struct TRange
    {
        qsizetype Heading = -1;
        qsizetype End = -1;
    };
    TRange FindSection(const QString& section) const;
    void MergeKeys(TRange range, const QList<TKey>& keys, const QList<std::optional<TKey>>& readAs);
    QString NewLineEnd() const;
    // Adds lines at the end of the file, after ending the last line when it has no end.
    void Append(const QStringList& texts);

    QList<TProfileLine> m_lines;
    TTextEncoding m_encoding = TTextEncoding::Utf8;
    TLineEnd m_lineEnd = TLineEnd::Lf;
};

// True when a value can be written as a line's text.
bool IsStorableValue(const QString& value);
