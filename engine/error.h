// The one error type of the table engine. Every failure of a read, a write, a lock or a decode
// is thrown as an EngineError naming what went wrong (a Fault, and with it a coarse ErrorKind)
// and the facts that go with it (the file, the tag, the record, the field, the bytes found).
// The short Norwegian sentence the user sees is made from these in one place,
// engine/error_text.cpp, so that the application's error report can show what() as it stands, while
// code and tests tell faults apart by fault() and kind(), never by their text.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace tavrin::engine {

enum class ErrorKind {
    NotFound,      // a file, a field or a tag is not there
    Corrupt,       // the bytes of a file do not make sense
    Io,            // the operating system refused a read, a write or a sync
    Locked,        // another user holds the lock
    InvalidValue,  // a value does not fit its field
    Unsupported,   // a file we can read but must not write, or a feature we lack
};

// Every distinct fault the engine reports. Each has one kind (faultKind) and one sentence
// (faultText). The facts each one uses are named after it.
enum class Fault {
    Other,  // a sentence made by a layer above the engine (the text constructor)

    // --- Files and the disk (file; systemError: errno) ---
    FileNotFound,
    DirectoryNotFound,
    DirectoryNoAccess,  // file: the directory this user may not enter or read
    FileExists,
    IsDirectory,
    OpenFailed,    // systemError
    ReadFailed,    // systemError
    WriteFailed,   // systemError
    SyncFailed,    // systemError
    LockFailed,    // systemError
    RenameFailed,  // systemError; file: the name renamed onto
    RemoveFailed,  // systemError
    DirectoryNotCreated,
    FileOpenedReadOnly,  // a write through a handle opened for reading
    SimulatedDiskFault,  // the in-memory file system's planned failure
    FileTooShort,        // a read of bytes the file does not hold
    FileShrank,          // the file got shorter while it was copied
    FileReplaced,        // the name now stands for another file, or none: renamed away or replaced

    // --- Locks other users hold (file) ---
    RecordLocked,
    TableLocked,  // the gate or the append byte
    IndexLocked,
    TableBeingRebuilt,  // another copy of the program holds the open lock exclusively
    TableInUse,         // others have the table open: the index cannot be replaced
    FileInUse,          // a file another handle has open cannot be replaced (Windows)
    IndexNotReplaced,   // a rebuilt index another program kept from its place; the old stays
    BackupRowInEdit,    // the dBASE table lock is not to be had

    // --- The DBF header (file) ---
    DbfHeaderTruncated,    // value: bytes there, limit: bytes needed
    DbfUnknownVersion,     // bytes: the version byte
    DbfHeaderLengthWrong,  // value: the header length
    DbfShorterThanHeader,  // value: file size, limit: header length
    DbfNoFields,
    DbfFieldNameUnterminated,  // value: descriptor number (1-based)
    DbfFieldNameMissing,       // value: descriptor number
    DbfFieldNameInvalid,       // value: descriptor number
    DbfFieldLengthZero,        // field
    DbfTextFieldTooLong,       // field
    DbfRecordLengthWrong,      // value: the header's record length, limit: the fields' sum

    // --- Why a table may not be written (file) ---
    TableOpenedReadOnly,
    TableVersionReadOnly,
    TableTransactionOpen,
    TableEncrypted,
    TableOldHeaderTerminator,  // the field list ends with 0x0A, as some older programs wrote it
    TableLanguageUnknown,      // bytes: the language driver byte, which names no code page we know
    TableCodePageUnreadable,   // value: the code page, whose characters this program lacks
    TableCountBeyondFile,      // value: the header's count, limit: whole records in the file
    TableHasNoIndex,
    TableFull,
    TableTailBlank,  // record: the last record, all NUL bytes (and those before it, perhaps)

    // --- Records and fields (file) ---
    TableExists,
    TableLayoutChanged,  // another program changed header or record length while it was open
    RecordNotFound,      // record
    RecordNotInBlock,
    RecordWrongLength,
    RecordsWrongLength,
    FieldNumberNotFound,  // value: field number (1-based)
    // A write whose undo the disk refused: the row is in the table but not in its index
    // (StoredWithoutIndexError). record; cause: the failure of the index write (or detail: its
    // text, when it was no fault of the engine)
    AppendNotIndexed,
    EditNotIndexed,
    // An append whose key every reader finds, while a later write or sync of the index failed:
    // record; cause
    AppendIndexUnsynced,
    // An edit whose record write the disk cut short and whose old row it would not take back:
    // record; cause
    EditLeftTorn,

    // --- Values that do not fit their field (file, field) ---
    TextNotUtf8,
    CharacterNotInCodePage,  // detail: the character, value: the code page
    TextTooLong,             // limit: the field's length
    NumberNotFinite,
    NumberTooLarge,
    NumberTooWide,          // detail: the number as written, limit: the field's length
    NumberTooManyDecimals,  // detail: the number, limit: the field's decimals
    DateInvalid,
    DateFieldNotEightLong,
    // A stored value that is none (Corrupt): field, detail: the stored text, record (when the
    // record is in the table)
    NumberMalformed,
    DateMalformed,
    WrongValueKind,
    FieldTypeNotWritable,  // detail: the field type

    // --- A new table's fields (file) ---
    NewTableNoFields,
    NewTableTooManyFields,
    NewFieldNameInvalid,  // field
    NewFieldNameTwice,    // field
    NewFieldTypeUnknown,  // detail: the field type
    NewFieldSizeInvalid,  // field
    NewRecordTooLong,

