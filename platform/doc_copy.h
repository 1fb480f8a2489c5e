// A document lent to an editor in the encoding of the user's terminal.
//
// Documents are Shift-JIS (CP932); today's editors read and write UTF-8.  A
// document that is valid Shift-JIS and not plain ASCII is lent to the editor
// as a UTF-8 copy of the same file name in a private temporary directory, and
// when the editor has ended it is written back in Shift-JIS, replaced as a
// whole, if the copy changed.  A document that does not exist yet is lent as
// a name in that directory and created in Shift-JIS if the editor saved it.
// Every other document (plain ASCII, binary, already UTF-8, or with codes
// that would not come back as the same bytes) is given to the editor as it
// is.
//
// Nothing the user wrote is lost: text that Shift-JIS cannot hold, or a
// document that cannot be written or that someone else changed meanwhile,
// leaves the document as it was and the user's UTF-8 text beside it as
// NAME.utf8 (or NAME.utf8.1, ... when that name is taken); when not even
// that can be written, the copy stays where the editor wrote it.  The
// message of write_back says which.
#pragma once

#include <string>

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
    // Removes the temporary directory, unless it holds the only copy of the
    // user's text.
    ~EditorCopy();
    EditorCopy(const EditorCopy&) = delete;
    EditorCopy& operator=(const EditorCopy&) = delete;

    // Whether the editor is lent a copy; when not, it gets the document.
    bool lent() const { return !copy_.empty(); }
    // The host path to give the editor: the copy's, or the document's own.
    const std::string& path() const { return lent() ? copy_ : document_; }

    // After the editor: the document written back in Shift-JIS when the copy
    // changed.  Returns what the user must be told, in UTF-8 lines ended by
    // CR LF; empty when all went as it should.  Once only.
    std::string write_back();

private:
    std::string document_;
    std::string dir_;         // the private temporary directory
    std::string copy_;        // the copy in it, or empty
    std::string lent_text_;   // the UTF-8 text the copy was given
    bool existed_ = false;    // the document existed when lent
    std::string lent_version_;  // the document's state then
    bool keep_dir_ = false;   // the copy is the only place of the user's text
};

}  // namespace pc
