// Rewriting a file that holds a player's data without ever leaving it half written: the new
// contents go to a temporary file beside it, which replaces the file by a rename only once it
// is complete and safely on disk. A crash, a full disk or a failed write before that leaves the
// previous file exactly as it was.
#pragma once

#include <cstdio>
#include <string>

class FileReplacement {
public:
    /// Opens the temporary file "<path>.part" for binary writing.
    explicit FileReplacement(std::string path);
    /// Removes the temporary file unless commit succeeded.
    ~FileReplacement();
    FileReplacement(const FileReplacement&) = delete;
    FileReplacement& operator=(const FileReplacement&) = delete;

    /// The temporary file to write the new contents into; null when it could not be created.
    std::FILE* get() const { return file; }
    /// Flushes and closes the temporary file and renames it over the target. False when any
    /// step failed; the target then keeps its previous contents.
    bool commit();

    /// Whether a replacement of `path` can be made: its folder takes a new file at the
    /// temporary name. False when the folder cannot be written or anything already stands at
    /// that name (which the replacement would not remove). Leaves nothing behind.
    static bool canReplace(const std::string& path);

private:
    std::string target;
    std::string temporary;
    std::FILE* file = nullptr;
    bool created = false;
    bool committed = false;
};

/// Flushes a file's buffer and asks the system to put its contents on disk; false when
/// either step failed.
bool flushToDisk(std::FILE* file);
