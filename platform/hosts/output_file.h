// How the native hosts write their files, so that nothing that was there is
// lost or left half-written:
// - a new file, or a regular file that is there, is written as a temporary
//   file beside it (".NAME.XXXXXX", made by the host and by nothing else) and
//   renamed over it only once complete; an output that fails leaves the old
//   file as it was and the temporary file is removed;
// - a file that is not a regular one (a terminal, a pipe, /dev/null, or a
//   name of an open file such as /dev/stdout) cannot be replaced: it is
//   written in place, and a picture is refused there up front;
// - a game added to a game file (--pgn) goes to its end in one piece, and
//   the file is cut back to its old length when the piece cannot be written
//   whole;
// - no path the host did not create is ever removed.
#pragma once
#include <sys/types.h>

#include <cstdio>
#include <functional>
#include <string>
#include <string_view>

namespace kivo {

enum class OutputKind {
    Picture,  // written whole at one moment (a PNG)
    Stream,   // written as the run goes, in place at the end (logs, records)
    Appended, // grows by whole pieces (the games)
};

// Whether the output can be written, touching nothing: a folder, a picture
// that is not a regular file, a file or a folder without write permission,
// or a folder that cannot take the temporary file are refused. errorText:
// "cannot write FILE: reason".
bool checkOutput(const std::string& path, OutputKind kind, std::string& errorText);

// A stream output (OutputKind::Stream), open from the start of the run to
// its end. Used by one thread at a time.
class OutputFile {
public:
    OutputFile() = default;
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;
    ~OutputFile();  // an output not finished is abandoned

    // Opens the temporary file beside the target, or the target itself when
    // it is written in place. False with errorText set.
    bool open(const std::string& path, std::string& errorText);
    bool isOpen() const { return file_ != nullptr; }
    const std::string& path() const { return path_; }
    std::FILE* stream() { return file_; }
    // Writes (and flushes, if asked); false once a write has failed, with
    // the reason in failure().
    bool write(std::string_view data, bool flush);
    bool failed() const { return !failure_.empty(); }
    const std::string& failure() const { return failure_; }
    // Closes the output and puts it in place. False with the reason in
    // failure() when it cannot be completed (or a write failed before): the
    // target then stays as it was.
    bool finish();
    // Closes and removes the temporary file; the target stays as it was.
    void abandon();

private:
    void fail(int error);
    std::string path_;     // the target as named
    std::string target_;   // the file the temporary one replaces (links followed)
    std::string temp_;     // empty: written in place
    std::FILE* file_ = nullptr;
    mode_t mode_ = 0644;   // of the file put in place
    std::string failure_;
};

// Writes a whole file through fill, which writes to the stream it is given
// and returns false with reason set when it cannot. False with reason set;
// the target then stays as it was.
bool writeWholeFile(const std::string& path, const std::function<bool(std::FILE*, std::string&)>& fill,
                    std::string& reason);

// Adds text at the end of the file (made when missing), all of it or
// nothing. False with reason set.
bool appendWhole(const std::string& path, std::string_view text, std::string& reason);

}  // namespace kivo