    // --- The index file (file) ---
    IndexMissing,  // the table's header announces a production index that is not there
    IndexExists,
    IndexOpenedReadOnly,
    IndexDbase7,
    IndexTooShort,
    IndexUnknownVersion,  // value: the version byte
    IndexBlockSizeWrong,
    IndexTagTableWrong,
    IndexShorterThanHeader,  // value: the pages the header counts
    IndexFreeBlockOutside,   // the first free block
    IndexFreeChainBroken,
    IndexFreeBlockInUse,       // page: the block the free chain hands out, which a tag uses
    IndexListsUnstoredRecord,  // record: past the table's count, yet the index leads to it
    // A write in place that failed, perhaps half done, and could not be put back: cause
    IndexLeftTorn,
    IndexFull,
    IndexLanguageMismatch,
    IndexLacksDateTag,     // tag: the tag every log's index has
    IndexPageOutside,      // page
    IndexPageNotBlock,     // page: in the middle of a block
    IndexPageIsTagHeader,  // page: a tag's header block, met where a node should be
    IndexTreeTooDeep,
    IndexTreeLoop,      // page
    IndexNewTagCount,   // a new index with no tags, too many, or a block size we do not make
    IndexLinkDangling,  // file: a symbolic link (a name listed) that leads to no file

    // --- Tags (file, tag) ---
    TagNotFound,
    TableHasNoIndexForTag,
    TagNameMissing,
    TagHeaderOutside,
    TagKeyTypeUnknown,
    TagKeyLengthWrong,  // value: key length, detail: key type
    TagGroupLengthWrong,
    TagTooManyKeys,  // more keys per node than a block holds
    TagRootOutside,
    TagPageMisplaced,  // page
    TagPageReused,
    TagKeysOutOfOrder,   // page when met walking
    TagPointsPastTable,  // record
    TagChildOutside,     // page: a child the tag points to lies outside the file
    TagRecordTwice,      // record
    // A walk over the whole tag met fewer records than the table holds: value the records not
    // met, limit the table's count
    TagMissesRecords,
    TagKeepsChanging,  // another user changes it faster than a walk can read it
    TagHasFor,
    TagExpressionUnsupported,  // detail: the expression
    TagExpressionMismatch,     // detail: the expression
    TagUnique,
    TagCollationUnknown,
    TagDateKeysForeign,
    TagCannotBeMade,  // a new tag whose name or expression we cannot make
    TagValueNotSeekable,
    TagRebuildHasFor,
    TagRebuildUnique,
    TagRebuildDescending,
    TagRebuildCollationUnknown,

    // --- Index nodes (file, page) ---
    NodeTooManyKeys,  // value: keys in the node, limit: most keys
    NodePastBlock,
    NodePointerOutside,   // value: the pointer
    NodePointerNotBlock,  // value: the pointer, into the middle of a block
    NodeChildTwice,       // value: the child the node names twice
    NodeKeysOutOfOrder,
    NodeOutsideBounds,  // keys outside those its parent gives it

    // --- The index and the table together (file: the index) ---
    IndexStaleReadOnly,   // record: the first newest record missing, value: the table's count
    IndexStaleInUse,      // record, value: as IndexStaleReadOnly
    NoIndexToRebuild,     // file: the index that is not there
    IndexNotNamed,        // file: an index beside a table whose header names none
    IndexTagsUnreadable,  // cause: why not even the tag definitions could be read

    // --- Backups (file) ---
    BackupExists,  // keep last (kLastFault): new faults go into their group above
};
inline constexpr Fault kLastFault = Fault::BackupExists;

class EngineError;

// What a fault concerns. Each fault uses the members its comment in Fault names; the rest stay
// empty.
struct ErrorFacts {
    std::string file{};                     // the path; what() names its file name
    std::string tag{};                      // an index tag
    std::string field{};                    // a field name
    std::optional<std::uint32_t> record{};  // a record number (1-based)
    std::optional<std::uint32_t> page{};    // an index page
    std::optional<std::uint64_t> value{};   // the number found: a count, a length, a byte
    std::optional<std::uint64_t> limit{};   // the number it should be, or at most
    std::vector<std::uint8_t> bytes{};      // raw bytes found
    std::string detail{};                   // text found: an expression, a character, a type
    int systemError = 0;                    // errno of a refused system call
    bool tableReadOnly = false;             // the fault leaves the table to be read only: say so
    bool tagWalk = false;  // damage met walking the tag: name the tag first, say to rebuild
    std::shared_ptr<const EngineError> cause{};  // the fault this one follows from
};

ErrorKind faultKind(Fault fault);
// The sentence for a fault, without the file name (engine/error_text.cpp).
std::string faultText(Fault fault, const ErrorFacts& facts);

class EngineError : public std::runtime_error {
public:
    EngineError(Fault fault, ErrorFacts facts);
    // A fault of a layer above the engine, given as its sentence (Fault::Other).
    // message is a Norwegian sentence; what() is "<file name>: <message>" when a file is given.
    EngineError(ErrorKind kind, std::string file, const std::string& message);

    ErrorKind kind() const noexcept { return kind_; }
    Fault fault() const noexcept { return fault_; }
    const ErrorFacts& facts() const noexcept { return facts_; }
    const std::string& file() const noexcept { return facts_.file; }
    const std::string& message() const noexcept { return message_; }

private:
    EngineError(ErrorKind kind, Fault fault, ErrorFacts&& facts, std::string message);

    ErrorKind kind_;
    Fault fault_;
    ErrorFacts facts_;
    std::string message_;
};

}  // namespace tavrin::engine
