// A document lent to an editor in the encoding of the user's terminal.
//
// Documents are Shift-JIS (CP932); today's editors read and write UTF-8.  A
// document that is valid Shift-JIS and not plain ASCII is lent to the editor
// as a UTF-8 copy of the same file name in a private directory beside it
// (NAME.edit-XXXXXX, on the document's own file system; in TMPDIR or /tmp
// where the document's directory takes no new names), and when the editor
// has ended it is written back in Shift-JIS, replaced as a whole
// (platform/whole_file.h), if the copy changed.  Both ways go a block at a
// time, so that a document of any size takes little memory.  A document that does not exist yet is lent as
// a name in that directory and created in Shift-JIS if the editor saved it.
// Every other document (plain ASCII, binary, already UTF-8, or with codes
// that would not come back as the same bytes) is given to the editor as it
// is.  What is no regular file (a FIFO, whose open would hold the editor and
// this program, a device, a directory) and a Shift-JIS document whose copy
// cannot be written whole are not given to the editor at all.
//
// Nothing the user wrote is lost: text that Shift-JIS cannot hold, or a
// document that cannot be written or that someone else changed meanwhile,
// leaves the document as it was and the user's UTF-8 text beside it as
// NAME.utf8 (or NAME.utf8.1, ... when that name is taken); when not even
// that can be written, the copy stays where the editor wrote it.  After an
// editor ended by a signal nothing is written back.  The directory stays
// whenever it holds more than a copy whose text is safe elsewhere: the
// user's only text, or what the editor left beside it (a swap file, a save
// made when the terminal hung up).  The message of write_back says where.
#pragma once

#include <string>

#include "platform/job.h"

namespace pc {

// Whether editors are lent UTF-8 copies: yes unless CARDSEL_EDITOR_ENCODING
// says that the editor reads Shift-JIS itself ("sjis", "shift_jis" or
// "cp932", in any case).  Asked at every launch.
bool editors_read_utf8();

class EditorCopy {
public:
    // Looks at the document at the host path `document` and makes the copy
    // where one is due.
    explicit EditorCopy(std::string document);
    // Removes the private directory, unless it holds the only copy of the
    // user's text or what the editor left there.
    ~EditorCopy();
    EditorCopy(const EditorCopy&) = delete;
    EditorCopy& operator=(const EditorCopy&) = delete;

    // Why the editor must not be started, in UTF-8; empty when it may.
    const std::string& refusal() const { return refusal_; }
    // Whether the editor is lent a copy; when not, it gets the document.
    bool lent() const { return !copy_.empty(); }
    // The host path to give the editor: the copy's, or the document's own.
    const std::string& path() const { return lent() ? copy_ : document_; }

    // After the editor, given the command interpreter's status for it: the
    // document written back in Shift-JIS when the copy changed.  Returns
    // what the user must be told, in UTF-8 lines ended by CR LF; empty when
    // all went as it should.  Once only.
    std::string write_back(int status = 0);

private:
    enum class Copy { absent, same, differs };
    Copy compare() const;
    std::string put_back() const;
    std::string left_by_editor();

    // While the copy lives, the editor's whole process group is waited
    // for: a process of it may still write into the private directory.
    WholeGroupWait whole_group_;
    std::string document_;
    std::string dir_;         // the private directory
    std::string copy_;        // the copy in it, or empty
    std::string refusal_;
    bool existed_ = false;    // the document existed when lent
    std::string lent_version_;  // the document's state then
    bool keep_dir_ = false;   // the directory holds what is nowhere else
};

}  // namespace pc
